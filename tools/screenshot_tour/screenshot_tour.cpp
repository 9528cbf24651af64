// Walks the headless app through every screen, menu and message against a small course on a
// loopback service, and saves a picture of each in portrait and landscape, light and dark, and in
// sets at the largest scale step and in Russian.
//   wordvane-screenshot-tour DIR

#include "account_store.h"
#include "journeys/journey_app.h"
#include "platform/crypto.h"
#include "platform/pack_format.h"
#include "service.h"

#include <cstdio>
#include <fstream>
#include <set>
#include <tuple>

namespace wordvane::journeys {
namespace {

// Run stores the MD5 of this one password both in the service's account and in the app's profile,
// and the two must agree for the profile's sync to be let in.
constexpr const char* kPassword = "tour password";
// Rows and menus slide in one after another; two seconds see the last of them in place.
constexpr int kSettleFrames = 122;

// The name does three jobs: it is the picture subfolder under the output, part of the account's
// login and the work folder of the app's data. Names must therefore differ between variants and be
// valid in a path.
struct Variant {
    const char* name;
    int width;
    int height;
    int skin;
    const char* language = "fr";
    // An index, not a percentage. Each step is 10 %, so 3 is 100 % and 5 is 120 %.
    int scale = 3; // 100 %
};

// Drives one app after another against a single service that is shared by the variants. The order
// is StartService, one Run per variant, then StopService. Within a run the methods hand over
// through the app's own numbers: `state` for the screen, `stateMenu` for the open menu and
// `stateMessage` for the message, with 0 meaning none for the last two. A picture that fails is
// counted in `missing_` and the walk goes on where it can.
class Tour {
public:
    Tour(fs::path out, fs::path serviceFolder)
        : out_(std::move(out))
        , serviceFolder_(std::move(serviceFolder))
    {
    }

    bool StartService()
    {
        // The folder is the one TourMain built the course into, so the build must come before the
        // first start.
        service::ServiceOptions options;
        options.dataFolder = serviceFolder_.string();
        options.port = port_;
        service_ = std::make_unique<service::Service>(options);
        std::string error;
        if (!service_->Start(&error)) {
            std::fprintf(stderr, "screenshot tour: the service does not start: %s\n", error.c_str());
            return false;
        }
        // The first start asks for port 0 and keeps the port the service reports. Walk stops and
        // restarts the service while the app is running, and the app was given its address only
        // once, so a restart has to come back on the same port.
        port_ = service_->Port();
        return true;
    }
    void StopService() { service_.reset(); }

    // Every picture of one variant; the number of pictures that could not be taken.
    int Run(const Variant& variant, const fs::path& data)
    {
        // Only the address is kept, so the variant has to outlive the run; TourMain's array is
        // static.
        variant_ = &variant;
        missing_ = 0;
        shotIndex_ = 0;
        // Forgotten for each variant, otherwise the passing screens would be pictured in the first
        // variant only.
        seenTransient_.clear();
        fs::create_directories(out_ / variant.name);
        const std::string login = std::string("tour-") + variant.name + "@example.org";
        {
            // Both databases are opened in this inner block so that they are closed again before
            // the app opens its settings.
            std::string error;
            auto accounts = service::AccountStore::Open((serviceFolder_ / "accounts.db").string(), &error);
            if (accounts) {
                accounts->AddAccount(login, platform::Md5Hex(kPassword));
            }
            fs::create_directories(data / "data");
            auto store = platform::SettingsStore::Open((data / "data" / "settings.db").string());
            if (!store) {
                // A run that cannot begin counts as one missing picture, which is enough to make
                // the whole tour fail.
                return 1;
            }
            // Written ahead of the app's start, under profile 0, so that the first frame already
            // has the right skin and scale.
            store->SetInt(storage::ProfileKey(0, storage::kNameSkin), variant.skin);
            store->SetInt(storage::ProfileKey(0, storage::kNameScale), variant.scale);
            store->SetString(storage::ProfileKey(0, storage::kNameLogin), login);
            store->SetString(storage::ProfileKey(0, storage::kNamePass), platform::Md5Hex(kPassword));
        }
        app_ = std::make_unique<JourneyApp>((data / "data").string(), (data / "cache").string(),
            service_->BaseUrl(), variant.language, variant.width, variant.height);
        if (!app_->ok()) {
            std::fprintf(stderr, "screenshot tour: %s\n", app_->error().c_str());
            return 1;
        }
        // Limits both courses to the number of levels that TourMain had built, so the app does not
        // list levels the service has no content for. `at` throws if the entry does not exist.
        app_->app().gameLevelsMax.at(kLearned) = kCourseLevels;
        app_->app().gameLevelsMax.at(kLearnedSpanish) = kCourseLevels;
        // One level per part, so that the part list also shows locked parts and the test row.
        app_->app().gamePartSizeArray = {1, 2, 3};
        Walk();
        // The app goes before the next run creates its own; from here on a() must not be called.
        app_.reset();
        return missing_;
    }

private:
    // Valid only between the creation of the app in Run and its reset at the end of that run.
    JourneyApp& a() { return *app_; }

