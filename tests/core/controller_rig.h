#pragma once
// A headless controller on the app's own scene, stepped by hand on a manual clock.

#include "core/app_scene.h"
#include "core/controller.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/scene.h"
#include "platform/settings_store.h"

#include <chrono>
#include <memory>
#include <vector>

namespace wordvane::testing {

// Frames are 0.1 s long so that clock checks read plainly.
inline constexpr double kFrameStep = 0.1;

struct ControllerRig {
    platform::Scene scene;
    platform::Clock clock {platform::Clock::Mode::Manual, kFrameStep};
    platform::Input input;
    std::unique_ptr<platform::SettingsStore> store = platform::SettingsStore::OpenInMemory();
    std::vector<int> frameRates;
    main* controller = nullptr;

    explicit ControllerRig(std::string language = "en")
    {
        scene.SetScreenSize({540, 960});
        BuildCanvas(scene);
        Services services;
        services.store = store.get();
        services.clock = &clock;
        services.input = &input;
        services.setTargetFrameRate = [this](int rate) { frameRates.push_back(rate); };
        services.deviceLanguage.language = std::move(language);
        controller = &AddController(scene, services);
    }

    main& app() { return *controller; }

    void Start() { controller->Start(); }

    // One frame as the host runs it: clock, input, then the controller.
    void Frame()
    {
        clock.Tick();
        input.ProcessFrame(scene);
        controller->Update();
    }

    // Frames until the state leaves the initialisers; the screen size is settled afterwards.
    void Settle(int frames = 2)
    {
        for (int i = 0; i < frames; ++i) {
            Frame();
        }
    }

    void Queue(platform::InputEvent::Kind kind, platform::Vec2 position = {})
    {
        input.Queue(platform::InputEvent(kind, position));
    }
    void PressBack()
    {
        platform::InputEvent event(platform::InputEvent::Kind::KeyDown);
        event.key = platform::Key::Back;
        input.Queue(event);
    }
};

} // namespace wordvane::testing
