#pragma once
// The headless app with a small course on disk: level packs with voices and translations, a real
// settings store and the real voice player, driven frame by frame like a user would.

#include "core/app_scene.h"
#include "core/controller.h"
#include "course/pack_writer.h"
#include "course/vorbis_encoder.h"
#include "online/voice_player.h"
#include "platform/files.h"
#include "platform/headless_driver.h"
#include "platform/http_client.h"
#include "platform/pack_format.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "platform/settings_store.h"
#include "storage/settings_keys.h"
#include "support/headless_app.h"
#include "ui/behaviours/game_button.h"
#include "ui/behaviours/game_progress.h"
#include "ui/widgets_templates.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace wordvane::testing {

inline constexpr int kNative = 2;
inline constexpr int kLearned = 0;

// Foreign phrase i of a level; every phrase of the course differs from every other.
inline std::string ForeignPhrase(int level, int i)
{
    static const char* words[] = {"sol", "mar", "luna", "casa", "rio", "pan", "flor", "voz", "mesa", "gato"};
    return std::string(words[i % 10]) + " " + std::to_string(level) + "-" + std::to_string(i);
}
inline std::string NativePhrase(int level, int i)
{
    return "native " + std::to_string(level) + "." + std::to_string(i) + "|alt";
}

struct PlayRig {
    test::TempDir dir;
    // Requests go before the app that polls them.
    platform::HttpClient http;
    mutable platform::HeadlessDriver driver;
    std::unique_ptr<platform::SettingsStore> store = platform::SettingsStore::OpenInMemory();
    platform::Resources resources = platform::Resources::Find();
    platform::Random random {7};
    platform::AppFolders folders;
    main* app = nullptr;
    BgPlayer* player = nullptr;
    int levels = 0;

    explicit PlayRig(int width = 540, int height = 960, double step = 0.05)
        : driver(width, height, step)
    {
        folders.dataPath = dir.path() + "/data/";
        folders.cachePath = dir.path() + "/cache/";
        std::filesystem::create_directories(folders.dataPath);
        std::filesystem::create_directories(folders.cachePath);
        // The profile speaks Spanish and learns the course language.
        store->SetInt(storage::ProfileKey(0, storage::kNameSrc), kNative);
        store->SetInt(storage::ProfileKey(0, storage::kNameDest), kLearned);
        // No info request is due, so leaving the results for the part list stays there.
        store->SetInt(storage::kKeyInfoTime, 1);
        // Every hint already seen, so lessons start without a message box.
        store->SetInt(storage::ProfileKey(0, storage::kNameHelp), -1);

        Services services;
        services.store = store.get();
        services.clock = &driver.runtime().clock();
        services.input = &driver.runtime().input();
        services.resources = &resources;
        services.random = &random;
        services.folders = folders;
        services.http = &http;
        driver.runtime().onFrame = [this] { http.Poll(); };
        platform::Scene& scene = driver.scene();
        BuildCanvas(scene);
        app = &AddController(scene, services);
        player = app->VoicePlayer();
    }

    ~PlayRig() { http.AbortAll(); }
    PlayRig(const PlayRig&) = delete;
    PlayRig& operator=(const PlayRig&) = delete;

    // A short quiet voice.
    static std::string Voice()
    {
        course::Pcm pcm;
        pcm.sampleRate = 8000;
        for (int i = 0; i < 800; ++i) {
            pcm.samples.push_back(static_cast<int16_t>(3000 * std::sin(i * 0.05)));
        }
        return course::EncodeVorbis(pcm, 0.1f, 5);
    }