    void Shot(const std::string& name)
    {
        // Counted before saving, so a picture that fails leaves a gap and the later ones keep
        // their numbers. The third picture of a run, named part_list, becomes 03_part_list.png,
        // and the twelfth gets 12_ without a zero.
        ++shotIndex_;
        std::string prefix = (shotIndex_ < 10 ? "0" : "") + std::to_string(shotIndex_) + "_";
        fs::path file = out_ / variant_->name / (prefix + name + ".png");
        if (!a().driver().SaveScreenshot(file.string())) {
            Missing(name, "the picture could not be saved");
            return;
        }
        std::printf("%s\n", file.c_str());
    }

    void Missing(const std::string& name, const std::string& why)
    {
        ++missing_;
        // Complaints go to stderr, while Shot prints the paths of saved pictures to stdout, so the
        // output can be used as a plain list of files.
        std::fprintf(stderr, "screenshot tour (%s): no %s: %s\n", variant_->name, name.c_str(), why.c_str());
    }

    // Steps until `done`, taking one picture of each passing screen of interest on the way.
    bool Until(const std::function<bool()>& done, int frames = 6000)
    {
        // The lesson's loading screen is pictured once its indicator is built and laid out.
        auto loadingShown = [this] {
            // The buttons object and the indicator may not exist yet when the state is entered,
            // and a width of 0 means the indicator has not been laid out. Until all of that holds,
            // the picture is put off to a later check.
            platform::Object* buttons = a().app().gameButtonsObj;
            platform::Object* indicator = buttons ? buttons->Child("Button_load") : nullptr;
            return indicator && indicator->activeInHierarchy() && indicator->rectTransform().size().x > 0;
        };
        // Each entry is a state number, the picture's name and a test that says whether the screen
        // is ready to be pictured.
        const std::vector<std::tuple<int, const char*, std::function<bool()>>> transient = {
            {55, "loading", [] { return true; }}, {65, "sync_panel", [] { return true; }},
            {132, "lesson_loading", loadingShown}, {45, "lesson_download", [] { return true; }}};
        // The pictures are taken inside the wait condition, before `done` is asked, so a passing
        // screen is caught even when its state also ends the wait. The result is false if `done`
        // does not hold within `frames`.
        return a().StepUntil(
            [&] {
                for (const auto& [state, name, shown] : transient) {
                    // One picture per state and run. A state that is never passed is not counted
                    // as missing, since whether it comes up depends on the path taken.
                    if (a().app().state == state && !seenTransient_.count(state) && shown()) {
                        seenTransient_.insert(state);
                        Shot(name);
                    }
                }
                return done();
            },
            frames);
    }

    // Uses the default limit of 6000 frames, about 100 seconds at the rate of kSettleFrames.
    // Callers that ignore the result go on from whatever screen they are on.
    bool State(int state) { return Until([this, state] { return a().app().state == state; }); }

    // Pictures the message shown (if any) and closes it with the button that reads `label`
    // (its last button when empty).
    void ShootMessage(const std::string& name, const std::string& label = {})
    {
        // No message is not a failure here, so callers may ask for a hint that might not come up.
        if (a().app().stateMessage == 0) {
            return;
        }
        a().Step(40);
        Shot(name);
        if (label.empty()) {
            a().DismissHints(1);
        } else if (std::string fault = a().PressMessageButton(label); !fault.empty()) {
            // The missing button is counted, but the message still has to go, as it would stand
            // over every later picture.
            Missing(name + " button", fault);
            a().DismissHints(1);
        }
        a().Step(30);
    }

