// Every screen, menu and message, in every interface language, both orientations and every scale
// step, laid out by the real app against a small course on a loopback service: nothing is drawn
// outside the screen, no two texts of the layer on top overlap and no text runs out of its box.
// One app per language walks the screens once (animations off, so everything lands at once); each
// stop is laid out again for every orientation and scale step.

#include "journeys/journey_app.h"

#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace wordvane::journeys {
namespace {

using platform::Object;
using platform::Rect;

// Tolerance in canvas units for screen and list edges, text boxes and overlaps, so that rounding
// and edges that merely touch are not reported as faults.
constexpr float kSlack = 1.5f;

struct Size {
    int width;
    int height;
};
// Portrait comes first because Check uses entry 0 as the orientation it puts back after each stop.
constexpr Size kOrientations[] = {{540, 960}, {960, 540}};
// Check assigns the steps 0 to 5 to gameScale, so a stop is laid out 2 x 6 = 12 times.
constexpr int kScaleSteps = 6;

struct Language {
    int index;
    const char* code;
};
// The code names the language's folder under root_ and is handed to the app. The number of entries
// also enters the count of stops expected at the end of the test.
constexpr Language kLanguages[] = {{0, "en"}, {1, "ru"}, {2, "es"}, {3, "fr"}, {6, "pt"}};

// An object counts as drawn when it has an enabled, non-empty text that is not fully transparent,
// or failing that a visible image. A disabled or empty text does not settle the matter: the
// object's image is still looked at, and one with a fill amount of 0 counts as not drawn.
bool Draws(const Object& object)
{
    if (const auto* text = object.GetComponent<platform::Text>()) {
        if (text->enabled() && !text->text().empty() && text->color().a > 0) {
            return true;
        }
    }
    const auto* image = object.GetComponent<platform::Image>();
    return image && image->color().a > 0 && image->fillAmount() > 0;
}

// Each of the four edges may pass the outer one by kSlack, so a rectangle 1 unit over the edge
// still counts as inside and one 2 units over does not.
bool Inside(const Rect& inner, const Rect& outer)
{
    return inner.x >= outer.x - kSlack && inner.y >= outer.y - kSlack && inner.xMax() <= outer.xMax() + kSlack
        && inner.yMax() <= outer.yMax() + kSlack;
}

std::string Describe(const Rect& r)
{
    std::ostringstream out;
    out << "(" << r.x << ", " << r.y << ", " << r.width << " x " << r.height << ")";
    return out.str();
}

// The faults of the picture now on the screen, one per line.
std::string LayoutFaults(platform::Scene& scene, Size screen)
{
    std::ostringstream faults;
    // Canvas coordinates start at the centre of the screen: 540 x 960 gives x from -270 to 270 and
    // y from -480 to 480.
    const Rect canvas {-screen.width / 2.0f, -screen.height / 2.0f, static_cast<float>(screen.width),
        static_cast<float>(screen.height)};
    // The texts drawn on each layer (the screen, the top menu, the message box), for overlaps.
    struct Drawn {
        std::string path;
        std::string text;
        Rect bounds;
    };
    // Keyed by the layer's root object; the screen itself has no such root here and goes under
    // null.
    std::map<const Object*, std::vector<Drawn>> texts;
    // A stacked menu's panel covers the whole screen, opaque; the layers below it are laid out
    // again when it closes, so only the top layer is what the user sees.
    const Object* menuRoot = scene.Find("Canvas/Menu");
    const Object* topMenu = nullptr;
    if (menuRoot) {
        for (const auto& layer : menuRoot->children()) {
            if (layer->activeSelf() && !layer->beingDestroyed()) {
                // No break here: the last active child wins, which is the menu stacked on top. A
                // menu already being destroyed may still be among the children and must not be
                // taken for the top one.
                topMenu = layer.get();
            }
        }
    }
    const Object* messageRoot = scene.Find("Canvas/Message");
    // Climbs from the object to the root and returns the message box or the top menu when it meets
    // one of them, or null for an object of the screen.
    auto layerOf = [&](const Object& object) -> const Object* {
        for (const Object* up = &object; up; up = up->parent()) {
            if (up == messageRoot || (up->parent() == menuRoot && up == topMenu)) {
                return up;
            }
        }
        return nullptr;
    };
    // True for objects inside a menu other than the top one. The screen below a menu is not
    // covered in this sense, so its objects still have to stay inside the canvas; only their
    // overlaps are left out further down.
    auto covered = [&](const Object& object) {
        for (const Object* up = &object; up; up = up->parent()) {
            if (up->parent() == menuRoot && up != topMenu) {
                return true;
            }
        }
        return false;
    };
    // A single pass in draw order checks the edges and text boxes of each visible object and
    // gathers the texts, which can be compared with each other only once all of them are known.
    // The clip is null for objects outside a scrolled list.
    scene.VisitDrawOrder([&](Object& object, const Rect* clip) {
        if (!Draws(object) || covered(object)) {
            return;
        }
        const Rect bounds = object.rectTransform().CanvasBounds();
        // Something collapsed to half a unit or less in either direction shows nothing that could
        // be misplaced.
        if (bounds.width <= 0.5f || bounds.height <= 0.5f) {
            return;
        }
        const std::string path = JourneyApp::PathOf(object);
        if (clip) {
            // A row of a scrolled list may be cut at the viewport's top or bottom; it must still lie
            // within the viewport across, and the viewport within the screen.
            const bool seen = bounds.yMax() > clip->y && bounds.y < clip->yMax();
            if (seen && (bounds.x < clip->x - kSlack || bounds.xMax() > clip->xMax() + kSlack)) {
                faults << path << " " << Describe(bounds) << " leaves its list " << Describe(*clip) << "\n";
            }
            // Tested per visible row, so a list that leaves the screen is reported once for each
            // row seen in it.
            if (seen && !Inside(*clip, canvas)) {
                faults << path << "'s list " << Describe(*clip) << " leaves the screen\n";
            }
        } else if (!Inside(bounds, canvas)) {
            faults << path << " " << Describe(bounds) << " leaves the screen\n";
        }
        if (const auto* text = object.GetComponent<platform::Text>(); text && !text->text().empty()) {
            // The text is measured against its own unscaled box rather than the canvas bounds,
            // because the preferred sizes are in the text's own units too.
            const Rect box = object.rectTransform().rect();
            const float height = text->preferredHeight();
            // A wrapping text breaks its lines instead of running out sideways, so only its height
            // can fail. With 200 units of box width, an unwrapped text needing 201 passes and one
            // needing 202 is a fault.
            const bool tooWide = !text->wrap() && text->preferredWidth() > box.width + kSlack;
            if (tooWide || height > box.height + kSlack) {
                faults << path << " clips \"" << text->text() << "\": needs " << text->preferredWidth()
                       << " x " << height << " in " << box.width << " x " << box.height << "\n";
            }
        }
        if (const auto* text = object.GetComponent<platform::Text>(); text && !text->text().empty()) {
            // Rows scrolled out of the viewport are left out, since their bounds may lie behind
            // texts above or below the list without being visible there.
            const bool seen = !clip || (bounds.yMax() > clip->y && bounds.y < clip->yMax());
            if (seen) {
                texts[layerOf(object)].push_back({path, text->text(), bounds});
            }
        }
    });
    // A layer over another hides what lies below it: only texts of the topmost layer shown count.
    const Object* top = nullptr;
    for (const auto& [layer, drawn] : texts) {
        // The map is ordered by address, so the choice must not depend on the order of the loop:
        // the message box replaces whatever was chosen and is not replaced itself, a menu replaces
        // the screen, and the screen's null key leaves top as it is.
        if (layer == messageRoot || (layer && top != messageRoot)) {
            top = layer;
        }
    }
    const auto found = texts.find(top);
    if (found != texts.end()) {
        const std::vector<Drawn>& drawn = found->second;
        for (size_t i = 0; i < drawn.size(); ++i) {
            // Starting at i + 1 compares each pair once and no text with itself.
            for (size_t j = i + 1; j < drawn.size(); ++j) {
                const Rect& a = drawn[i].bounds;
                const Rect& b = drawn[j].bounds;
                // Width and height of the shared area, negative when the two lie apart. Texts
                // spanning 0 to 100 and 99 to 200 share 1 unit across, which the slack forgives;
                // both directions must exceed it to make an overlap.
                const float across = std::min(a.xMax(), b.xMax()) - std::max(a.x, b.x);
                const float down = std::min(a.yMax(), b.yMax()) - std::max(a.y, b.y);
                if (across > kSlack && down > kSlack) {
                    faults << drawn[i].path << " \"" << drawn[i].text << "\" " << Describe(a) << " overlaps "
                           << drawn[j].path << " \"" << drawn[j].text << "\" " << Describe(b) << "\n";
                }
            }
        }
    }
    return faults.str();
}

// The service is started once for the suite, while the app and its folder belong to a single test.
// Walk launches the app in one language and leads it from screen to screen, calling Check at each
// stop; Check runs LayoutFaults over the twelve layouts and puts the first orientation and the old
// scale back, so that the walk can go on from there.
class Layout : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        SharedCourse& course = SharedCourse::Get();
        ASSERT_TRUE(course.ok) << course.error;
        // The service writes its accounts beside the course, and the course may be shared.
        serviceFolder_ = MakeTempFolder("wordvane-layout-service");
        ASSERT_FALSE(serviceFolder_.empty());
        fs::copy(course.folder, serviceFolder_, fs::copy_options::recursive);
        service::ServiceOptions options;
        options.dataFolder = serviceFolder_.string();
        service_ = std::make_unique<service::Service>(options);
        std::string error;
        ASSERT_TRUE(service_->Start(&error)) << error;
    }
    static void TearDownTestSuite()
    {
        // The service goes before its folder, which holds the data it works on. A folder that
        // cannot be removed is left behind without failing the run.
        service_.reset();
        std::error_code ignored;
        fs::remove_all(serviceFolder_, ignored);
    }

    void SetUp() override
    {
        // Launch asks the service for its address, so a test cannot go on without one.
        ASSERT_NE(service_, nullptr);
        root_ = MakeTempFolder("wordvane-layout");
        ASSERT_FALSE(root_.empty());
    }
    void TearDown() override
    {
        app_.reset();
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    void Launch(const Language& language)
    {
        // The previous language's app is ended before the next one is made, and each language has
        // its own data and cache folders, so each walk meets a first start.
        app_.reset();
        const fs::path folder = root_ / language.code;
        fs::create_directories(folder / "data");
        {
            auto store = platform::SettingsStore::Open((folder / "data" / "settings.db").string());
            ASSERT_NE(store, nullptr);
            // Everything lands at once, so that each stop can be checked without waiting for slides.
            store->SetInt(storage::ProfileKey(0, storage::kNameAnim), 0);
        }
        app_ = std::make_unique<JourneyApp>((folder / "data").string(), (folder / "cache").string(),
            service_->BaseUrl(), language.code);
        ASSERT_TRUE(app_->ok()) << app_->error();
        app_->app().gameLevelsMax.at(kLearned) = kCourseLevels;
        app_->app().gameLevelsMax.at(kLearnedSpanish) = kCourseLevels;
        app_->app().gamePartSizeArray = {1, 2, 3};
        language_ = language.code;
    }

    // Lays the shown picture out again at every orientation and scale step and records its faults.
    void Check(const std::string& stop)
    {
        main& app = app_->app();
        // Kept because the loop below overwrites the app's scale.
        const int scale = app.gameScale;
        for (const Size& size : kOrientations) {
            app_->driver().Resize(size.width, size.height);
            app_->Step(1);
            for (int step = 0; step < kScaleSteps; ++step) {
                app.gameScale = step;
                // A new scale takes effect through ScreenInit followed by a forced ScreenUpdate;
                // the same pair is needed again after the loop to bring the restored scale to the
                // screen.
                app.ScreenInit();
                app.ScreenUpdate(true);
                const std::string faults = LayoutFaults(app_->driver().scene(), size);
                if (!faults.empty()) {
                    // A non-fatal failure, so one bad layout does not hide the remaining ones.
                    ADD_FAILURE() << language_ << " " << stop << " at " << size.width << "x" << size.height
                                  << ", scale step " << step << ":\n"
                                  << faults;
                }
            }
        }
        app.gameScale = scale;
        app_->driver().Resize(kOrientations[0].width, kOrientations[0].height);
        app_->Step(1);
        app.ScreenInit();
        app.ScreenUpdate(true);
        // Counts visits, not successes; the test compares the sum with the number of stops the
        // walk should make.
        ++stops_;
    }

    // Each message the app can show, laid out over the screen now shown.
    void CheckMessages()
    {
        main& app = app_->app();
        // Button labels are given as phrase numbers; a missing second button becomes an empty
        // label. The actions are empty because no button is pressed: MessageOff closes the box,
        // and the step after it lets the screen settle before the next message.
        auto show = [&](const std::string& name, const std::string& text, int button, int button2 = -1) {
            app.Message(text, app.InterfaceText(button), [] {}, button2 < 0 ? "" : app.InterfaceText(button2),
                [] {});
            app_->Step(1);
            Check("message " + name);
            app.MessageOff();
            app_->Step(1);
        };
        show("hint 0", app.InterfaceText(62), 54);
        show("hint 1", app.InterfaceText(137), 54);
        show("hint 2", app.InterfaceText(57), 8, 54);
        show("hint 3", app.InterfaceText(172), 54);
        show("locked part", app.InterfaceText(85), 54);
        show("test without phrases", app.InterfaceText(86), 54);
        show("no phrases left", app.InterfaceText(69), 70, 54);
        show("no favourites left", app.InterfaceText(69), 54);
        show("profile name taken", app.InterfaceText(166), 54);
        show("delete profile", app.InterfaceText(91) + "?", 91, 51);
        show("clear favourites", app.InterfaceText(171), 170, 51);
        show("break lesson", app.InterfaceText(48) + " " + app.InterfaceText(52), 42, 51);
        show("replay lesson", app.InterfaceText(49) + " " + app.InterfaceText(52), 41, 51);
        show("restore phrases", app.InterfaceText(71) + " " + app.InterfaceText(52), 70, 51);
        show("network error", app.NetworkErrorText(-11), 54);
        // These bring their own text and button labels from the app, so they go to Message
        // directly instead of through show.
        for (int code : {-1, -2, -10, -11, -12, -13}) {
            const main::SyncErrorMessage message = app.GameSyncErrorMessage(code);
            app.Message(message.text, message.button, [] {}, message.button2, [] {});
            app_->Step(1);
            Check("sync message " + std::to_string(code));
            app.MessageOff();
            app_->Step(1);
        }
    }

    void OpenMenu(int id)
    {
        // Opens the menu on top of whatever menu is already open, and the two steps let it be
        // built before it is measured.
        app_->app().MenuOpen(id, 0);
        app_->Step(2);
        Check("menu " + std::to_string(id));
    }

    void CloseMenus()
    {
        // InterfaceSwitch follows the removal so that the screen under the menus is put up again
        // before the walk presses its buttons.
        app_->app().MenuRemove();
        app_->app().InterfaceSwitch();
        app_->Step(2);
    }

    // The order matters, as each stop starts from the state the one before left. Helpers such as
    // Press return an empty string on success and otherwise a text that the assertion prints. A
    // failed assertion leaves only this method, so the caller has to look for it.
    void Walk(const Language& language)
    {
        Launch(language);
        JourneyApp& a = *app_;
        main& app = a.app();
        ASSERT_TRUE(a.StepUntil([&] { return app.state == 35; }, 3000)) << "state " << app.state;
        a.Step(5);
        Check("first-start language menu");
        ASSERT_EQ(a.FirstStart(kLanguageMenuRows), "");
        Check("part list");
        CheckMessages();

        OpenMenu(100);
        for (int id : {110, 111, 112, 120, 130, 140, 160}) {
            // The information page is opened only when the source language has index 1, which
            // gives that walk one stop more.
            if (id == 160 && app.gameLangSrc != 1) {
                continue;
            }
            OpenMenu(id);
            // Back closes only the submenu, so the next one again opens over menu 100.
            a.driver().PressBack();
            a.Step(2);
        }
        CloseMenus();

        ASSERT_EQ(a.Press(kListContent + "Button_part_0", 2), "");
        ASSERT_TRUE(a.WaitState(115));
        // A hint left open would be the top layer, and the overlaps of the list below it would go
        // unchecked.
        a.DismissHints();
        Check("level list");
        ASSERT_EQ(a.Press(kListContent + "Button_level_0", 2), "");
        ASSERT_TRUE(a.WaitState(125));
        a.DismissHints();
        Check("mode list");
        for (int mode : {1, 2, 3, 4}) {
            ASSERT_EQ(a.Press(kListContent + "Button_mode_" + std::to_string(mode), 2), "");
            ASSERT_TRUE(a.WaitAsked()) << "mode " << mode << ", state " << app.state;
            Check("lesson in mode " + std::to_string(mode));
            // Mode 1 is played to the end to reach the results and also shows the menu over a
            // lesson; the other modes are broken off once their first question has been measured.
            if (mode == 1) {
                OpenMenu(100);
                CloseMenus();
                ASSERT_EQ(a.AnswerAll(), "");
                Check("results");
                ASSERT_EQ(a.Press("Canvas/Result/Continue", 2), "");
            } else {
                app.GameBreakOk();
            }
            ASSERT_TRUE(a.StepUntil([&] { return app.state == 125 || app.state == 115; }, 600));
            // The way back may end at the level list instead of the mode list. The level is then
            // opened again, because the next round presses a button of the mode list.
            if (app.state == 115) {
                ASSERT_EQ(a.Press(kListContent + "Button_level_0", 2), "");
                ASSERT_TRUE(a.WaitState(125));
            }
        }
        app.GamePartInit(false);
        ASSERT_TRUE(a.WaitState(105));
        ASSERT_EQ(a.Press(kListContent + "Button_ad", 2), "");
        ASSERT_TRUE(a.WaitAsked()) << "state " << app.state;
        Check("placement test");
        ASSERT_EQ(a.AnswerAll(), "");
        Check("placement test results");
    }

    static std::unique_ptr<service::Service> service_;
    static fs::path serviceFolder_;
    fs::path root_;
    std::unique_ptr<JourneyApp> app_;
    std::string language_;
    // Runs on over all languages, since a single test walks them all.
    int stops_ = 0;
};

std::unique_ptr<service::Service> Layout::service_;
fs::path Layout::serviceFolder_;

TEST_F(Layout, EveryScreenMenuAndMessageFitsInEveryLanguageOrientationAndScale)
{
    for (const Language& language : kLanguages) {
        Walk(language);
        // Without this check a walk that stopped half way would be followed by the next language,
        // and the stop count would add a second, misleading failure.
        if (HasFatalFailure()) {
            return;
        }
    }
    // Every stop of the walk was reached, in every language (the information page only in Russian).
    EXPECT_EQ(stops_, 5 * 40 + 1);
}

} // namespace
} // namespace wordvane::journeys
