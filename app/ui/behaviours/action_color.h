#pragma once
// Fades the colour of its object's image.

#include "platform/geometry.h"
#include "platform/scene.h"

#include <functional>

namespace wordvane {

class main;

class ActionColor : public platform::Behaviour {
public:
    using Callback = std::function<void()>;
    using Color = platform::Color;

    explicit ActionColor(platform::Object& owner);

    // Fades the image to destColor over time seconds after delay seconds; with reverse the image
    // jumps to destColor and fades back to the colour it had. fun runs at the end. With
    // animations off (and alwaysAnimate clear) the end look is shown and fun runs before returning.
    void Action(Color destColor, bool reverse, float delay, float time, Callback fun = {});

    void Update() override;
    void OnDisable() override;

    bool alwaysAnimate = false;
    int state = 0;
    float timeDelay = 0;
    float timeTotal = 0;
    float startTime = 0;
    main* mainscript = nullptr;
    Callback uAction;
    Color src;
    Color dest;
    platform::Image* image = nullptr;

private:
    void Draw(float elapsed);
    void Complete();
};

} // namespace wordvane
