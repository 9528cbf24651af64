#pragma once
// Hides a scrollbar's handle while the panel around it slides, so the handle does not trail the
// panel.

#include "platform/scene.h"

namespace wordvane {

class ActionMove;

class ScrollbarHide : public platform::Behaviour {
public:
    using platform::Behaviour::Behaviour;

    void Start() override;
    void Update() override;

    // 1 handle shown, 0 hidden.
    int state = 1;
    // The scrollbar's handle.
    platform::RectTransform* rtr = nullptr;
    // The nearest mover above the scrollbar; none: nothing to do.
    ActionMove* act = nullptr;
};

} // namespace wordvane
