#pragma once
// The platform services the controller reaches the outside world through. The application owns
// the services and fills this record; the controller only borrows them. A headless test leaves
// out what it does not need: every operation treats a missing service as "nothing there".

#include <functional>

namespace wordvane::platform {
class SettingsStore;
class Scene;
class Clock;
class Input;
class HttpClient;
class FileSystem;
class TextResources;
class Random;
class TextTools;
class AudioOutput;
class Device;
} // namespace wordvane::platform

namespace wordvane {

struct Services {
    platform::SettingsStore* store = nullptr;
    // The scene tree; its screen size is the one the layout follows.
    platform::Scene* scene = nullptr;
    // Frame duration, real time since start-up, UTC time.
    platform::Clock* clock = nullptr;
    // Pointer and keys of the current frame.
    platform::Input* input = nullptr;
    // The host's frame limiter.
    std::function<void(int framesPerSecond)> setTargetFrameRate;
    platform::HttpClient* http = nullptr;
    platform::FileSystem* files = nullptr;
    platform::TextResources* resources = nullptr;
    platform::Random* random = nullptr;
    platform::TextTools* text = nullptr;
    platform::AudioOutput* audio = nullptr;
    // Interface sounds, task to background, rotation setting, app id, device language.
    platform::Device* device = nullptr;
};

} // namespace wordvane