    void Press(const std::string& what, const std::string& path)
    {
        // Settling first gives a late hint the time to appear, so that it is pictured and closed
        // before the button is pressed. Nothing is waited for after the press: the caller has to
        // wait for the state it expects.
        a().Step(kSettleFrames);
        ShootMessage("hint_before_" + what);
        if (std::string fault = a().Press(path); !fault.empty()) {
            Missing(what, fault);
        }
    }

    void Back(int state)
    {
        // A single press, so `state` must be one step away. The wait also asks for closed menus,
        // because the state number can already match while a menu is still open over the list.
        a().driver().PressBack();
        Until([this, state] { return a().app().state == state && a().app().stateMenu == 0; }, 600);
    }

    // Starts and ends on the part list, state 105. Every submenu is closed back to menu 100 before
    // the next is opened, because OpenFrom looks for its row in that menu.
    void Menus()
    {
        platform::Object* head = a().Find("Canvas/List/Head");
        std::vector<platform::Object*> icons = head ? JourneyApp::Buttons(*head) : std::vector<platform::Object*>();
        if (icons.empty()) {
            Missing("side_menu", "the part list's head has no menu button");
            return;
        }
        Press("side_menu", JourneyApp::PathOf(*icons.front()));
        if (!Until([this] { return a().app().stateMenu == 100; }, 120)) {
            Missing("side_menu", "it did not open");
            return;
        }
        a().Step(kSettleFrames);
        Shot("menu_100_side");
        // Pairs of the interface text on the row and the number of the menu it opens: the row that
        // reads text 43 opens menu 110.
        std::vector<std::pair<int, int>> submenus = {{43, 110}, {44, 120}, {8, 130}, {45, 140}};
        // The information page is offered to Russian speakers only.
        if (a().app().gameLangSrc == 1) {
            submenus.push_back({81, 160});
        }
        for (const auto& [text, id] : submenus) {
            if (!OpenFrom(100, text, id)) {
                continue;
            }
            Shot("menu_" + std::to_string(id));
            if (id == 110) {
                // The edit-profile and new-profile menus open from the profiles menu's rows.
                for (const auto& [rowText, profileMenu] : {std::pair {90, 112}, std::pair {92, 111}}) {
                    if (OpenFrom(110, rowText, profileMenu)) {
                        Shot("menu_" + std::to_string(profileMenu));
                        CloseTo(110);
                    }
                }
            }
            // Only for variants that start at 100 %: the walk goes from step 3 up to 5 and back to
            // 3. The 120 % variants already start at step 5.
            if (id == 130 && variant_->scale == 3) {
                ScaleSteps();
            }
            CloseTo(100);
        }
        Back(105);
    }

    // Presses the row of the open menu `from` that reads text `text` and waits for menu `id`.
    bool OpenFrom(int from, int text, int id)
    {
        const std::string name = "menu_" + std::to_string(id);
        platform::Object* menu = a().Find("Canvas/Menu/Menu_" + std::to_string(from));
        // The row is found by its text in the app's current language, so the same numbers work in
        // every variant and the position of the row does not matter.
        platform::Object* row = menu ? JourneyApp::ButtonLabelled(*menu, a().app().InterfaceText(text)) : nullptr;
        // PressObject returns the reason of a failure, so an empty string means the press went
        // through.
        if (!row || !a().PressObject(*row).empty()) {
            Missing(name, "no row opens it");
            return false;
        }
        if (!Until([this, id] { return a().app().stateMenu == id; }, 120)) {
            Missing(name, "it did not open");
            return false;
        }
        a().Step(kSettleFrames);
        return true;
    }

    void CloseTo(int id)
    {
        a().driver().PressBack();
        Until([this, id] { return a().app().stateMenu == id; }, 120);
        a().Step(30);
    }

    // The settings menu at the two larger scale steps, pressed up with the scale selector's right
    // arrow like a user would, then back down to 100 %.
    void ScaleSteps()
    {
        const std::string selector = "Canvas/Menu/Menu_130/Area/ItemsArea/Viewport/Content/Item_3/";
        // The percentages only name the pictures; each round presses the right arrow once.
        for (const char* percent : {"110", "120"}) {
            if (std::string fault = a().Press(selector + "Right"); !fault.empty()) {
                Missing(std::string("menu_130_scale_") + percent, fault);
                return;
            }
            a().Step(kSettleFrames);
            Shot(std::string("menu_130_scale_") + percent);
        }
        // Two presses to the left undo the two to the right, so the later pictures have the
        // variant's own scale again.
        for (int step = 0; step < 2; ++step) {
            a().Press(selector + "Left");
        }
        a().Step(30);
    }

