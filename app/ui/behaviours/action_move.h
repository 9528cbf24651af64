#pragma once
// Slides its object from its local position along a direction.

#include "platform/geometry.h"
#include "platform/scene.h"

#include <functional>

namespace wordvane {

class main;

class ActionMove : public platform::Behaviour {
public:
    using Callback = std::function<void()>;
    using Vec3 = platform::Vec3;

    explicit ActionMove(platform::Object& owner);

    // Slides the object from its local position by direction x distance over time seconds after
    // delay seconds, speeding up as it goes. With reverse the object is put at that end point at
    // once and slides back to where it was, slowing down as it arrives. fun runs at the end. With
    // animations off (and alwaysAnimate clear) the end position is taken and fun runs before
    // returning.
    void Action(Vec3 direction, bool reverse, float delay, float time, float distance, Callback fun = {});

    void Update() override;
    void OnDisable() override;

    bool alwaysAnimate = false;
    int state = 0;
    float timeDelay = 0;
    float timeTotal = 0;
    float startTime = 0;
    main* mainscript = nullptr;
    Callback uAction;
    Vec3 moveDir;
    bool reverse = false;
    Vec3 startPos;
    Vec3 finalPos;
    float speed = 0;

private:
    void Complete();
};

} // namespace wordvane
