#pragma once
// Counts the number at the start of its object's text up or down to a target.

#include "platform/scene.h"

#include <functional>
#include <string>
#include <string_view>

namespace wordvane {

class main;

class ActionCount : public platform::Behaviour {
public:
    using Callback = std::function<void()>;

    explicit ActionCount(platform::Object& owner);

    // Counts from the number the text starts with to val over time seconds after delay seconds,
    // fast at first and slowing down; whatever followed the number stays. sign puts "+" before
    // positive values. fun runs at the end, upd whenever the shown text changes. Counting to the
    // number already shown does nothing at all. With animations off (and alwaysAnimate clear) the
    // end look is shown and fun runs before returning.
    void Action(int val, float delay, float time, bool sign, Callback fun = {}, Callback upd = {});

    void Update() override;
    void OnDisable() override;

    // The leading integer of a counter text (an optional sign, then digits) and what follows it.
    struct Split {
        int value = 0;
        std::string rest;
    };
    static Split SplitLeadingNumber(std::string_view text);

    bool alwaysAnimate = false;
    int state = 0;
    float timeDelay = 0;
    float timeTotal = 0;
    float startTime = 0;
    main* mainscript = nullptr;
    Callback uAction;
    int startVal = 0;
    int finalVal = 0;
    float speed = 0;
    bool sign = false;
    std::string ads;
    platform::Text* text = nullptr;
    Callback updAction;

private:
    void Show(int value);
    void Complete();
};

} // namespace wordvane
