/*
 * Drives real lessons through the rig and checks the frames by their geometry and their pixels.
 * Each mix of orientation, skin and mode gets a fresh rig, plays on until a question offers a
 * choice, lets the frame settle, saves it, and then compares the live canvas with the saved file
 * and with the answer buttons' bounds. Only the light background colour is carried from one rig to
 * another, within one orientation. The first mode also forces the results screen open and saves
 * it.
 */
#include "play_rig.h"

#include <cstdlib>
#include <optional>

namespace wordvane::testing {
namespace {

// Allows half a unit of rounding on each side: on a 540 wide screen, which spans -270 to 270, a
// left edge at -270.4 is inside and one at -270.6 is not.
bool Inside(const platform::Rect& inner, const platform::Rect& outer)
{
    return inner.x >= outer.x - 0.5f && inner.y >= outer.y - 0.5f && inner.xMax() <= outer.xMax() + 0.5f
        && inner.yMax() <= outer.yMax() + 0.5f;
}

// Rectangles must intrude on each other by more than half a unit on both axes, so buttons that
// merely share an edge do not count as covering.
bool Overlap(const platform::Rect& a, const platform::Rect& b)
{
    return a.x < b.xMax() - 0.5f && b.x < a.xMax() - 0.5f && a.y < b.yMax() - 0.5f && b.y < a.yMax() - 0.5f;
}

// Adding 0.5 before the cast rounds to the nearest step instead of down: 0.5 becomes 128, not 127.
// Alpha is fixed at 255, whatever the colour holds.
test::Rgba Rgba(platform::Color colour)
{
    return {static_cast<int>(colour.r * 255 + 0.5f), static_cast<int>(colour.g * 255 + 0.5f),
        static_cast<int>(colour.b * 255 + 0.5f), 255};
}

// A question in every mode, both orientations and both skins: the answers lie on the screen without
// covering each other, each is drawn over the skin's background, and the picture written holds what
// was drawn. WORDVANE_PLAY_SHOTS names a folder that keeps the pictures for a person to look at.
TEST(PlayScreenshots, QuestionInEveryModeOrientationAndSkin)
{
    const char* configured = std::getenv("WORDVANE_PLAY_SHOTS");
    const test::TempDir own;
    // An empty variable counts as unset; otherwise the picture paths would start at the root
    // folder.
    const std::string folder = configured && *configured ? configured : own.path();
    std::filesystem::create_directories(folder);
    struct Screen {
        const char* name;
        int width;
        int height;
    };
    for (Screen screen : {Screen {"portrait", 540, 960}, Screen {"landscape", 960, 540}}) {
        // Filled while skin 0 runs and compared while skin 1 runs, so the light skin has to come
        // first in the loop below.
        std::optional<test::Rgba> lightBackground;
        for (int skin = 0; skin < 2; ++skin) {
            for (int mode = 1; mode <= 4; ++mode) {
                const std::string shot = std::string("mode ") + std::to_string(mode) + ", " + screen.name
                    + (skin ? ", dark" : ", light");
                PlayRig rig(screen.width, screen.height);
                // Written before Begin runs the first frame; the background check further down
                // proves that the app took it up.
                rig.store->SetInt(storage::ProfileKey(0, storage::kNameSkin), skin);
                rig.Course(1);
                rig.Begin();
                ASSERT_TRUE(rig.Play(0, mode)) << shot;
                // New phrases come alone; a later question offers a choice.
                for (int guard = 0; mode != 3 && rig.app->gameAnswerList.size() < 3 && guard < 12; ++guard) {
                    // At most 12 right answers are given. If the choice is still too small then,
                    // the count check at the end of the pass fails instead of the loop running on.
                    ASSERT_TRUE(rig.AnswerRight()) << shot;
                }
                // Thirty frames at the rig's 0.05 second step are 1.5 seconds. No frame runs
                // between the picture and the reads after it, so both show the same moment.
                rig.driver.Step(30);
                const std::string path = folder + "/mode" + std::to_string(mode) + "_" + screen.name
                    + (skin ? "_dark" : "_light") + ".png";
                ASSERT_TRUE(rig.driver.SaveScreenshot(path)) << path;

                // The bottom left corner shows the skin's background, and the skins differ there.
                const platform::Vec2 corner {-screen.width / 2.0f + 2, -screen.height / 2.0f + 2};
                // The canvas has its origin in the centre with y upwards, while the picture counts
                // rows from the top: in portrait the corner (-268, -478) is pixel (2, 957) of the
                // file.
                const test::Rgba background = test::ReadCanvasPixel(rig.driver.runtime(), corner);
                EXPECT_TRUE(test::Near(
                    background, Rgba(rig.app->screenSkins[static_cast<size_t>(skin)].gameBackgroundColor)))
                    << shot << ": " << test::Describe(background);
                if (skin == 0) {
                    lightBackground = background;
                } else if (lightBackground) {
                    EXPECT_FALSE(test::Near(background, *lightBackground)) << shot;
                }
                // The picture holds the drawn frame, in image coordinates.
                EXPECT_TRUE(test::Near(test::ReadPngPixel(path, 2, screen.height - 3), background, 2))
                    << path;

                const platform::Rect whole {
                    -screen.width / 2.0f, -screen.height / 2.0f, float(screen.width), float(screen.height)};
                std::vector<platform::Rect> answers;
                for (int id : rig.app->gameAnswerList) {
                    platform::Object* button = rig.Button("Button_answer_" + std::to_string(id));
                    ASSERT_NE(button, nullptr) << shot << ": answer " << id;
                    if (!button->activeInHierarchy()) {
                        // A hidden button takes no room, so it is left out of the layout checks
                        // and of the count of three.
                        continue;
                    }
                    const platform::Rect bounds = button->rectTransform().CanvasBounds();
                    EXPECT_TRUE(Inside(bounds, whole)) << shot << ": answer " << id << " leaves the screen";
                    // Its centre is drawn over the background, not left blank.
                    const test::Rgba centre = test::ReadCanvasPixel(rig.driver.runtime(), bounds.center());
                    EXPECT_FALSE(test::Near(centre, background, 2))
                        << shot << ": answer " << id << " is not drawn";
                    // Comparing with the earlier buttons only still tests every pair once.
                    for (const platform::Rect& other : answers) {
                        EXPECT_FALSE(Overlap(bounds, other))
                            << shot << ": answer " << id << " covers another";
                    }
                    answers.push_back(bounds);
                }
                if (mode != 3) {
                    EXPECT_GE(answers.size(), 3u) << shot << ": a choice is shown";
                }

                // One mode is enough here, giving one results picture per orientation and skin.
                // The old total 40 and the new total 65 must be in place before state 140 opens
                // the screen.
                if (mode == 1) {
                    rig.app->primaryState.total = 40;
                    rig.app->levelStates[0].total = 65;
                    rig.app->resultText = 5;
                    rig.app->resultVoice = 2;
                    rig.app->state = 140;
                    // Eighty frames are four seconds, time for the total to finish counting before
                    // the picture is taken.
                    rig.driver.Step(80);
                    const std::string results
                        = folder + "/results_" + screen.name + (skin ? "_dark" : "_light") + ".png";
                    EXPECT_TRUE(rig.driver.SaveScreenshot(results)) << results;
                    EXPECT_EQ(rig.app->state, 145) << shot << ": the results are shown";
                }
            }
        }
    }
}

} // namespace
} // namespace wordvane::testing
