// Escape on a message box takes its way out (cancel, or the OK of a box with one button); the
// phone's back key and a box without a way out wait for the user's choice.

#include "controller_rig.h"

#include <gtest/gtest.h>

namespace wordvane {
namespace {

using testing::ControllerRig;

TEST(EscapeKey, ClosesAMessageBoxOnlyThroughItsWayOut)
{
    constexpr int kOk = 54, kCancel = 51, kDelete = 91, kAdd = 162, kProfile = 93;
    struct Case {
        const char* name;
        int first;
        int second; // 0: one button
        platform::Key key;
        int expectedFirst;
        int expectedSecond;
    };
    const Case cases[] = {
        {"OK alone", kOk, 0, platform::Key::Escape, 1, 0},
        {"a confirmation takes its cancel", kDelete, kCancel, platform::Key::Escape, 0, 1},
        {"OK as the second button", kProfile, kOk, platform::Key::Escape, 0, 1},
        {"two actions and no way out", kAdd, kProfile, platform::Key::Escape, 0, 0},
        {"one button that acts", kDelete, 0, platform::Key::Escape, 0, 0},
        {"the phone's back key waits", kOk, 0, platform::Key::Back, 0, 0},
        {"the phone's back key waits on a confirmation", kDelete, kCancel, platform::Key::Back, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerRig rig;
        rig.Start();
        rig.Settle();
        main& app = rig.app();
        app.state = 115;
        // The rig has no resources; the buttons' own words stand in for the language's.
        app.phrasesInterface.assign(200, "");
        app.phrasesInterface[kOk] = "OK";
        app.phrasesInterface[kCancel] = "Cancel";
        app.phrasesInterface[kDelete] = "Delete";
        app.phrasesInterface[kAdd] = "Add";
        app.phrasesInterface[kProfile] = "Profile";
        int first = 0, second = 0;
        auto close = [&app](int* counter) {
            return [&app, counter] {
                ++*counter;
                app.MessageOff();
            };
        };
        app.Message("Question?", app.InterfaceText(c.first), close(&first),
            c.second ? app.InterfaceText(c.second) : std::string(),
            c.second ? main::Action(close(&second)) : main::Action());
        rig.Settle(3);
        platform::InputEvent event(platform::InputEvent::Kind::KeyDown);
        event.key = c.key;
        rig.input.Queue(event);
        rig.Settle(3);
        EXPECT_EQ(first, c.expectedFirst);
        EXPECT_EQ(second, c.expectedSecond);
        EXPECT_EQ(app.stateMessage, c.expectedFirst + c.expectedSecond > 0 ? 0 : 1);
        EXPECT_EQ(app.state, 115) << "Escape on a box never also goes back";
    }
}

} // namespace
} // namespace wordvane
