#include "ui/behaviours/action_count.h"

#include "ui/behaviours/behaviour_support.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace wordvane {

namespace {

platform::Text* FindText(const platform::Object& owner)
{
    if (auto* own = owner.GetComponent<platform::Text>()) {
        return own;
    }
    return owner.GetComponentInChildren<platform::Text>();
}

} // namespace

ActionCount::ActionCount(platform::Object& owner)
    : platform::Behaviour(owner)
    , mainscript(FindController(owner))
    , text(FindText(owner))
{
}

ActionCount::Split ActionCount::SplitLeadingNumber(std::string_view source)
{
    size_t end = 0;
    bool negative = false;
    if (!source.empty() && (source[0] == '+' || source[0] == '-')) {
        negative = source[0] == '-';
        end = 1;
    }
    // Long digit runs saturate instead of overflowing.
    long long magnitude = 0;
    // One above the int maximum, so that "-2147483648" keeps its full magnitude; the clamp below
    // brings a positive 2147483648 down to 2147483647.
    constexpr long long kLimit = static_cast<long long>(std::numeric_limits<int>::max()) + 1;
    while (end < source.size() && source[end] >= '0' && source[end] <= '9') {
        magnitude = std::min(kLimit, magnitude * 10 + (source[end] - '0'));
        ++end;
    }
    // A sign with no digit after it counts as 0; the sign is still part of the number.
    long long value = negative ? -magnitude : magnitude;
    value = std::clamp<long long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    return {static_cast<int>(value), std::string(source.substr(end))};
}

void ActionCount::Action(int val, float delay, float time, bool showSign, Callback fun, Callback upd)
{
    if (!mainscript) {
        mainscript = FindController(object());
    }
    if (!text) {
        text = FindText(object());
    }
    Split split = SplitLeadingNumber(text ? std::string_view(text->text()) : std::string_view());
    if (val == split.value) {
        return;
    }
    ads = std::move(split.rest);
    startVal = split.value;
    finalVal = val;
    sign = showSign;
    timeDelay = delay;
    timeTotal = time;
    speed = time > 0 ? static_cast<float>(static_cast<double>(val) - startVal) / (time * time / 2) : 0.0f;
    uAction = std::move(fun);
    updAction = std::move(upd);
    state = kTweenStarted;
    if (TweenCompletesAtOnce(mainscript, alwaysAnimate)) {
        Complete();
    }
}

void ActionCount::Update()
{
    UpdateTween(
        state, timeDelay, timeTotal, startTime, mainscript,
        [this](float elapsed) {
            float remaining = timeTotal - elapsed;
            double shown
                = static_cast<double>(finalVal) - static_cast<double>(speed) * remaining * remaining / 2;
            // nearbyint rounds halves to the even neighbour in the default rounding mode.
            Show(static_cast<int>(std::nearbyint(shown)));
        },
        [this] { Complete(); });
}

void ActionCount::OnDisable()
{
    state = kTweenIdle;
}

void ActionCount::Show(int value)
{
    if (!text) {
        return;
    }
    std::string shown = (sign && value > 0 ? "+" : "") + std::to_string(value) + ads;
    if (shown == text->text()) {
        return;
    }
    text->SetText(std::move(shown));
    RunCallback(updAction);
}

void ActionCount::Complete()
{
    Show(finalVal);
    state = kTweenIdle;
    RunCallback(uAction);
}

} // namespace wordvane
