// The layout unit, the area lists of each screen, the drawing dispatch and the removal of built
// objects.
//
// Sections:
//   --- Unit and areas ---
//   --- Drawing dispatch ---
//   --- Roots, blocking and removal ---
//   --- Drawing of screens still to come ---

#include "core/controller.h"
#include "platform/render.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace wordvane {

namespace {

using platform::Vec4;

} // namespace

// --- Unit and areas ---

void main::ScreenInit()
{
    // The area lists follow state, stateMenu and stateMessage as they are at the time of the call,
    // so those must be set before it. The menu and message lists are left as they were while their
    // layer is closed.
    const platform::Vec2 screen = object().scene().screenSize();
    const float W = screen.x;
    const float H = screen.y;
    screenSize = {W, H};

    // Single precision throughout: layouts compare against these exact values.
    const float r = std::fabs(W - H) / W + 0.6f;
    // The factor shrinks only when the sides differ by less than 0.4 of the width. 1920 by 1080
    // gives r = 1.0375 and the full 0.06; a square screen gives r = 0.6 and 0.036. With gameScale
    // 3 the last factor is 1, so 1920 by 1080 has a unit of 0.06 * 1080 = 64.8.
    const float f = r > 1.0f ? 0.06f : 0.06f * r;
    const float unit = f * std::min(W, H) * (static_cast<float>(gameScale) * 0.1f + 0.7f);
    // An exact comparison: a repeated call with the same screen and scale gives the same float and
    // keeps the adaptive unit.
    if (unit != baseUnit) {
        baseUnitAdaptive = 0;
    }
    baseUnit = unit;

    const float u = baseUnit;
    const bool L = H < W;
    const screenSkin skin = CurrentSkin();
    const float headIconWidth = skin.headIconButtonSize.x * u;

    // Head icon and title, shared by the list and lesson screens and the menus.
    auto headAreas = [&](std::vector<Vec4>& areas) {
        Vec4 icon {u / 2 - W / 2, H / 2 - u * (L ? 0.5f : 1.0f), headIconWidth, 0};
        areas.push_back(icon);
        // The title starts half a unit right of the icon and ends one unit before the right edge.
        // With W = 1920, u = 64.8 and an icon one unit wide, the icon starts at -927.6, the title
        // at -830.4, and the title is 1725.6 wide.
        float titleX = icon.x + icon.z + u / 2;
        areas.push_back({titleX, icon.y, W / 2 - titleX - u, 0});
    };

    if (state < 0) {
        screenAreas.clear();
    } else if (InRange(state, 0, 9)) {
        const float a = (L ? 0.3f : 0.5f) * W;
        screenAreas = {{-W / 2, -H / 2, W, H}, {-a / 2, -a / 4, a, a / 2}};
    } else if (InRange(state, 10, 129)) {
        // headAreas appends, so the list must be emptied first. The head then takes indexes 0 and
        // 1, and the line that reads screenAreas[2] below relies on this order.
        screenAreas.clear();
        headAreas(screenAreas);
        screenAreas.push_back({-W / 2, u * (L ? 0.5f : 1.0f), W, 0});
        screenAreas.push_back({-W / 2, -H / 2, W, 0});
        screenAreas.push_back({u, u * (L ? 1.0f : 1.5f), screenAreas[2].z - 2 * u, 0});
    } else if (InRange(state, 130, 139)) {
        screenAreas.clear();
        headAreas(screenAreas);
        screenAreas.push_back({u - W / 2, u * (L ? 1.0f : 1.5f) - H / 2, W - 2 * u, 0});
        screenAreas.push_back({u - W / 2, u * (L ? 1.0f : 2.5f), W - 2 * u, 0});
        screenAreas.push_back({u - W / 2, u * (L ? 1.0f : 1.5f), W - 2 * u, 0});
        screenAreas.push_back({u - W / 2, u * (L ? 0.75f : 1.0f), W - 2 * u, 0});
    } else if (InRange(state, 140, 149)) {
        // No head areas here: index 0 is already the screen's own top row, unlike in the list and
        // lesson screens.
        screenAreas = {{u - W / 2, H / 2 - u * (L ? 0.8f : 1.3f), W - 2 * u, 0},
            {u - W / 2, u * (L ? 1.0f : 1.5f) - H / 2, W - 2 * u, 0}, {u - W / 2, 0, W - 2 * u, 0}};
    }
    // From 150 on the previous areas stay.

    if (stateMenu != 0) {
        screenAreasMenu = {{-W / 2, -H / 2, W, H}, {-W / 2, -H / 2, 11 * u, H}};
        headAreas(screenAreasMenu);
        screenAreasMenu.push_back({-W / 2, u * (L ? 1.0f : 1.5f), W, 0});
        screenAreasMenu.push_back({-W / 2, -H / 2, W, 0});
        // Two areas precede the head in this list, so the full-width row is at index 4, not 2 as
        // in the list screens.
        screenAreasMenu.push_back({u, u * (L ? 1.0f : 1.5f), screenAreasMenu[4].z - 2 * u, 0});
    }
    if (stateMessage != 0) {
        // In landscape the box leaves m units free on each side.
        const float m = L ? ((W / u - H / u) * 0.5f - 3) * 0.8f + 3 : 0.0f;
        // For 1920 by 1080 and u = 64.8, m is about 5.79, which leaves a box about 1170 wide. In
        // portrait m is 0 and the box spans the whole width.
        Vec4 box {m * u - W / 2, 0, W - 2 * m * u, 0};
        screenAreasMessage = {{-W / 2, -H / 2, W, H}, box, {u, u, box.z - 2 * u, 0}};
    }

    if (screenBackgroundRtr) {
        RectTransform& rect = *screenBackgroundRtr;
        rect.SetSize({W, H});
        if (auto* image = rect.object().GetComponent<platform::Image>()) {
            image->SetColor(skin.gameBackgroundColor);
            // A skin without a picture also clears the one a previous skin set.
            image->SetPicture(skin.gameBackgroundTexture);
            // Undoes the repeated rectangle of mode 1, which would otherwise stay when the next
            // skin uses another mode.
            image->SetTextureRect({0, 0, 1, 1});
            const PictureRef& texture = skin.gameBackgroundTexture;
            if (texture && texture->width() > 0 && texture->height() > 0) {
                const float tw = static_cast<float>(texture->width());
                const float th = static_cast<float>(texture->height());
                if (skin.gameBackgroundTextureMode == 0) {
                    // The larger of the two scales wins, so the picture covers the screen, keeps
                    // its proportions and overflows on one axis. A 1000 by 1000 picture on 1920 by
                    // 1080 becomes 1920 by 1920.
                    if (W / tw < H / th) {
                        rect.SetSize({H * tw / th, H});
                    } else {
                        rect.SetSize({W, W * th / tw});
                    }
                } else if (skin.gameBackgroundTextureMode == 1) {
                    // One copy of the picture takes four by four units, whatever its own
                    // proportions: at 1920 by 1080 and u = 64.8 that is about 7.4 copies across
                    // and 4.2 down.
                    image->SetTextureRect({0, 0, W / (4 * u), H / (4 * u)});
                }
            }
        }
    }
    if (screenBlockRtr) {
        screenBlockRtr->SetSize({W, H});
    }
}

