/*
 * Finds the controller and steps the timing state that the tweens keep in their own fields and
 * pass in by reference.
 */
#include "ui/behaviours/behaviour_support.h"

namespace wordvane {

main* FindController(const platform::Object& object)
{
    platform::Object* owner = object.scene().Find("Main");
    return owner ? owner->GetComponent<main>() : nullptr;
}

bool TweenCompletesAtOnce(const main* controller, bool alwaysAnimate)
{
    if (!controller) {
        return true;
    }
    return controller->gameAnimation == 0 && !alwaysAnimate;
}

TweenFrame StepTween(
    int& state, float timeDelay, float timeTotal, float& startTime, main& controller, float& elapsed)
{
    if (state == kTweenStarted) {
        // The delay counts from the first step after the start, not from the call that requested
        // the tween.
        startTime = controller.gameTime + timeDelay;
        state = kTweenDelayed;
    }
    if (state == kTweenDelayed) {
        if (controller.gameTime < startTime) {
            return TweenFrame::Waiting;
        }
        controller.FrameRateBoost(startTime + timeTotal);
        state = kTweenRunning;
    }
    if (state != kTweenRunning) {
        return TweenFrame::Idle;
    }
    // Measured from the planned start, so a late frame skips ahead: start 1.0 and clock 1.1 give
    // 0.1.
    elapsed = controller.gameTime - startTime;
    return elapsed >= timeTotal ? TweenFrame::Complete : TweenFrame::Draw;
}

void RunCallback(const std::function<void()>& callback)
{
    if (callback) {
        std::function<void()> copy = callback;
        copy();
    }
}

} // namespace wordvane
