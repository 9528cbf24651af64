#pragma once
// What the interface behaviours share: finding the controller and the timing of the three tweens
// (colour, count, move).

#include "core/controller.h"
#include "platform/scene.h"

#include <functional>

namespace wordvane {

// The controller on the scene object "Main"; null when the scene has none.
main* FindController(const platform::Object& object);

// True when a tween should jump to its end inside the call: the user turned animations off and
// the template does not insist, or there is no controller whose game clock could run it.
bool TweenCompletesAtOnce(const main* controller, bool alwaysAnimate);

// The states of a tween.
inline constexpr int kTweenIdle = 0;
inline constexpr int kTweenStarted = 1;
inline constexpr int kTweenDelayed = 2;
inline constexpr int kTweenRunning = 3;

enum class TweenFrame { Idle, Waiting, Draw, Complete };

// Advances a tween's state by one frame on the controller's game clock. With Draw, elapsed is the
// running time d since startTime; the caller draws that frame. With Complete the caller draws the
// end state and finishes. Entering the running phase raises the frame-rate boost to its end.
TweenFrame StepTween(
    int& state, float timeDelay, float timeTotal, float& startTime, main& controller, float& elapsed);

// One frame of a tween, for its Update: nothing while idle or without a controller; otherwise
// draw(d) for the running time d, or complete() once the time is up.
template <class Draw, class Complete>
void UpdateTween(int& state, float timeDelay, float timeTotal, float& startTime, main* controller,
    Draw&& draw, Complete&& complete)
{
    if (state == kTweenIdle || !controller) {
        return;
    }
    float elapsed = 0;
    switch (StepTween(state, timeDelay, timeTotal, startTime, *controller, elapsed)) {
    case TweenFrame::Draw:
        draw(elapsed);
        break;
    case TweenFrame::Complete:
        complete();
        break;
    default:
        break;
    }
}

// Runs a completion callback after the state was set idle. The callback is copied first: it may
// start the same behaviour again and replace it.
void RunCallback(const std::function<void()>& callback);

} // namespace wordvane
