#pragma once
// The platform services the controller reaches the outside world through. The application owns
// the services and fills this record; the controller only borrows them. The scene is the one of
// the controller's own object. A headless test leaves out what it does not need: a missing
// service reads as "nothing there".

#include "platform/device_language.h"
#include "platform/files.h"

#include <functional>

namespace wordvane::platform {
class SettingsStore;
class SettingsBatch;
class Clock;
class Input;
class HttpClient;
class Resources;
class Random;
class UrlOpener;
class AudioOutput;
} // namespace wordvane::platform

namespace wordvane {

struct Services {
    platform::SettingsStore* store = nullptr;
    // Frame duration, real time since start-up, UTC time.
    platform::Clock* clock = nullptr;
    // Pointer and keys of the current frame.
    platform::Input* input = nullptr;
    // The host's frame limiter.
    std::function<void(int framesPerSecond)> setTargetFrameRate;
    // Ends the app after this frame (a confirmed close of the window).
    std::function<void()> quit;
    // Allows or forbids the automatic rotation of the screen.
    std::function<void(bool allowed)> setAutorotation;
    platform::HttpClient* http = nullptr;
    platform::Resources* resources = nullptr;
    platform::Random* random = nullptr;
    platform::UrlOpener* urls = nullptr;
    platform::AudioOutput* audio = nullptr;
    // A windowed run whose audio device could not be opened: listening questions cannot be heard.
    bool soundOff = false;
    // The data and cache folders, each ending in "/".
    platform::AppFolders folders;
    platform::DeviceLanguage deviceLanguage;
};

} // namespace wordvane
