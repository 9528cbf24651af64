/*
 * Moves an object along a line with distance growing as the square of time. Action fixes both end
 * points and the rate, Update places the object on each drawn frame, and Complete sets the exact
 * end point. Disabling leaves the object where it is and runs no callback.
 */
#include "ui/behaviours/action_move.h"

#include "ui/behaviours/behaviour_support.h"

namespace wordvane {

ActionMove::ActionMove(platform::Object& owner)
    : platform::Behaviour(owner)
    , mainscript(FindController(owner))
{
}

void ActionMove::Action(
    Vec3 direction, bool reverseMove, float delay, float time, float distance, Callback fun)
{
    if (!mainscript) {
        mainscript = FindController(object());
    }
    platform::RectTransform& rect = object().rectTransform();
    moveDir = direction;
    reverse = reverseMove;
    startPos = rect.localPosition();
    finalPos = startPos + direction * distance;
    // For distance 100 in 2 seconds this is 50, so after 1 second the offset is 50 * 1 / 2 = 25.
    speed = time > 0 ? distance / (time * time / 2) : 0.0f;
    if (reverse) {
        rect.SetLocalPosition(finalPos);
    }
    timeDelay = delay;
    timeTotal = time;
    uAction = std::move(fun);
    state = kTweenStarted;
    if (TweenCompletesAtOnce(mainscript, alwaysAnimate)) {
        Complete();
    }
}

void ActionMove::Update()
{
    UpdateTween(
        state, timeDelay, timeTotal, startTime, mainscript,
        [this](float elapsed) {
            // Running the same curve backwards makes s fall from timeTotal to 0, which ends at
            // startPos.
            float s = reverse ? timeTotal - elapsed : elapsed;
            object().rectTransform().SetLocalPosition(startPos + moveDir * (speed * s * s / 2));
        },
        [this] { Complete(); });
}

void ActionMove::OnDisable()
{
    state = kTweenIdle;
}

void ActionMove::Complete()
{
    object().rectTransform().SetLocalPosition(reverse ? startPos : finalPos);
    state = kTweenIdle;
    RunCallback(uAction);
}

} // namespace wordvane