// --- Drawing dispatch ---

void main::ScreenUpdate(bool full)
{
    if (swipeState > 0) {
        swipeState = 0;
    }
    // Layers are handled from the top down, and the flag stays true only until the message or the
    // menu has been drawn. A list, lesson or result screen beneath either one is therefore drawn
    // with false.
    bool first = true;
    if (stateMessage != 0) {
        MessageUpdate(false);
        first = false;
    }
    if (stateMenu != 0) {
        MenuAreaUpdate(first && !full);
        ItemsAreaUpdate();
        first = false;
    }

    if (InRange(state, 0, 9)) {
        IntroShow(!full);
    } else if (InRange(state, 50, 59)) {
        LoadShow(false);
    } else if (InRange(state, 60, 69)) {
        DownloadShow(false);
    } else if (InRange(state, 100, 109)) {
        ListHeadShow(first);
        PartListShow(first);
    } else if (InRange(state, 110, 119)) {
        ListHeadShow(first);
        LevelListShow(first);
    } else if (InRange(state, 120, 129)) {
        ListHeadShow(first);
        ModeListShow(first);
    } else if (InRange(state, 130, 133)) {
        PlayLoadShow(false);
    } else if (InRange(state, 134, 139)) {
        // The lesson is drawn from 134 on, although its root is already active from 130.
        PlayHeadShow(first);
        ButtonNextShow(first);
        ButtonQuestionAnswerStagesShow(first);
    } else if (InRange(state, 140, 149)) {
        ResultHeadShow(first);
        ResultContinueShow(first);
        if (gameMode == 10) {
            ResultStateShow(first);
        } else {
            ResultDetailsShow(first);
        }
        ResultTotalShow(first);
    }
}

// --- Roots, blocking and removal ---

void main::InterfaceSwitch()
{
    auto show = [](Object* root, bool shown) {
        if (root) {
            root->SetActive(shown);
        }
    };
    // The four screen ranges don't overlap, so at most one of these roots is shown; a state below
    // 0 or from 150 on hides them all. The menu and message roots depend on their own states and
    // can lie over any screen.
    show(interfaceIntroObj, InRange(state, 0, 9));
    show(interfaceListObj, InRange(state, 10, 129));
    show(interfaceGameObj, InRange(state, 130, 139));
    show(interfaceResultObj, InRange(state, 140, 149));
    show(interfaceMenuObj, stateMenu != 0);
    show(interfaceMessageObj, stateMessage != 0);
}

// Picks the root by the current state, so it has to run before state moves to another screen's
// range. Intro and result states clear nothing, and an inactive root is skipped.
void main::ScreenClear()
{
    auto clear = [this](Object* root, Object* rows) {
        if (!root || !root->activeSelf()) {
            return;
        }
        if (rows) {
            // Removal renames and deactivates; the children stay listed until the frame ends.
            std::vector<Object*> children;
            for (const auto& child : rows->children()) {
                if (!child->beingDestroyed()) {
                    children.push_back(child.get());
                }
            }
            for (Object* child : children) {
                ObjectRemove(child);
            }
        }
        if (Object* head = root->Child("Head")) {
            RectTransform& rect = head->rectTransform();
            // The head is kept and only moved up by one screen height, with its depth unchanged;
            // the rows are destroyed.
            rect.SetLocalPosition({0, object().scene().screenSize().y, rect.localPosition().z});
        }
    };
    if (InRange(state, 10, 129)) {
        clear(interfaceListObj, listButtonsObj);
    } else if (InRange(state, 130, 139)) {
        clear(interfaceGameObj, gameButtonsObj);
    }
}

// Only the value 1 shows the blocker; any other value hides it.
void main::ScreenBlock(int shown)
{
    if (screenBlockRtr) {
        screenBlockRtr->object().SetActive(shown == 1);
    }
}

// Null is accepted. The caller's own pointer is not reset, so a field that still holds the object
// must be cleared by its owner.
void main::ObjectRemove(Object* obj)
{
    if (!obj) {
        return;
    }
    // Renamed first, so lookups by name during this frame skip it.
    obj->SetActive(false);
    obj->SetName("Object_for_remove");
    obj->Destroy();
}

} // namespace wordvane
