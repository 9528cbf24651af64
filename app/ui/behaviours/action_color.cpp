#include "ui/behaviours/action_color.h"

#include "ui/behaviours/behaviour_support.h"

#include <algorithm>

namespace wordvane {

ActionColor::ActionColor(platform::Object& owner)
    : platform::Behaviour(owner)
    , mainscript(FindController(owner))
    , image(owner.GetComponent<platform::Image>())
{
}

void ActionColor::Action(Color destColor, bool reverse, float delay, float time, Callback fun)
{
    if (!mainscript) {
        mainscript = FindController(object());
    }
    if (!image) {
        image = object().GetComponent<platform::Image>();
    }
    Color current = image ? image->color() : Color {};
    src = current;
    dest = destColor;
    if (reverse) {
        std::swap(src, dest);
        if (image) {
            image->SetColor(destColor);
        }
    }
    timeDelay = delay;
    timeTotal = time;
    uAction = std::move(fun);
    state = kTweenStarted;
    if (TweenCompletesAtOnce(mainscript, alwaysAnimate)) {
        Complete();
    }
}

void ActionColor::Update()
{
    UpdateTween(
        state, timeDelay, timeTotal, startTime, mainscript, [this](float elapsed) { Draw(elapsed); },
        [this] { Complete(); });
}

void ActionColor::OnDisable()
{
    state = kTweenIdle;
}

void ActionColor::Draw(float elapsed)
{
    if (!image) {
        return;
    }
    float p = timeTotal > 0 ? std::clamp(elapsed / timeTotal, 0.0f, 1.0f) : 1.0f;
    image->SetColor({src.r + (dest.r - src.r) * p, src.g + (dest.g - src.g) * p, src.b + (dest.b - src.b) * p,
        src.a + (dest.a - src.a) * p});
}

void ActionColor::Complete()
{
    if (image) {
        image->SetColor(dest);
    }
    state = kTweenIdle;
    RunCallback(uAction);
}

} // namespace wordvane
