#include "ui/behaviours/scrollbar_hide.h"

#include "ui/behaviours/action_move.h"

namespace wordvane {

namespace {

// The handle of the scroll view this scrollbar belongs to (or of the scroll view it sits on).
platform::Object* FindHandle(platform::Object& owner)
{
    for (platform::Object* node = &owner; node; node = node->parent()) {
        if (auto* view = node->GetComponent<platform::ScrollView>()) {
            if (view->handle) {
                return view->handle;
            }
            break;
        }
    }
    return owner.Find("Handle");
}

} // namespace

void ScrollbarHide::Start()
{
    platform::Object* handle = FindHandle(object());
    rtr = handle ? &handle->rectTransform() : nullptr;
    platform::Object* parent = object().parent();
    act = parent ? parent->GetComponentInParent<ActionMove>() : nullptr;
    state = 1;
}

void ScrollbarHide::Update()
{
    if (!act || !rtr) {
        return;
    }
    bool moving = act->state != 0;
    if (moving && state == 1) {
        rtr->object().SetActive(false);
        state = 0;
    } else if (!moving && state == 0) {
        rtr->object().SetActive(true);
        state = 1;
    }
}

} // namespace wordvane
