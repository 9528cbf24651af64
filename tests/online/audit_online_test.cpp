#include "online/online_fixture.h"

#include <gtest/gtest.h>

namespace wordvane::online {
namespace {

using testing::OnlineRig;

TEST(AuditLevelOverview, LevelZeroIsOpenWithoutWritingARecordsKey)
{
    OnlineRig rig;
    main& app = rig.app();
    app.GameLoadInit(false);
    ASSERT_TRUE(rig.FramesUntil({100}));
    EXPECT_EQ(app.levelStates[0].state, 1);
    // Only a level opened by its predecessor is stored as open; level 0 is open by its number.
    EXPECT_FALSE(app.SavesHasKey("0_level_0", true));
    EXPECT_FALSE(app.SavesHasKey("0_level_0_iter", true));
    EXPECT_EQ(app.levelStates[1].state, 0);
    EXPECT_FALSE(app.SavesHasKey("0_level_1", true));
}

} // namespace
} // namespace wordvane::online
