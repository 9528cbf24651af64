// The navigation screens drawn by the real renderer, in portrait and landscape, light and dark.
// The pictures go to $WORDVANE_SHOTS_DIR when it is set (for looking at them), else to a
// temporary folder.

#include "core/app_scene.h"
#include "core/controller.h"
#include "platform/headless_driver.h"
#include "platform/resources.h"
#include "platform/settings_store.h"
#include "support/headless_app.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace wordvane::testing {
namespace {

using platform::Object;

// The interface texts of native language `language` as the app's resources hold them; entry 0 names
// the learned language, English (or Spanish for English speakers).
std::vector<std::string> InterfaceTexts(const platform::Resources& resources, int language)
{
    // Position in this list is the text's number: the name goes in first as entry 0, so the first
    // non-blank line of the interface file becomes entry 1.
    std::vector<std::string> texts;
    // Language 0 takes its name list from folder 2, any other language from folder 0. An absent
    // file reads as empty text, which still yields an entry 0 and keeps the later numbers in
    // place.
    std::istringstream names(
        resources.ReadText("Languages/" + std::to_string(language == 0 ? 2 : 0) + "/name").value_or(""));
    std::string line;
    // Reads and discards lines until the wanted one is left in the variable: language 3 needs four
    // reads and ends on the fourth line.
    for (int k = 0; k <= language; ++k) {
        std::getline(names, line);
    }
    // getline only removes the line feed, so a file with Windows line ends would otherwise leave a
    // carriage return in the drawn text.
    std::erase(line, '\r');
    texts.push_back(line);
    std::istringstream lines(
        resources.ReadText("Languages/" + std::to_string(language) + "/interface").value_or(""));
    while (std::getline(lines, line)) {
        std::erase(line, '\r');
        // Blank lines take no number, so the numbering counts filled lines and not lines of the
        // file.
        if (!line.empty()) {
            texts.push_back(line);
        }
    }
    return texts;
}

// The services hold raw pointers into this object, and the setup callback captures its address, so
// a rig must stay where it was built. The driver is declared after the store and resources and is
// therefore destroyed before them.
struct ShotRig {
    std::unique_ptr<platform::SettingsStore> store = platform::SettingsStore::OpenInMemory();
    platform::Resources resources = platform::Resources::Find();
    std::unique_ptr<platform::HeadlessDriver> driver;
    main* controller = nullptr;

    int language = 0;

    ShotRig(int width, int height, int skin, int nativeLanguage = 0)
        : language(nativeLanguage)
    {
        platform::RuntimeOptions options;
        options.width = width;
        options.height = height;
        // A fixed step ties app time to the number of frames and not to the speed of the machine,
        // so the 13 frames before the intro picture stand for 1.3 seconds.
        options.fixedStep = 0.1;
        driver = std::make_unique<platform::HeadlessDriver>(options, [this](platform::Runtime& host) {
            BuildCanvas(host.scene());
            Services services;
            services.store = store.get();
            services.clock = &host.clock();
            services.input = &host.input();
            services.resources = &resources;
            controller = &AddController(host.scene(), services);
        });
        const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
        // Marks the info request as just done, so that it does not come between the intro and the
        // part list.
        store->SetInt("info_time", main::AppTimeOf(static_cast<long long>(now)));
        store->SetInt("0_skin", skin);
        // A profile past its first start: no language menu after the intro.
        store->SetInt("0_src", 2);
        // Replaces the 2 written above: native language 3 ends with 0_src = 3 and 0_dest = 0,
        // while language 0 keeps the 2.
        if (language != 0) {
            store->SetInt("0_src", language);
            store->SetInt("0_dest", 0);
        }
    }
    main& app() { return *controller; }

