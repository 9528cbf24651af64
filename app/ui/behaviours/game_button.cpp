/*
 * Colours an answer button for its outcome, then ends the answer once a deadline on the
 * controller's game clock has passed. Action paints the button, stores the code and the deadline
 * and sets state to 1. Update waits for that deadline, moves state on, and then resets the button,
 * runs the callback, or removes the button and reports the code. Image, label and controller are
 * looked up again by Action while they are still null.
 */
#include "ui/behaviours/game_button.h"

#include "ui/behaviours/behaviour_support.h"

namespace wordvane {

namespace {

// The answer button style of the current skin; null while the style tables are not built.
const main::buttonStyle* AnswerStyle(const main& controller)
{
    if (controller.gameSkin < 0 || controller.gameSkin >= static_cast<int>(controller.screenSkins.size())) {
        return nullptr;
    }
    int index = controller.screenSkins[controller.gameSkin].gameButtonAnswerStyle;
    if (index < 0 || index >= static_cast<int>(controller.buttonStyles.size())) {
        return nullptr;
    }
    return &controller.buttonStyles[index];
}

} // namespace

GameButton::GameButton(platform::Object& owner)
    : platform::Behaviour(owner)
    , mainscript(FindController(owner))
{
    FindParts();
}

void GameButton::FindParts()
{
    if (!img) {
        img = object().GetComponent<platform::Image>();
    }
    if (!txt) {
        for (const auto& child : object().children()) {
            if ((txt = child->GetComponentInChildren<platform::Text>())) {
                break;
            }
        }
    }
}

bool GameButton::Action(int action, Callback fun)
{
    // Code 0 passes in any state, so it can cancel a running feedback: with state back at 0,
    // Update ignores the old deadline.
    if (action != 0 && state != 0) {
        return false;
    }
    if (!mainscript) {
        mainscript = FindController(object());
    }
    FindParts();
    uAction = std::move(fun);

    bool animations = mainscript && mainscript->gameAnimation != 0;
    float okTime = animations ? lifeTimeOk : lifeTimeOkShort;
    float feedbackTime = 0;
    switch (action) {
    case 0:
        Paint(Look::Normal);
        state = 0;
        return true;
    case 1:
        Paint(Look::Ok);
        feedbackTime = okTime;
        break;
    case 2:
    case 3:
        Paint(Look::Ok);
        feedbackTime = lifeTimeFail;
        break;
    case 11:
    case 13:
        Paint(Look::Fail);
        feedbackTime = lifeTimeFail;
        break;
    case 12:
        Paint(Look::Fail);
        feedbackTime = okTime;
        break;
    default:
        // State is still 0 here, so Update will not run the stored callback.
        return true;
    }
    act = action;
    // With animations on, code 1 at game time 10 gives 11.5 by default; the first frame strictly
    // later than that ends the feedback.
    actTime = (mainscript ? mainscript->gameTime : 0) + feedbackTime;
    state = 1;
    return true;
}

void GameButton::Update()
{
    if (state != 1 || !mainscript || !(mainscript->gameTime > actTime)) {
        return;
    }
    // State stays 2 after the callback, so a kept button refuses further non-zero codes until
    // Action(0) resets it.
    state = 2;
    if (act == 13) {
        // A wrong letter may be tried again: the button stays and becomes pressable.
        Paint(Look::Normal);
        // For code 13 the callback is dropped without being run.
        uAction = nullptr;
        state = 0;
        return;
    }
    if (uAction) {
        RunCallback(uAction);
        return;
    }
    // Renamed before the controller hears of it, so a layout it starts no longer finds the button.
    object().SetName("Button_for_remove");
    object().Destroy();
    mainscript->PlayActionCompleteState(act);
}

void GameButton::Paint(Look look)
{
    const main::buttonStyle* style = mainscript ? AnswerStyle(*mainscript) : nullptr;
    if (!style) {
        return;
    }
    if (img) {
        img->SetColor(look == Look::Ok ? style->bgColorOk
            : look == Look::Fail      ? style->bgColorFail
                                      : style->bgColor);
    }
    if (txt) {
        txt->SetColor(look == Look::Ok ? style->fontColorOk
            : look == Look::Fail      ? style->fontColorFail
                                      : style->fontColor);
    }
}

} // namespace wordvane
