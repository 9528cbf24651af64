#pragma once
// The app's own scene and controller, stepped frame by frame the way the host does (behaviours
// included) on a manual clock, with the real style tables, templates and icons.

#include "core/app_scene.h"
#include "core/controller.h"
#include "platform/clock.h"
#include "platform/http_client.h"
#include "platform/input.h"
#include "platform/resources.h"
#include "platform/scene.h"
#include "platform/settings_store.h"
#include "ui/behaviours/action_move.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace wordvane::testing {

inline constexpr double kFrame = 0.1;

struct ScreensRig {
    platform::Scene scene;
    platform::Clock clock {platform::Clock::Mode::Manual, kFrame};
    platform::Input input;
    std::unique_ptr<platform::SettingsStore> store = platform::SettingsStore::OpenInMemory();
    platform::Resources resources = platform::Resources::Find();
    std::unique_ptr<platform::HttpClient> http;
    main* controller = nullptr;

    explicit ScreensRig(platform::Vec2 size = {540, 960}, bool withHttp = false)
    {
        scene.SetScreenSize(size);
        BuildCanvas(scene);
        if (withHttp) {
            http = std::make_unique<platform::HttpClient>();
        }
        Services services;
        services.store = store.get();
        services.clock = &clock;
        services.input = &input;
        services.resources = &resources;
        services.http = http.get();
        controller = &AddController(scene, services);
    }

    main& app() { return *controller; }

    // One frame as the host runs it: clock, input, requests, then every behaviour and the controller.
    void Frame()
    {
        clock.Tick();
        input.ProcessFrame(scene);
        if (http) {
            http->Poll();
        }
        scene.Update();
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            Frame();
        }
    }

    // Starts the app, then leaves the intro for a screen built from the given state, with interface
    // texts "#<n>" (168 holds the plural forms of "phrase").
    void Open(int buildState)
    {
        Frame();
        main& c = app();
        c.phrasesInterface.clear();
        for (int n = 0; n < 200; ++n) {
            c.phrasesInterface.push_back("#" + std::to_string(n));
        }
        c.phrasesInterface[168] = "phrase|phrases";
        // No info request is due, so the part list opens directly.
        store->SetInt("info_time", c.AppTime());
        c.state = buildState;
        Frame();
    }

    // Levels with summaries: every level open at 0 % unless changed, 30 phrases each.
    void Summaries(int count)
    {
        main& c = app();
        c.levelStates.assign(static_cast<size_t>(count), main::levelState {0, 0, 0, 1});
        c.levelAmount.assign(static_cast<size_t>(count), 30);
        c.favLevels.assign(static_cast<size_t>(count), {});
        c.favStates.assign(static_cast<size_t>(count), {});
    }

    // The active rows of the list, in order.
    std::vector<platform::Object*> Rows() const
    {
        std::vector<platform::Object*> rows;
        for (const auto& child : controller->listButtonsObj->children()) {
            if (child->activeSelf() && !child->beingDestroyed()) {
                rows.push_back(child.get());
            }
        }
        return rows;
    }

    platform::Object* Head(const char* child) const
    {
        return controller->interfaceListObj->Find(std::string("Head/") + child);
    }
    std::string HeadTitle() const
    {
        platform::Object* title = Head("Title");
        const auto* text = title ? title->GetComponent<platform::Text>() : nullptr;
        return text ? text->text() : "<none>";
    }
};

inline std::string TextOf(const platform::Object& row, const std::string& path)
{
    const platform::Object* child = row.Find(path);
    const auto* text = child ? child->GetComponent<platform::Text>() : nullptr;
    return text ? text->text() : "<none>";
}

inline bool Shown(const platform::Object& row, const std::string& path)
{
    const platform::Object* child = row.Find(path);
    return child && child->activeSelf();
}

inline void Press(platform::Object& object)
{
    auto* button = object.GetComponent<platform::Button>();
    ASSERT_NE(button, nullptr) << object.Path();
    button->Click();
}

} // namespace wordvane::testing