    // The sync messages that offer two buttons: a profile without an account, and a password the
    // service refuses. Each is closed with its cancel button and the profile's account restored.
    void SyncMessages()
    {
        platform::SettingsStore& store = a().store();
        const std::string loginKey = a().ProfileKey(storage::kNameLogin);
        const std::string passKey = a().ProfileKey(storage::kNamePass);
        // The good login and password are read before either case changes them.
        const std::string login = store.GetString(loginKey);
        const std::string pass = store.GetString(passKey);
        const std::vector<std::pair<std::string, std::function<void()>>> cases = {
            {"message_sync_no_account", [&] { store.SetString(loginKey, ""); }},
            {"message_sync_denied", [&] { store.SetString(passKey, platform::Md5Hex("not the password")); }},
        };
        for (const auto& [name, breakAccount] : cases) {
            breakAccount();
            platform::Object* head = a().Find("Canvas/List/Head");
            std::vector<platform::Object*> icons
                = head ? JourneyApp::Buttons(*head) : std::vector<platform::Object*>();
            // The conditions run in order: no icon means no press, and a failed press means no
            // wait for the menu.
            if (icons.empty() || !a().Press(JourneyApp::PathOf(*icons.front())).empty()
                || !Until([this] { return a().app().stateMenu == 100; }, 120)) {
                Missing(name, "the side menu did not open");
            } else {
                a().Step(kSettleFrames);
                platform::Object* menu = a().Find("Canvas/Menu/Menu_100");
                platform::Object* row
                    = menu ? JourneyApp::ButtonLabelled(*menu, a().app().InterfaceText(158)) : nullptr;
                if (!row || !a().PressObject(*row).empty()) {
                    Missing(name, "no row starts a sync");
                } else if (!Until([this] { return a().app().stateMessage != 0; }, 1200)) {
                    Missing(name, "no message came up");
                } else {
                    ShootMessage(name, a().app().InterfaceText(51));
                }
            }
            // Restored after failures too, so that the second case differs from a working account
            // in its password alone, and the lessons that follow have the account back.
            store.SetString(loginKey, login);
            store.SetString(passKey, pass);
            Until([this] { return a().app().state == 105 && a().app().stateMenu == 0; }, 1200);
            // The side menu may still be open once the message is gone, and then it has to be
            // closed by hand.
            if (a().app().stateMenu != 0) {
                Back(105);
            }
        }
    }

    // --- Keyboard focus ---

    // The focus ring on the part list, the side menu and a value row of the settings, reached by
    // keys alone; a pointer touch hides the ring again for the rest of the tour.
    void FocusShots()
    {
        // Moving the focus needs only two frames before the picture; keys that open or close a
        // menu are given kSettleFrames.
        auto key = [this](platform::Key pressed, int settle) {
            a().driver().PressKey(pressed);
            a().Step(settle);
        };
        key(platform::Key::Down, 2);
        Shot("focus_part_list");
        // Home has to bring the focus to the menu button in the head, since the Enter that follows
        // is expected to open menu 100.
        key(platform::Key::Home, 2);
        key(platform::Key::Enter, kSettleFrames);
        if (a().app().stateMenu != 100) {
            Missing("focus_menu_100", "Enter on the menu button did not open the menu");
            return;
        }
        key(platform::Key::Down, 2);
        Shot("focus_menu_100");
        key(platform::Key::Down, 2);
        key(platform::Key::Enter, kSettleFrames);
        // If Enter opened a submenu, it takes one Escape of its own, and the one below closes the
        // side menu. If menu 100 is still up, only the last Escape is sent.
        if (a().app().stateMenu != 100) {
            key(platform::Key::Down, 2);
            Shot("focus_menu_" + std::to_string(a().app().stateMenu) + "_row");
            key(platform::Key::Escape, kSettleFrames);
        }
        key(platform::Key::Escape, kSettleFrames);
        // A wheel move of zero distance counts as the pointer's touch without scrolling the list.
        a().driver().Wheel({0, 0}, 0);
        a().Step(2);
    }

