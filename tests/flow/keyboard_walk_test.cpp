// The app used with the keyboard alone: every screen, menu and message box reached and answered by
// keys, with the states and stored keys a pointer walk leaves.

#include "flow_rig.h"
#include "platform/focus.h"
#include "platform/text_utils.h"

#include <algorithm>

namespace wordvane::testing {
namespace {

using platform::Key;

const std::string kRows = "Canvas/List/ButtonsArea/Viewport/Content/";

std::string Focus(FlowApp& app)
{
    platform::Object* focused = app.driver->runtime().input().focus().focused();
    return focused ? focused->Path() : std::string();
}

// The length check comes first since the unsigned subtraction would wrap for a text shorter than
// the ending. A full path is accepted too, which FocusOn's callers use.
bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Text for failure messages. A message streamed into a check is built only when the check fails,
// so the layout refresh does not touch a passing run.
std::string ControlList(FlowApp& app)
{
    app.scene().RefreshLayout();
    std::string out;
    for (platform::Object* control : platform::FocusManager::Controls(app.scene())) {
        out += "  " + control->Path() + "\n";
    }
    return out;
}

// The hands of the keyboard user. It refers to the app without owning it, and one instance serves
// all four lessons so that the two check flags hold across them.
struct KeyWalk {
    FlowApp& app;
    // Cleared at the first question it applies to, so the R, digit and F checks run once in the
    // whole walk and not at every question.
    bool checkQuestionKeys = true;
    bool checkWritingMenuKey = true;
    int replays = 0;

