#pragma once
// Saves a picture of the screen when the screenshot key (F9) goes down.

#include "platform/scene.h"

#include <string>

namespace wordvane {

class Screenshot : public platform::Behaviour {
public:
    using platform::Behaviour::Behaviour;

    void Update() override;

    // The file name for a capture taken at this real time since start-up: hundredths of a
    // second, halves rounded to even, then ".png".
    static std::string FileName(double realtimeSinceStartup);
};

} // namespace wordvane