    void LessonShots(int mode, const std::string& name)
    {
        // Needs the mode list to be showing. On success the lesson is left running on an asked
        // question, and the caller has to leave it.
        Press("mode_" + std::to_string(mode), kListContent + "Button_mode_" + std::to_string(mode));
        // State 135 is the running lesson and 133 the one where it failed to start; waiting for
        // both avoids sitting out the whole limit after a failure.
        Until([this] { return a().app().state == 135 || a().app().state == 133; });
        if (a().app().state != 135) {
            Missing(name, "the lesson did not start (state " + std::to_string(a().app().state) + ")");
            ShootMessage(name + "_failure", a().app().InterfaceText(54));
            return;
        }
        // Six frames are few enough to catch the first question still on its way in.
        a().Step(6);
        Shot(name + "_sliding_in");
        // A one-time hint may come up over the first question; it is pictured by its number.
        const int seen = a().app().gameHelp;
        a().StepUntil(
            [this] {
                return a().app().stateMessage != 0 || a().app().state != 135 || a().app().questionState == 2;
            },
            1200);
        if (a().app().stateMessage != 0) {
            // `gameHelp` holds one bit per hint, and this keeps the bits set since the lesson
            // began. With 5 before and 13 now, 13 & ~5 is 8, so the loop stops at bit 3 and the
            // picture is hint_3. With no new bit the message is named after the lesson instead.
            const int fresh = a().app().gameHelp & ~seen;
            int hint = 0;
            while (hint < 31 && !(fresh >> hint & 1)) {
                ++hint;
            }
            ShootMessage(fresh ? "hint_" + std::to_string(hint) : "message_" + name);
        }
        // Closing a hint can leave the question still coming in, so the lesson's own picture waits
        // until it is asked.
        a().WaitAsked();
        a().Step(20);
        Shot(name);
    }

    // The main menu as a lesson shows it, opened from the play header's menu icon.
    void LessonMenu()
    {
        if (std::string fault = a().Press("Canvas/Game/Head/ButtonTitleIcon"); !fault.empty()) {
            Missing("menu_100_lesson", fault);
            return;
        }
        if (!Until([this] { return a().app().stateMenu == 100; }, 120)) {
            Missing("menu_100_lesson", "it did not open");
            return;
        }
        a().Step(kSettleFrames);
        Shot("menu_100_lesson");
        // The menu is closed again because Walk goes on with the same lesson.
        a().driver().PressBack();
        Until([this] { return a().app().stateMenu == 0; }, 120);
        a().Step(30);
    }

    // Excludes every phrase of the first level from its question menu, lesson after lesson, until
    // the level has none left to ask and says so.
    void NoPhrasesLeft()
    {
        const std::string name = "message_no_phrases_left";
        // Each round looks at the screen the app is on and does one thing to get further: part,
        // level, mode, question, results. A press that did not take effect is simply tried again
        // in the next round, and 200 rounds keep the loop from running forever.
        for (int round = 0; round < 200; ++round) {
            const int state = a().app().state;
            // Tested before the other messages, because the general case below would dismiss the
            // very message that is wanted.
            if (state == 133 && a().app().stateMessage != 0) {
                ShootMessage(name, a().app().InterfaceText(54));
                return;
            }
            if (a().app().stateMessage != 0) {
                a().DismissHints(1);
            } else if (state == 135 && a().app().questionState == 2) {
                // This drag opens the question menu, which counts as a message; its button with
                // text 67 excludes the phrase.
                a().driver().Drag({60, 200}, {60, -150}, 8);
                a().StepUntil([this] { return a().app().stateMessage != 0; }, 60);
                if (!a().PressMessageButton(a().app().InterfaceText(67)).empty()) {
                    a().DismissHints(1);
                }
                a().WaitAsked();
            } else if (state == 145) {
                a().Press("Canvas/Result/Continue");
            } else if (state == 125) {
                a().Press(kListContent + "Button_mode_1");
            } else if (state == 115) {
                a().Press(kListContent + "Button_level_0");
            } else if (state == 105) {
                a().Press(kListContent + "Button_part_0");
            }
            a().Step(10);
        }
        Missing(name, "the level still has phrases (state " + std::to_string(a().app().state) + ")");
    }