    void Press(Key key, bool shift = false, int settle = 3)
    {
        app.driver->PressKey(key, shift);
        app.Settle(settle);
    }
    // Moves the focus with `key` until it rests on a control whose path ends with `end`.
    bool FocusOn(const std::string& end, Key key = Key::Down, int presses = 40)
    {
        // Looks before each press, so a focus already in place costs no key. The check after the
        // loop covers where the last press led.
        for (int i = 0; i < presses; ++i) {
            if (EndsWith(Focus(app), end)) {
                return true;
            }
            Press(key);
        }
        return EndsWith(Focus(app), end);
    }
    // Answers hint boxes the way a keyboard user does: Escape takes their way out.
    void CloseMessages()
    {
        // Presses nothing when no box is open, as Escape would then leave the screen. A box still
        // standing after five rounds is left for the caller's checks to find.
        for (int i = 0; i < 5 && app.app->stateMessage != 0; ++i) {
            app.Settle(20);
            Press(Key::Escape, false, 20);
        }
    }
    // A lesson to its results with keys alone: digits for the right answer, typed letters in the
    // writing mode, Enter for the next button.
    bool PlayToResults(std::string* why)
    {
        // The limit runs on the app's own clock, so a lesson that gets stuck ends with a reason
        // and not in an endless loop.
        const double stop = app.app->gameTime + 300;
        while (app.app->gameTime < stop) {
            if (app.app->state == 145) {
                return true;
            }
            // The box lies over the question. After closing it the round starts again, because the
            // state and the controls may have changed.
            if (app.app->stateMessage != 0) {
                CloseMessages();
                continue;
            }
            main& c = *app.app;
            app.scene().RefreshLayout();
            std::vector<platform::Object*> controls = platform::FocusManager::Controls(app.scene());
            // Asks the controls the keyboard can reach, not the whole scene, so a button that
            // exists but is out of reach does not count as shown.
            auto shown = [&](const std::string& name) {
                return std::any_of(
                    controls.begin(), controls.end(), [&](platform::Object* o) { return o->name() == name; });
            };
            if (c.state == 135 && c.questionState == 2 && checkQuestionKeys) {
                // R replays the question as tapping it does; F opens its menu, Escape closes it.
                checkQuestionKeys = false;
                platform::Object* question = app.driver->Find("Canvas/Game/Buttons/Button_question");
                EXPECT_NE(question, nullptr);
                replays = 0;
                if (question) {
                    // An extra listener beside the button's own: it only counts, and R has to
                    // arrive as exactly one press.
                    question->GetComponent<platform::Button>()->AddListener([this] { ++replays; });
                }
                app.driver->Type("r");
                EXPECT_EQ(replays, 1) << "R taps the question";
                // While the keyboard is in use each answer shows its digit, in display order.
                int digit = 0;
                // Only answers with a label advance the count, so the labels must read 1, 2, 3 in
                // the order in which the controls are listed. PlayToResults uses the same order to
                // choose its digit.
                for (platform::Object* control : platform::FocusManager::Controls(app.scene())) {
                    if (control->name().rfind("Button_answer_", 0) != 0) {
                        continue;
                    }
                    platform::Object* label = control->Child("KeyLabel");
                    EXPECT_NE(label, nullptr) << control->Path();
                    if (!label) {
                        continue;
                    }
                    EXPECT_TRUE(label->activeInHierarchy());
                    EXPECT_EQ(label->GetComponent<platform::Text>()->text(), std::to_string(++digit));
                }
                // Catches a question with no labelled answers, for which the loop would have
                // checked nothing.
                EXPECT_GT(digit, 0);
                app.Shot("keyboard_answer_digits");
                EXPECT_EQ(c.state, 135);
                EXPECT_EQ(c.stateMessage, 0);
                app.driver->Type("F");
                EXPECT_EQ(c.stateMessage, 1);
                // The exclude button tells the question's own menu from any other message box.
                EXPECT_NE(app.ButtonWithText("Canvas/Message", "Excluir"), nullptr);
                Press(Key::Escape, false, 20);
                EXPECT_EQ(c.stateMessage, 0);
                EXPECT_EQ(c.state, 135) << "one Escape closes the question menu only";
                // The controls were gathered before the menu opened and closed, so the answer is
                // left to a new round.
                continue;
            }
            if (c.state == 135 && c.questionState == 2) {
                // Kept from before the answer, so that the wait further down can tell that
                // something came of it.
                const int progress = c.gameProgress;
                const int question = c.gameQuestion;
                if (c.gameMode == 3 && checkWritingMenuKey) {
                    // R and F are letters here; Ctrl+F still opens the question menu.
                    checkWritingMenuKey = false;
                    Press(Key::QuestionMenu, false, 5);
                    EXPECT_EQ(c.stateMessage, 1) << "Ctrl+F in the writing mode";
                    Press(Key::Escape, false, 20);
                    EXPECT_EQ(c.stateMessage, 0);
                    EXPECT_EQ(c.state, 135);
                    continue;
                }
                if (c.gameMode == 3) {
                    const std::string answer = c.phrasesDest.at(static_cast<size_t>(question));
                    for (const std::string& letter : platform::text::Characters(answer)) {
                        // Spaces are not typed. The other conditions stop the typing once the app
                        // has moved on, so that leftover letters do not fall into the next
                        // question.
                        if (letter != " " && c.gameQuestion == question && c.state == 135) {
                            app.driver->Type(letter);
                            app.Settle(2);
                        }
                    }
                } else {
                    std::vector<std::string> answers;
                    for (platform::Object* control : controls) {
                        if (control->name().rfind("Button_answer_", 0) == 0) {
                            answers.push_back(control->name());
                        }
                    }
                    // The right answer is the button numbered like the question itself. Its place
                    // among the shown answers, not that number, decides the digit.
                    auto right = std::find(
                        answers.begin(), answers.end(), "Button_answer_" + std::to_string(question));
                    // The digits reach nine answers only. If the right one is not shown or stands
                    // further back, Enter goes on where a next button is offered; otherwise a
                    // single step passes and the round is repeated.
                    if (right == answers.end() || right - answers.begin() >= 9) {
                        if (shown("Button_next")) {
                            Press(Key::Enter, false, 2);
                            continue;
                        }
                        app.Step(1);
                        continue;
                    }
                    // With answers 4, 7 and 2 shown and question 2 asked, the right one has offset
                    // 2 and the digit typed is 3.
                    app.driver->Type(std::to_string(right - answers.begin() + 1));
                }

                // A new state, more progress or another question stage each count as a reaction.
                // Without one the lesson is given up here, with the phrase and the buttons in the
                // message, and the same answer is not typed again.
                if (!app.StepUntil(
                        [&] { return c.state != 135 || c.gameProgress != progress || c.questionState != 2; },
                        300)) {
                    *why = "no progress after answering \"" + c.phrasesDest.at(static_cast<size_t>(question))
                        + "\" stage " + std::to_string(c.gameAnswerStage) + "\n"
                        + app.Dump("Canvas/Game/Buttons");
                    return false;
                }
                continue;
            }
            // Reached between questions, while the answers come in or a result is shown: time has
            // to pass before there is anything to press.
            app.Step(1);
        }
        *why = "state " + std::to_string(app.app->state) + "\n" + ControlList(app);
        return false;
    }
};

TEST(FlowKeyboard, EveryScreenMenuAndMessageWithKeysAlone)
{
    FlowService service;
    FlowApp app(service.base);
    KeyWalk keys {app};
    ASSERT_TRUE(app.UntilState(35)) << app.app->state;
    app.Settle();

    // No focus until a navigation key; then the first start's way on.
    EXPECT_EQ(Focus(app), "");
    keys.Press(Key::Down);
    // The first key only places the focus and does not move on from it; Enter then takes the row
    // it landed on.
    EXPECT_TRUE(EndsWith(Focus(app), "Menu_120/Area/ItemsArea/Viewport/Content/Item_5")) << Focus(app);
    keys.Press(Key::Enter);
    ASSERT_TRUE(app.UntilState(105, 3000)) << app.app->state;
    app.Settle();
    EXPECT_EQ(Focus(app), kRows + "Button_part_0") << ControlList(app);

    keys.Press(Key::Enter);
    ASSERT_TRUE(app.UntilState(115)) << app.app->state;
    app.Settle();
    keys.CloseMessages();
    EXPECT_EQ(Focus(app), kRows + "Button_level_0");
    keys.Press(Key::Enter);
    ASSERT_TRUE(app.UntilState(125)) << app.app->state;
    app.Settle();
    keys.CloseMessages();

    // The starting value for the comparison after each lesson. It is renewed every time, so each
    // of the four modes has to raise the level by itself.
    int previousTotal = app.app->levelStates.at(0).total;
    for (int mode : {1, 2, 3, 4}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        // The focus after returning from a result is not assumed. Tab is pressed until the mode's
        // row comes up, within FocusOn's limit.
        ASSERT_TRUE(keys.FocusOn("Button_mode_" + std::to_string(mode), Key::Tab)) << ControlList(app);
        keys.Press(Key::Enter);
        std::string why;
        ASSERT_TRUE(keys.PlayToResults(&why)) << why;
        app.Settle();
        EXPECT_GT(app.app->levelStates.at(0).total, previousTotal) << "right answers raise the level";
        previousTotal = app.app->levelStates.at(0).total;
        EXPECT_EQ(Focus(app), "Canvas/Result/Continue");
        keys.Press(Key::Enter);
        ASSERT_TRUE(app.UntilState(125)) << app.app->state;
        app.Settle();
        keys.CloseMessages();
    }
    // Stored keys begin with the profile's number: this walk has run as profile 0 so far, and the
    // one created below writes under 1.
    EXPECT_EQ(app.store->GetInt("0_iter", 0), app.app->gameIter);

    // Back to the part list, then its menu.
    keys.Press(Key::Escape);
    // Each Escape goes back one screen, from 125 to 115 and then to 105.
    ASSERT_TRUE(app.UntilState(115));
    app.Settle();
    keys.Press(Key::Escape);
    ASSERT_TRUE(app.UntilState(105));
    app.Settle();
    keys.Press(Key::Home);
    EXPECT_EQ(Focus(app), "Canvas/List/Head/ButtonTitleIcon");
    keys.Press(Key::Enter, false, 45);
    ASSERT_EQ(app.app->stateMenu, 100);
    EXPECT_NE(Focus(app).find("Menu_100/Area/ItemsArea"), std::string::npos) << Focus(app);

    // Settings: skin and scale stepped with Left and Right.
    platform::Object* settings = app.ButtonWithText("Canvas/Menu/Menu_100", "Ajustes");
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(keys.FocusOn(settings->Path())) << ControlList(app);
    keys.Press(Key::Enter, false, 45);
    ASSERT_EQ(app.app->stateMenu, 130);
    const int skin = app.app->gameSkin;
    const int scale = app.app->gameScale;
    EXPECT_TRUE(EndsWith(Focus(app), "Item_1/Title")) << Focus(app) << "\n" << ControlList(app);
    // Steps in the direction that has room: skin 0 goes right, any higher one goes left. The test
    // then needs to know neither the starting skin nor how many there are.
    keys.Press(skin == 0 ? Key::Right : Key::Left, false, 20);
    EXPECT_NE(app.app->gameSkin, skin);
    // The default of -1 tells a key that was not written from a stored 0, which is a valid skin.
    EXPECT_EQ(app.store->GetInt("0_skin", -1), app.app->gameSkin);
    EXPECT_TRUE(EndsWith(Focus(app), "Item_1/Title")) << "the rebuilt row keeps the focus: " << Focus(app);
    keys.Press(Key::Down);
    // One press goes from Item_1 to Item_3, as the item between them is no stop for the focus.
    EXPECT_TRUE(EndsWith(Focus(app), "Item_3/Title")) << Focus(app);
    // The same choice as for the skin: left from any scale above 0, right from 0 itself.
    keys.Press(scale > 0 ? Key::Left : Key::Right, false, 20);
    EXPECT_NE(app.app->gameScale, scale);
    EXPECT_EQ(app.store->GetInt("0_scale", -1), app.app->gameScale);

    // Escape closes one menu at a time.
    keys.Press(Key::Escape, false, 45);
    EXPECT_EQ(app.app->stateMenu, 100);
    platform::Object* profiles = app.ButtonWithText("Canvas/Menu/Menu_100", "Perfiles");
    ASSERT_NE(profiles, nullptr);
    ASSERT_TRUE(keys.FocusOn(profiles->Path(), Key::Up)) << "back on the settings row, Profiles lies above\n"
                                                         << ControlList(app);
    keys.Press(Key::Enter, false, 45);
    ASSERT_EQ(app.app->stateMenu, 110);

    // A new profile: name, Tab past the login to the password, Enter saves.
    platform::Object* add = app.ButtonWithText("Canvas/Menu/Menu_110", "Nuevo perfil");
    ASSERT_NE(add, nullptr) << app.Dump("Canvas/Menu");
    ASSERT_TRUE(keys.FocusOn(add->Path())) << ControlList(app);
    keys.Press(Key::Enter, false, 45);
    ASSERT_EQ(app.app->stateMenu, 111);
    const std::string form = "Canvas/Menu/Menu_111/Area/ItemsArea/Viewport/Content/";
    // The form opens with the focus on its first field, so the name can be typed without a key
    // before it.
    EXPECT_EQ(Focus(app), form + "Item_0");
    app.driver->Type("Ana");
    keys.Press(Key::Tab);
    EXPECT_EQ(Focus(app), form + "Item_1");
    keys.Press(Key::Tab);
    EXPECT_EQ(Focus(app), form + "Item_2");
    app.driver->Type("clave123");
    keys.Press(Key::Tab, true);
    EXPECT_EQ(Focus(app), form + "Item_1") << "Shift+Tab goes back";
    // Returns to the password field, since Enter is expected to save from there.
    keys.Press(Key::Tab);
    keys.Press(Key::Enter);
    // Saving starts the app again for the new profile, which shows as the first start's state 35.
    ASSERT_TRUE(app.UntilState(35, 600)) << app.app->state;
    app.Settle();
    // The first profile stays in the list and the new one is added with the next number.
    EXPECT_EQ(app.store->GetString("uids"), "0,1");
    EXPECT_EQ(app.store->GetString("1_name"), "Ana");
    // Only the presence of a stored password is checked, not its form.
    EXPECT_FALSE(app.store->GetString("1_pass").empty());
    EXPECT_EQ(app.app->gameUser, 1);

    // The new profile's first start, and back to the part list.
    keys.Press(Key::Down);
    // The new profile goes through the same first start as at the beginning: Down places the
    // focus, Enter leads on to the part list.
    keys.Press(Key::Enter);
    ASSERT_TRUE(app.UntilState(105, 3000)) << app.app->state;
}

} // namespace
} // namespace wordvane::testing
