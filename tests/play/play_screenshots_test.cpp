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
                rig.driver.Step(30);
                const std::string path = std::string(folder) + "/mode" + std::to_string(mode) + "_" + screen.name
                    + (skin ? "_dark" : "_light") + ".png";
                EXPECT_TRUE(rig.driver.SaveScreenshot(path)) << path;
            }
        }
    }
}

} // namespace
} // namespace wordvane::testing
