// Quiet confirmations: what the user did shows where they look next, without a box to close.

#include "flow_rig.h"

namespace wordvane::testing {
namespace {

using platform::Key;

const std::string kRows = "Canvas/List/ButtonsArea/Viewport/Content/";

// Searches depth first for a visible Text whose whole content equals the wanted one; a longer text
// that merely contains it does not match.
bool ShowsText(const platform::Object& object, const std::string& wanted)
{
    // An inactive or dying object ends the search of its whole branch, so leftovers of a closed
    // menu cannot count as shown.
    if (!object.activeInHierarchy() || object.beingDestroyed()) {
        return false;
    }
    if (const auto* text = object.GetComponent<platform::Text>(); text && text->text() == wanted) {
        return true;
    }
    for (const auto& child : object.children()) {
        if (ShowsText(*child, wanted)) {
            return true;
        }
    }
    return false;
}

} // namespace

TEST(QuietConfirmations, TheQuestionMenuTellsThatThePhraseIsAlreadyAFavourite)
{
    FlowService service;
    FlowApp app(service.base);
    ASSERT_TRUE(app.UntilState(35));
    app.Settle();
    app.driver->PressKey(Key::Down);
    app.driver->PressKey(Key::Enter);
    ASSERT_TRUE(app.UntilState(105, 3000));
    // Each press leads one list deeper: part 0 to state 115, level 0 to 125, mode 1 to the lesson
    // at 135. Messages are dismissed before the press and during the wait, since they can come up
    // at either time.
    for (const auto& [row, next] : {std::pair {"Button_part_0", 115}, std::pair {"Button_level_0", 125},
             std::pair {"Button_mode_1", 135}}) {
        app.Settle();
        app.EscapeMessages();
        ASSERT_TRUE(app.Click(kRows + row)) << row;
        ASSERT_TRUE(app.StepUntil(
            [&] {
                app.EscapeMessages();
                return app.app->state == next;
            },
            3000))
            << row;
    }
    // Reaching 135 is not enough. A question must be up and no message open, or the check after
    // the menu key could take another message for the question menu.
    ASSERT_TRUE(app.StepUntil(
        [&] {
            app.EscapeMessages();
            return app.app->questionState >= 1 && app.app->stateMessage == 0;
        },
        600));
    const std::string add = app.app->InterfaceText(174);
    const std::string already = app.app->InterfaceText(194);
    app.driver->PressKey(Key::QuestionMenu);
    app.Settle(30);
    ASSERT_NE(app.app->stateMessage, 0) << "no question menu";
    platform::Object* box = app.scene().Find("Canvas/Message");
    ASSERT_NE(box, nullptr);
    // Checked before adding, so that finding the text later can only be the result of the press on
    // the add button.
    EXPECT_FALSE(ShowsText(*box, already));
    ASSERT_TRUE(app.ClickText("Canvas/Message", add));
    app.Settle(30);
    // The quiet part: adding closes the menu and opens no box of its own.
    ASSERT_EQ(app.app->stateMessage, 0);

    app.driver->PressKey(Key::QuestionMenu);
    app.Settle(30);
    ASSERT_NE(app.app->stateMessage, 0);
    // The box is the object found at the first opening, so this relies on Canvas/Message staying
    // the same object between openings.
    EXPECT_TRUE(ShowsText(*box, already)) << "the menu does not tell it is a favourite";
    EXPECT_EQ(app.ButtonWithText("Canvas/Message", add), nullptr) << "it offers to add it again";
}

TEST(QuietConfirmations, TheProfileFormTellsThatTheLoginIsKept)
{
    FlowService service;
    FlowApp app(service.base);
    ASSERT_NO_FATAL_FAILURE(app.KeysToPartList());
    const std::string kept = app.app->InterfaceText(195);
    app.app->MenuOpen(112, 1);
    app.Settle();
    platform::Object* form = app.scene().Find("Canvas/Menu/Menu_112");
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(ShowsText(*form, kept)) << "no login yet";
    // The form is opened again after the save and looked up afresh, so neither its old texts nor a
    // pointer to the earlier form is used.
    app.app->UserSaveFields(false, "Ana", "ana@wordvane.example", "secret");
    app.Settle();
    app.app->MenuOpen(112, 1);
    app.Settle();
    form = app.scene().Find("Canvas/Menu/Menu_112");
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(ShowsText(*form, kept));
}

} // namespace wordvane::testing