    // Level packs of `count` levels with 30 phrases each, already downloaded and translated.
    void Course(int count)
    {
        levels = count;
        const std::string voice = Voice();
        ASSERT_FALSE(voice.empty());
        for (int level = 0; level < count; ++level) {
            std::vector<std::string> phrases;
            std::vector<std::string> voices;
            std::string translations;
            for (int i = 0; i < 30; ++i) {
                phrases.push_back(ForeignPhrase(level, i));
                voices.push_back(voice);
                translations += NativePhrase(level, i) + "\r\n";
            }
            const int pack = platform::PackId(level, kLearned);
            auto bytes = course::BuildPackFile(platform::ProductSettings {}, pack, phrases, voices);
            ASSERT_TRUE(bytes);
            ASSERT_TRUE(platform::files::Write(platform::PackFilePath(folders.dataPath, pack), *bytes));
            store->SetInt(storage::LevelPackMarkerKey(pack), 1);
            store->SetString(storage::TranslationKey(pack, kNative), translations);
        }
    }

    // Starts the app, then takes the place of the loading screen: the level summaries of the course.
    void Begin()
    {
        driver.Step(1);
        app->gameLevelsMax[0] = levels;
        app->gameActiveLevels = levels;
        Overview();
    }

    void Overview()
    {
        app->DictionaryLevelsReset();
        for (int i = 0; i < levels; ++i) {
            app->DictionaryLevelOverview(i);
        }
    }

    // Steps until the condition holds; false after `frames` frames.
    bool StepUntil(const std::function<bool()>& done, int frames = 600)
    {
        for (int i = 0; i < frames; ++i) {
            if (done()) {
                return true;
            }
            driver.Step(1);
        }
        return done();
    }

    // A course of `count` levels, the app started on it.
    main& Start(int count)
    {
        Course(count);
        Begin();
        return *app;
    }

    // Marks the phrases of a level from `first` on as excluded and stores the level.
    void ExcludeFrom(int level, int first)
    {
        app->DictionaryLoadLevelState(level, kLearned);
        for (int i = first; i < app->dictState.Count(); ++i) {
            app->dictState[i].state = 1;
        }
        app->DictionarySaveLevel(level);
    }

    // Asks for a lesson of a level in a mode; the next frames load it.
    void Choose(int level, int mode)
    {
        app->gameLevel = level;
        app->gameMode = mode;
        app->state = 130;
    }

    // Chooses a level and mode and waits for the first question to be asked.
    bool Play(int level, int mode)
    {
        Choose(level, mode);
        return StepUntil([this] { return app->state != 130 && app->state != 132; }) && app->state == 135
            && WaitAsked();
    }

    // Until the current question waits for an answer.
    bool WaitAsked()
    {
        return StepUntil([this] {
            return app->state == 140 || app->state == 145 || (app->state == 135 && app->questionState == 2);
        });
    }

    std::string ButtonPath(const std::string& name) const { return "Canvas/Game/Buttons/" + name; }
    platform::Object* Button(const std::string& name) const { return driver.scene().Find(ButtonPath(name)); }
    std::string Label(const std::string& name) const
    {
        platform::Object* button = Button(name);
        platform::Object* text = button ? button->Child("Text") : nullptr;
        return text ? text->GetComponent<platform::Text>()->text() : std::string();
    }
    bool Press(const std::string& name) { return driver.Click(ButtonPath(name)).accepted(); }

    // An answer button whose phrase differs from the asked one.
    int WrongAnswerId() const
    {
        for (int id : app->gameAnswerList) {
            if (app->phrasesDest[static_cast<size_t>(id)]
                    != app->phrasesDest[static_cast<size_t>(app->gameQuestion)]
                && Button("Button_answer_" + std::to_string(id))) {
                return id;
            }
        }
        return -1;
    }

    // Answers the question right (after an optional wrong answer) and waits for the next one.
    bool AnswerRight()
    {
        const int progress = app->gameProgress;
        if (!Press("Button_answer_" + std::to_string(app->gameQuestion))) {
            return false;
        }
        return StepUntil([this, progress] {
            return app->state == 145
                || (app->gameProgress > progress && app->state == 135 && app->questionState == 2);
        });
    }

    platform::NrbfPhraseList StoredLevel(int level) const
    {
        const std::string text
            = store->GetString(storage::ProfileKey(0, storage::LevelRecordsName(kLearned, level)));
        auto list = main::StringToObject(text);
        return list ? *list : platform::NrbfPhraseList {};
    }
};

} // namespace wordvane::testing