    void BreakLesson(bool shoot)
    {
        // Back does not leave a lesson at once but brings up a question, and the button with text
        // 42 confirms it. Only the first lesson has it pictured.
        a().driver().PressBack();
        a().StepUntil([this] { return a().app().stateMessage != 0; }, 60);
        if (shoot) {
            ShootMessage("message_break_lesson", a().app().InterfaceText(42));
        } else {
            a().PressMessageButton(a().app().InterfaceText(42));
        }
        Until([this] { return a().app().state == 125 || a().app().state == 105; }, 600);
    }

    // The order matters, as each part leaves the app on the screen where the next one begins. The
    // two early returns give up the rest of the variant, and then only one picture is counted as
    // missing for all of it.
    void Walk()
    {
        // The logo is pictured once the black layer over it has faded out.
        a().StepUntil(
            [this] {
                platform::Object* intro = a().app().interfaceIntroObj;
                platform::Object* top = intro ? intro->Child("TopLayer") : nullptr;
                const auto* image = top ? top->GetComponent<platform::Image>() : nullptr;
                return a().app().state >= 10 || (image && image->color().a < 0.01f);
            },
            600);
        Shot("intro");
        if (!State(35)) {
            Missing("menu_120_first_start", "the language menu did not open");
            return;
        }
        a().Step(kSettleFrames);
        Shot("menu_120_first_start");
        platform::Object* rows = a().Find(kLanguageMenuRows);
        if (!rows || rows->childCount() == 0) {
            Missing("part_list", "the language menu has no rows");
            return;
        }
        // Picks the last language in the menu. The check above keeps back() from being called on
        // an empty list.
        a().PressObject(*rows->children().back());
        Until([this] { return a().app().state == 105 || a().app().state == 69; });
        // State 69 stops at a message before the part list; the button with text 162 lets the app
        // go on.
        if (a().app().state == 69) {
            ShootMessage("message_sync_add", a().app().InterfaceText(162));
            Until([this] { return a().app().state == 105; });
        }
        a().Step(kSettleFrames);
        // The hint is closed first so that the list below is pictured uncovered.
        ShootMessage("hint_part_list");
        Shot("part_list");
        FocusShots();
        Menus();
        SyncMessages();

        Press("part_0", kListContent + "Button_part_0");
        State(115);
        a().Step(kSettleFrames);
        ShootMessage("hint_level_list");
        Shot("level_list");
        Press("level_0", kListContent + "Button_level_0");
        State(125);
        a().Step(kSettleFrames);
        ShootMessage("hint_mode_list");
        Shot("mode_list");

        LessonShots(1, "lesson_learn");
        // The menu, the question menu and the question on leaving are pictured in this first
        // lesson only.
        if (a().app().state == 135) {
            LessonMenu();
            a().driver().Drag({60, 200}, {60, -150}, 8);
            a().StepUntil([this] { return a().app().stateMessage != 0; }, 60);
            ShootMessage("message_question_menu", a().app().InterfaceText(54));
            BreakLesson(true);
        }
        const std::vector<std::pair<int, std::string>> modes = {
            {2, "lesson_listening"}, {3, "lesson_writing"}, {4, "lesson_reading"}};
        for (const auto& [mode, name] : modes) {
            LessonShots(mode, name);
            if (a().app().state == 135) {
                BreakLesson(false);
            }
        }
        // The earlier lessons were broken off, so one is now answered to the end to reach the
        // results.
        Press("mode_1", kListContent + "Button_mode_1");
        if (std::string fault = a().AnswerAll(); !fault.empty()) {
            Missing("results", fault);
        } else {
            a().Step(90);
            Shot("results");
            a().Press("Canvas/Result/Continue");
        }
        Until([this] { return a().app().state == 125; }, 600);

        // A damaged pack, then the service gone while the pack is fetched again.
        const std::string pack = platform::PackFilePath(a().folders().dataPath, platform::PackId(0, a().app().gameLangDest));
        // The stream is a temporary, so the file is written and closed at the end of this
        // statement, before the lesson below reads the pack.
        std::ofstream(pack, std::ios::binary | std::ios::trunc) << "damaged";
        Press("mode_1", kListContent + "Button_mode_1");
        Until([this] { return a().app().state == 133 || a().app().state == 135; });
        ShootMessage("message_damaged_pack", a().app().InterfaceText(54));
        Until([this] { return a().app().state == 125 || a().app().state == 105; }, 600);
        StopService();
        if (a().app().state == 125) {
            Press("mode_1", kListContent + "Button_mode_1");
            Until([this] { return a().app().state == 133 || a().app().state == 135; });
            ShootMessage("message_download_failed", a().app().InterfaceText(54));
        }
        // Started again before going on, because the placement test and the next variants need the
        // service.
        StartService();
        Until([this] { return a().app().state == 125 || a().app().state == 105; }, 600);
        if (a().app().state == 125) {
            // One screen at a time: 125 to 115, then 115 to 105.
            Back(115);
            Back(105);
        }
        Until([this] { return a().app().state == 105; }, 600);

        Press("placement_test", kListContent + "Button_ad");
        Until([this] { return a().app().state == 135 || a().app().state == 133; });
        if (a().app().state == 135 && a().WaitAsked()) {
            a().Step(20);
            Shot("lesson_placement_test");
            if (a().AnswerAll().empty()) {
                a().Step(90);
                Shot("results_placement_test");
            }
        } else {
            Missing("lesson_placement_test", "the test did not start");
        }
        if (a().app().state == 145) {
            a().Press("Canvas/Result/Continue");
        }
        Until([this] { return a().app().state == 105; }, 600);
        // Has to come last, since it excludes the first level's phrases and a lesson there would
        // have nothing left to ask.
        NoPhrasesLeft();
    }

