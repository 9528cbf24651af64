/*
 * Compares the content's height with the last recorded one each frame and extends the boost on
 * movement.
 */
#include "ui/behaviours/scrollbar_scroll.h"

#include "ui/behaviours/behaviour_support.h"

#include <cmath>

namespace wordvane {

void ScrollbarScroll::Start()
{
    mainscript = FindController(object());
    srect = object().GetComponentInParent<platform::ScrollView>();
    srcontent = srect ? srect->content : nullptr;
    ypos = srcontent ? srcontent->rectTransform().localPosition().y : 0;
}

void ScrollbarScroll::Update()
{
    if (!srcontent || !mainscript) {
        return;
    }
    float y = srcontent->rectTransform().localPosition().y;
    // ypos changes only past this threshold, so slow drift adds up: steps of 0.0004 trigger on the
    // third.
    if (std::fabs(y - ypos) > 0.001f) {
        mainscript->FrameRateBoost(mainscript->gameTime + kBoostAfterScroll);
        ypos = y;
    }
}

} // namespace wordvane
