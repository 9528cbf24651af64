#include "play_rig.h"

#include <cstdlib>

namespace wordvane::testing {
namespace {

// Pictures of a question in every mode, both orientations and both skins, for a person to look
// at. Only written when WORDVANE_PLAY_SHOTS names a folder.
TEST(PlayScreenshots, QuestionInEveryModeOrientationAndSkin)
{
    const char* folder = std::getenv("WORDVANE_PLAY_SHOTS");
    if (!folder || !*folder) {
        GTEST_SKIP() << "set WORDVANE_PLAY_SHOTS to a folder to write the pictures";
    }
    std::filesystem::create_directories(folder);
    struct Screen {
        const char* name;
        int width;
        int height;
    };
    for (Screen screen : {Screen {"portrait", 540, 960}, Screen {"landscape", 960, 540}}) {
        for (int skin = 0; skin < 2; ++skin) {
            for (int mode = 1; mode <= 4; ++mode) {
                PlayRig rig(screen.width, screen.height);
                rig.store->SetInt(storage::ProfileKey(0, storage::kNameSkin), skin);
                rig.Course(1);
                rig.Begin();
                ASSERT_TRUE(rig.Play(0, mode)) << "mode " << mode;
                // New phrases come alone; a later question offers a choice.
                for (int guard = 0; mode != 3 && rig.app->gameAnswerList.size() < 3 && guard < 12; ++guard) {
                    ASSERT_TRUE(rig.AnswerRight());
                }
                rig.driver.Step(30);
                const std::string path = std::string(folder) + "/mode" + std::to_string(mode) + "_"
                    + screen.name + (skin ? "_dark" : "_light") + ".png";
                EXPECT_TRUE(rig.driver.SaveScreenshot(path)) << path;
                if (mode == 1) {
                    rig.app->primaryState.total = 40;
                    rig.app->levelStates[0].total = 65;
                    rig.app->resultText = 5;
                    rig.app->resultVoice = 2;
                    rig.app->state = 140;
                    rig.driver.Step(80);
                    EXPECT_TRUE(rig.driver.SaveScreenshot(std::string(folder) + "/results_" + screen.name
                        + (skin ? "_dark" : "_light") + ".png"));
                }
            }
        }
    }
}

} // namespace
} // namespace wordvane::testing
