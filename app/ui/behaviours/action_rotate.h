#pragma once
// Turns its object clockwise while the game clock runs (a loading spinner).

#include "platform/scene.h"

namespace wordvane {

class main;

class ActionRotate : public platform::Behaviour {
public:
    explicit ActionRotate(platform::Object& owner);

    void Update() override;

    // Degrees per second.
    float speed = 180;
    float lastTime = 0;
    platform::RectTransform* rtr = nullptr;
    main* mainscript = nullptr;
};

} // namespace wordvane