    // Fills the controller with a made-up course. The four level lists share one index and need
    // the same length. Levels 4 to 9 and 14 onward keep the default state, which the test relies
    // on for its locked rows.
    void Course()
    {
        main& c = app();
        c.phrasesInterface = InterfaceTexts(resources, language);
        c.levelStates.assign(40, main::levelState {});
        c.levelAmount.assign(40, 30);
        c.favLevels.assign(40, {});
        c.favStates.assign(40, {});
        c.levelStates[0] = {1, 1, 100, 2};
        c.levelStates[1] = {0.8f, 0.5f, 65, 1};
        c.levelStates[2] = {0.3f, 0.1f, 20, 1};
        c.levelStates[3] = {0, 0, 0, 1};
        for (int level = 10; level < 14; ++level) {
            c.levelStates[static_cast<size_t>(level)] = {0.6f, 0.2f, 40, 1};
        }
        // The two lists run in parallel: phrase 2 has state {1, 1}, phrase 5 has {0.5, 0} and
        // phrase 9 has {0, 0}.
        c.favLevels[1] = {2, 5, 9};
        c.favStates[1] = {{1, 1}, {0.5f, 0}, {0, 0}};
    }
    // Setting the state only requests a screen; the controller builds it during the following
    // frames and moves on to a resting state, as from 100 to 105. Set gamePart or gameLevel before
    // calling this.
    void Show(int buildState, int frames = 25)
    {
        app().state = buildState;
        driver->Step(frames);
    }
};

std::string ShotsDir(const test::TempDir& fallback)
{
    // A variable that is set but empty counts as unset, and the pictures then go to the temporary
    // folder.
    const char* dir = std::getenv("WORDVANE_SHOTS_DIR");
    if (dir && *dir) {
        std::filesystem::create_directories(dir);
        return dir;
    }
    return fallback.path();
}

// Rounds to the nearest step, so 0.5 becomes 128 and not 127. The style's own alpha is dropped,
// because the pixel is compared as opaque.
test::Rgba ToRgba(platform::Color colour)
{
    return {static_cast<int>(colour.r * 255 + 0.5f), static_cast<int>(colour.g * 255 + 0.5f),
        static_cast<int>(colour.b * 255 + 0.5f), 255};
}

// A point of a row's background that no part of the row covers: just inside its lower-left corner.
platform::Vec2 RowCorner(Object& row)
{
    // Canvas y grows upwards, so bounds.y is the lower edge. The 3 units inwards keep the sample
    // off the blended border.
    const platform::Rect bounds = row.rectTransform().CanvasBounds();
    return {bounds.x + 3, bounds.y + 3};
}

TEST(Screenshots, ListsAndIntroInBothOrientationsAndSkins)
{
    test::TempDir temp;
    const std::string dir = ShotsDir(temp);
    struct Orientation {
        const char* name;
        int width;
        int height;
    };
    // WORDVANE_SHOT_LANGS (e.g. "0,1,2,3,6") draws the screens in each of those native languages.
    std::vector<int> languages {0};
    // The variable replaces the default list: "1,3" draws languages 1 and 3 and leaves out 0.
    if (const char* wanted = std::getenv("WORDVANE_SHOT_LANGS")) {
        languages.clear();
        std::istringstream list(wanted);
        for (std::string item; std::getline(list, item, ',');) {
            languages.push_back(std::stoi(item));
        }
    }
    // Each combination gets a fresh rig, so no state carries over from one skin or orientation to
    // the next.
    for (int language : languages)
    for (const Orientation& o : {Orientation {"portrait", 540, 960}, Orientation {"landscape", 960, 540}}) {
        for (int skin : {0, 1}) {
            const std::string suffix = std::string("-") + o.name + (skin ? "-dark" : "-light")
                + (language ? "-" + std::to_string(language) : std::string()) + ".png";
            ShotRig rig(o.width, o.height, skin, language);
            ASSERT_TRUE(rig.driver->ok()) << rig.driver->error();

            // The intro with the logo fully shown.
            rig.driver->Step(13);
            ASSERT_LE(rig.app().state, 9);
            EXPECT_TRUE(rig.driver->SaveScreenshot(dir + "/intro" + suffix));
            rig.driver->Step(20);
            ASSERT_GE(rig.app().state, 30) << "the intro has ended";
            ASSERT_EQ(rig.app().stateMenu, 0);

            rig.Course();
            rig.Show(100);
            ASSERT_EQ(rig.app().state, 105);
            EXPECT_TRUE(rig.driver->SaveScreenshot(dir + "/parts" + suffix));
            const main::itemStyle parts = rig.app().ItemStyleAt(rig.app().CurrentSkin().partStyle);
            Object* open = rig.app().listButtonsObj->Child("Button_part_0");
            Object* locked = rig.app().listButtonsObj->Child("Button_part_2");
            ASSERT_NE(open, nullptr);
            ASSERT_NE(locked, nullptr);
            EXPECT_TRUE(test::Near(
                test::ReadCanvasPixel(rig.driver->runtime(), RowCorner(*open)), ToRgba(parts.bgColor)))
                << test::Describe(test::ReadCanvasPixel(rig.driver->runtime(), RowCorner(*open)));
            // The canvas origin is its centre, so the bottom edge is -480 in portrait and -270 in
            // landscape. A row corner at -300 can be sampled in the first but lies outside the
            // second picture.
            if (RowCorner(*locked).y > -o.height / 2.0f) {
                EXPECT_TRUE(test::Near(test::ReadCanvasPixel(rig.driver->runtime(), RowCorner(*locked)),
                    ToRgba(parts.inactiveBgColor)));
            }
            // The ring's text segment starts at the top of the ring and runs clockwise.
            const platform::Rect ring = open->Find("Progress/Bar")->rectTransform().CanvasBounds();
            const float thickness = parts.progressBarSize * rig.app().baseUnit;
            // Slightly right of the top and halfway into the band. On a ring 100 wide this is 10
            // right of centre, where the outer edge has dropped by only about 1. A partial fill
            // running the other way would leave the point unpainted.
            const platform::Vec2 topRight {ring.center().x + 0.1f * ring.width, ring.yMax() - thickness / 2};
            EXPECT_TRUE(test::Near(
                test::ReadCanvasPixel(rig.driver->runtime(), topRight), ToRgba(parts.progressBarColor), 40))
                << test::Describe(test::ReadCanvasPixel(rig.driver->runtime(), topRight));

            rig.app().gamePart = 0;
            rig.Show(110);
            ASSERT_EQ(rig.app().state, 115);
            EXPECT_TRUE(rig.driver->SaveScreenshot(dir + "/levels" + suffix));
            Object* lockedLevel = rig.app().listButtonsObj->Child("Button_level_5");
            ASSERT_NE(lockedLevel, nullptr);
            const main::itemStyle levels = rig.app().ItemStyleAt(rig.app().CurrentSkin().levelStyle);
            const platform::Rect bounds = lockedLevel->rectTransform().CanvasBounds();
            if (bounds.y > -o.height / 2.0f) {
                EXPECT_TRUE(test::Near(test::ReadCanvasPixel(rig.driver->runtime(), RowCorner(*lockedLevel)),
                    ToRgba(levels.inactiveBgColor)));
            }

            rig.app().gameLevel = 1;
            rig.Show(120);
            ASSERT_EQ(rig.app().state, 125);
            EXPECT_TRUE(rig.driver->SaveScreenshot(dir + "/modes" + suffix));
            const main::itemStyle modes = rig.app().ItemStyleAt(rig.app().CurrentSkin().modeStyle);
            Object* learn = rig.app().listButtonsObj->Child("Button_mode_1");
            const platform::Rect icon = learn->Find("Icon")->rectTransform().CanvasBounds();
            // Off the icon's image, near the disc's left edge.
            const platform::Vec2 disc {icon.x + 0.1f * icon.width, icon.center().y};
            EXPECT_TRUE(test::Near(
                test::ReadCanvasPixel(rig.driver->runtime(), disc), ToRgba(modes.iconLearnColor), 40))
                << test::Describe(test::ReadCanvasPixel(rig.driver->runtime(), disc));

            // The same build state gives the favourites picture for this level number, where level
            // 1 gave the list of modes.
            rig.app().gameLevel = 991;
            rig.Show(120);
            EXPECT_TRUE(rig.driver->SaveScreenshot(dir + "/favourites" + suffix));
        }
    }
    // Looks for a picture of the last combination drawn: with "0,3" that is
    // parts-landscape-dark-3.png, while language 0 adds no number.
    const int last = languages.back();
    EXPECT_TRUE(std::filesystem::exists(
        dir + "/parts-landscape-dark" + (last ? "-" + std::to_string(last) : std::string()) + ".png"));
}

} // namespace
} // namespace wordvane::testing
