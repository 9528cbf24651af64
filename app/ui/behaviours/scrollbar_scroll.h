#pragma once
// Keeps the frame rate up for a while whenever a scroll view's content moves.

#include "platform/scene.h"

namespace wordvane {

class main;

class ScrollbarScroll : public platform::Behaviour {
public:
    using platform::Behaviour::Behaviour;

    void Start() override;
    void Update() override;

    // How long the boost lasts after the last movement, in game seconds.
    static constexpr float kBoostAfterScroll = 3;

    // The content's last vertical position.
    float ypos = 0;
    platform::ScrollView* srect = nullptr;
    platform::Object* srcontent = nullptr;
    main* mainscript = nullptr;
};

} // namespace wordvane
