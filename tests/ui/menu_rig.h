#pragma once
// A headless app host with the controller on the app's own scene, its menu and widget templates,
// the interface texts of the current native language, and a recording link opener.

#include "core/app_scene.h"
#include "core/controller.h"
#include "platform/headless_driver.h"
#include "platform/resources.h"
#include "platform/settings_store.h"
#include "platform/url_opener.h"
#include "ui/behaviours/action_move.h"
#include "ui/menu_template.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace wordvane::testing {

class MenuRig {
public:
    // The store may be shared by two rigs in turn, to see what survives a restart.
    explicit MenuRig(
        int width = 540, int height = 960, std::shared_ptr<platform::SettingsStore> shared = nullptr)
        : driver(width, height)
        , store(shared ? std::move(shared)
                       : std::shared_ptr<platform::SettingsStore>(platform::SettingsStore::OpenInMemory()))
        , resources(platform::Resources::FindRoot())
    {
        // The info request counts as answered, so the part list shows without one.
        if (!store->HasKey("info_time")) {
            store->SetInt("info_time", 1);
        }
        // A profile past its first start, with Spanish as its native language.
        if (!store->HasKey("0_src")) {
            store->SetInt("0_src", 2);
        }
    }

    // Starts the controller; the first frame runs its start-up and the intro's initialiser.
    main& Start()
    {
        BuildCanvas(driver.scene());
        Services services;
        services.store = store.get();
        services.clock = &driver.runtime().clock();
        services.input = &driver.runtime().input();
        services.resources = &resources;
        services.urls = &urls;
        services.deviceLanguage.language = "en";
        app = &AddController(driver.scene(), services);
        driver.Step();
        AttachMenuTemplates(*app, resources.Root());
        LoadTexts();
        return *app;
    }

    // The interface texts as the language pair gives them: entry 0 names the learned language.
    void LoadTexts()
    {
        auto lines = [this](const std::string& path) {
            std::vector<std::string> result;
            std::string text = resources.ReadText(path).value_or("");
            std::string line;
            for (char c : text + "\n") {
                if (c == '\r') {
                    continue;
                }
                if (c == '\n') {
                    result.push_back(line);
                    line.clear();
                } else {
                    line += c;
                }
            }
            return result;
        };
        main& a = *app;
        a.phrasesInterface.clear();
        std::vector<std::string> names = lines("Languages/" + std::to_string(a.gameLangDest) + "/name");
        a.phrasesInterface.push_back(
            static_cast<size_t>(a.gameLangSrc) < names.size() ? names[a.gameLangSrc] : "");
        for (const std::string& line : lines("Languages/" + std::to_string(a.gameLangSrc) + "/interface")) {
            if (!line.empty()) {
                a.phrasesInterface.push_back(line);
            }
        }
    }

    // Shows the part list, as the list's initialiser does.
    void ShowPartList()
    {
        app->GamePartInit(false);
        ASSERT_EQ(app->state, 105);
        driver.Step();
    }
    // The part list's state without its initialiser (which would start a due account sync first).
    void ForcePartList()
    {
        app->state = 105;
        app->ScreenInit();
        app->InterfaceSwitch();
        driver.Step();
    }
    void ShowLevelList()
    {
        app->GameLevelInit();
        ASSERT_EQ(app->state, 115);
        driver.Step();
    }

    // Frames enough for any slide (0.3 s of game time) to end.
    void Settle() { driver.Step(30); }

    platform::Object* Layer(int id) const { return driver.Find("Canvas/Menu/Menu_" + std::to_string(id)); }
    platform::Object* Row(int id, int row) const
    {
        platform::Object* layer = Layer(id);
        return layer ? layer->Find("Area/ItemsArea/Viewport/Content/Item_" + std::to_string(row)) : nullptr;
    }
    // The text a row shows: a button's or selector's label, or a text's own.
    std::string RowText(int id, int row) const
    {
        platform::Object* item = Row(id, row);
        if (!item) {
            return "<no row>";
        }
        if (platform::Object* title = item->Find("Title/Text")) {
            return title->GetComponent<platform::Text>()->text();
        }
        if (platform::Object* text = item->Child("Text")) {
            if (auto* t = text->GetComponent<platform::Text>()) {
                return t->text();
            }
        }
        auto* own = item->GetComponent<platform::Text>();
        return own ? own->text() : "<no text>";
    }
    platform::ClickResult ClickRow(int id, int row, const std::string& child = "")
    {
        platform::Object* item = Row(id, row);
        if (item && !child.empty()) {
            item = item->Find(child);
        }
        if (!item) {
            return {};
        }
        return driver.Click(*item);
    }
    // Clicks an edit field of a row; true when it took the focus.
    bool FocusRow(int id, int row)
    {
        platform::Object* item = Row(id, row);
        auto* field = item ? item->GetComponent<platform::InputField>() : nullptr;
        if (!field) {
            return false;
        }
        driver.Click(*item);
        return field->focused();
    }
    // Scrolls the rows of a menu to their end.
    void ScrollToBottom(int id)
    {
        platform::Object* layer = Layer(id);
        auto* view = layer ? layer->Find("Area/ItemsArea")->GetComponent<platform::ScrollView>() : nullptr;
        if (view) {
            view->SetVerticalNormalizedPosition(0);
        }
        driver.Step();
    }
    float PanelX(int id) const
    {
        platform::Object* layer = Layer(id);
        return layer ? layer->Find("Area")->rectTransform().localPosition().x : 1e9f;
    }
    bool Blocked() const
    {
        platform::Object* blocking = driver.Find("Canvas/BlockingLayer");
        return blocking && blocking->activeSelf();
    }
    std::string Text(int n) const { return app->InterfaceText(n); }

    platform::HeadlessDriver driver;
    std::shared_ptr<platform::SettingsStore> store;
    platform::Resources resources;
    platform::RecordingUrlOpener urls;
    main* app = nullptr;
};

} // namespace wordvane::testing
