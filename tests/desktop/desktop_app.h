#pragma once
// The app's scene and controller on a host of the test's choice (a real window or headless), with a
// settings store in memory and no service: enough for the first screens and their layout.

#include "core/app_scene.h"
#include "core/controller.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "platform/runtime.h"
#include "platform/settings_store.h"

#include <memory>
#include <string>

namespace wordvane::desktop_test {

class DesktopApp {
public:
    explicit DesktopApp(platform::RuntimeOptions options)
    {
        options.fixedStep = 1.0 / 61;
        runtime_ = platform::Runtime::Create(options, &error_);
        if (!runtime_) {
            return;
        }
        store_ = platform::SettingsStore::OpenInMemory();
        Services services;
        services.store = store_.get();
        services.clock = &runtime_->clock();
        services.input = &runtime_->input();
        services.resources = &resources_;
        services.random = &platform::Random::Shared();
        services.deviceLanguage = platform::DetectDeviceLanguage("en");
        BuildCanvas(runtime_->scene());
        controller_ = &AddController(runtime_->scene(), services);
    }
    ~DesktopApp()
    {
        if (runtime_) {
            for (const auto& root : runtime_->scene().roots()) {
                root->Destroy();
            }
            runtime_->scene().ApplyDestroyQueue();
        }
    }

    bool ok() const { return runtime_ != nullptr; }
    const std::string& error() const { return error_; }
    platform::Runtime& runtime() { return *runtime_; }
    main& controller() { return *controller_; }

    // Frames until the first-start language menu is open and has settled.
    bool ReachLanguageMenu(int maxFrames = 2000)
    {
        for (int frame = 0; frame < maxFrames; ++frame) {
            runtime_->Step();
            if (controller_->state == 35 && controller_->stateMenu == 120) {
                runtime_->Run(60);
                return true;
            }
        }
        return false;
    }

private:
    platform::Resources resources_ = platform::Resources::Find();
    std::unique_ptr<platform::Runtime> runtime_;
    std::unique_ptr<platform::SettingsStore> store_;
    main* controller_ = nullptr;
    std::string error_;
};

inline constexpr const char* kLanguageItem = "Canvas/Menu/Menu_120/Area/ItemsArea/Viewport/Content/Item_5";

} // namespace wordvane::desktop_test