    fs::path out_;
    fs::path serviceFolder_;
    // 0 until the first start, then the same for the whole tour.
    int port_ = 0;
    std::unique_ptr<service::Service> service_;
    std::unique_ptr<JourneyApp> app_;
    const Variant* variant_ = nullptr;
    int missing_ = 0;
    int shotIndex_ = 0;
    std::set<int> seenTransient_;
};

// Returns 2 for wrong arguments, 1 when the setup fails or a picture is missing, and 0 when every
// variant reported none missing.
int TourMain(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const fs::path out = argv[1];
    const fs::path work = MakeTempFolder("wordvane-screenshot-tour");
    if (work.empty()) {
        return 1;
    }
    course::CourseBuildOptions options;
    options.dataDir = (work / "service").string();
    options.levels = kCourseLevels;
    options.spanishLevels = kCourseLevels;
    options.jobs = 2;
    course::CourseBuildResult built = course::BuildCourse(options);
    int status = 0;
    // Does not return here, so that the temporary folder is still removed at the end.
    if (!built.ok) {
        std::fprintf(stderr, "screenshot tour: the course could not be built: %s\n", built.error.c_str());
        status = 1;
    }
    static const Variant variants[] = {
        {"portrait-light", 540, 960, 0},
        {"portrait-dark", 540, 960, 1},
        {"landscape-light", 960, 540, 0},
        {"landscape-dark", 960, 540, 1},
        // The largest scale step (120 %), and the interface in Russian (the longest texts, and the
        // information page).
        {"portrait-light-120", 540, 960, 0, "fr", 5},
        {"landscape-dark-120", 960, 540, 1, "fr", 5},
        {"portrait-light-ru", 540, 960, 0, "ru"},
        {"landscape-dark-ru", 960, 540, 1, "ru"},
        // An English device: the Spanish course, in English.
        {"portrait-light-en", 540, 960, 0, "en"},
        {"landscape-dark-en", 960, 540, 1, "en"},
        {"portrait-dark-en-120", 540, 960, 1, "en", 5},
    };
    Tour tour(out, work / "service");
    if (status == 0 && tour.StartService()) {
        int missing = 0;
        for (const Variant& variant : variants) {
            // The same seed before each run makes draws from the shared generator start alike, so
            // the variants' pictures can be compared.
            platform::Random::Shared().Seed(1);
            // A data folder of its own makes each variant a first start, which the language menu
            // in Walk depends on.
            missing += tour.Run(variant, work / variant.name);
        }
        std::fprintf(stderr, "screenshot tour: %d pictures missing\n", missing);
        status = missing == 0 ? 0 : 1;
    } else {
        status = 1;
    }
    // The service works out of the folder that is deleted next, so it is stopped first.
    tour.StopService();
    std::error_code ignored;
    // With an error code the removal does not throw, and a folder that stays behind does not
    // change the exit status.
    fs::remove_all(work, ignored);
    return status;
}

} // namespace
} // namespace wordvane::journeys

int main(int argc, char** argv)
{
    return wordvane::journeys::TourMain(argc, argv);
}
