// The keyboard's choices per screen and the lesson's keys. Moving and activating the focus is the
// platform's focus manager; this only says where it starts and binds keys to existing actions.

#include "core/controller.h"
#include "platform/input.h"
#include "platform/text_utils.h"
#include "ui/behaviours/action_move.h"
#include "ui/behaviours/behaviour_support.h"
#include "ui/behaviours/game_button.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace wordvane {

namespace {

using platform::Object;

constexpr const char* kAnswerPrefix = "Button_answer_";
constexpr const char* kKeyLabel = "KeyLabel";
constexpr int kTextCancel = 51;
constexpr int kTextOk = 54;
constexpr int kTextContinue = 7;
constexpr int kTextDontKnow = 5;

bool NameStartsWith(const Object& object, std::string_view prefix)
{
    return object.name().compare(0, prefix.size(), prefix) == 0;
}

bool Under(const Object& object, const Object* ancestor)
{
    for (const Object* node = &object; node; node = node->parent()) {
        if (node == ancestor) {
            return true;
        }
    }
    return false;
}

// The number at the end of a row's name ("Button_level_3" gives 3); -1 when there is none.
int RowNumber(const Object& object, std::string_view prefix)
{
    if (!NameStartsWith(object, prefix)) {
        return -1;
    }
    std::string_view digits = std::string_view(object.name()).substr(prefix.size());
    if (digits.empty() || digits.size() > 6
        || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return -1;
    }
    return std::stoi(std::string(digits));
}

std::string ButtonText(const Object& button)
{
    const Object* label = button.Child("Text");
    const auto* text = label ? label->GetComponent<platform::Text>() : nullptr;
    return text ? text->text() : std::string();
}

platform::Color Opaque(platform::Color color)
{
    color.a = 1;
    return color;
}

} // namespace

void main::KeyboardFrame()
{
    platform::Input* input = services.input;
    if (!input) {
        return;
    }
    platform::FocusManager& focus = input->focus();
    if (!keyboardHooked) {
        focus.chooseFirst
            = [this](const std::vector<Object*>& controls) { return KeyboardFirstFocus(controls); };
        focus.chooseDefault
            = [this](const std::vector<Object*>& controls) { return KeyboardDefault(controls); };
        focus.holdActivation = [this] { return LessonAnswersArriving(); };
        focus.moving = [](const Object& control) {
            for (const Object* node = &control; node; node = node->parent()) {
                const auto* move = node->GetComponent<ActionMove>();
                if (move && move->state != kTweenIdle) {
                    return true;
                }
            }
            return false;
        };
        keyboardHooked = true;
    }
    if (keyboardSkin != gameSkin && !screenSkins.empty()) {
        const screenSkin skin = CurrentSkin();
        // An accent band outside a band of the screen's own colour reads on light and dark rows.
        focus.SetRingColors(Opaque(skin.gameProgressBarColor), Opaque(skin.gameBackgroundColor));
        keyboardSkin = gameSkin;
    }
    const bool lesson = InRange(state, 135, 139) && stateMenu == 0 && stateMessage == 0;
    if (lesson && !LessonAnswersArriving()) {
        if (input->replayKeyPressed() || input->questionMenuKeyPressed()) {
            LessonShortcut(input->questionMenuKeyPressed());
        }
        LessonKeys(input->typedText());
    }
    AnswerKeyLabels(lesson && focus.keyboardInUse());
}

bool main::LessonAnswersArriving() const
{
    // A question acts on keys only once its answers are shown: a quick second key meant for the
    // last answer must not answer the next question unread, nor reach the lesson's menu.
    return stateMenu == 0 && stateMessage == 0
        && (InRange(state, 130, 134) || (state == 135 && questionState == 0));
}

Object* main::MessageEscapeButton() const
{
    if (stateMessage == 0 || !interfaceMessageObj) {
        return nullptr;
    }
    Object* items = interfaceMessageObj->Find("Area/Items");
    for (size_t i = messageItems.size(); i-- > 0;) {
        const menuItem& row = messageItems[i];
        if (row.type != 0) {
            continue;
        }
        // Only the last button can be the way out: the boxes put cancel and close there.
        if (row.text != InterfaceText(kTextCancel) && row.text != InterfaceText(kTextOk)) {
            return nullptr;
        }
        return items ? items->Child("Item_" + std::to_string(i)) : nullptr;
    }
    return nullptr;
}

Object* main::KeyboardFirstFocus(const std::vector<Object*>& controls)
{
    auto first = [&](auto&& wanted) -> Object* {
        auto found = std::find_if(controls.begin(), controls.end(), [&](Object* c) { return wanted(*c); });
        return found != controls.end() ? *found : nullptr;
    };
    if (stateMessage != 0 && interfaceMessageObj) {
        // Confirmations start on their cancel: Enter alone never deletes or leaves anything.
        Object* out = MessageEscapeButton();
        if (out && std::find(controls.begin(), controls.end(), out) != controls.end()) {
            return out;
        }
        return first([&](const Object& c) { return Under(c, interfaceMessageObj); });
    }
    if (stateMenu != 0 && !menuLayers.empty() && menuLayers.back()) {
        // The menu's first row, not the close icon of its head.
        Object* rows = menuLayers.back()->Find("Area/ItemsArea");
        auto inRows = [&](const Object& c) { return rows && Under(c, rows); };
        // A form starts in its first field, a menu with a way on (the first start's languages) on
        // that button, any other menu on its first row.
        if (Object* field
            = first([&](const Object& c) { return inRows(c) && c.GetComponent<platform::InputField>(); })) {
            return field;
        }
        if (Object* onwards = first([&](const Object& c) {
                return inRows(c) && ButtonText(c) == InterfaceText(kTextContinue);
            })) {
            return onwards;
        }
        if (Object* row = first(inRows)) {
            return row;
        }
    }
    // While a question waits, the next button reads "I don't know": a reflex Enter must not give
    // up the question, so the first answer leads then.
    if (Object* next = first([&](const Object& c) {
            return c.name() == "Button_next" && ButtonText(c) != InterfaceText(kTextDontKnow);
        })) {
        return next;
    }
    if (Object* answer = first([](const Object& c) { return NameStartsWith(c, kAnswerPrefix); })) {
        return answer;
    }
    if (Object* next = first([&](const Object& c) {
            return interfaceResultObj && c.parent() == interfaceResultObj && c.name() == "Continue";
        })) {
        return next;
    }
    // The first level or part that opens.
    if (Object* level = first([&](const Object& c) {
            int id = RowNumber(c, "Button_level_");
            return id >= 0 && static_cast<size_t>(id) < levelStates.size()
                && levelStates[static_cast<size_t>(id)].state != 0;
        })) {
        return level;
    }
    if (Object* part = first([&](const Object& c) {
            int id = RowNumber(c, "Button_part_");
            if (id < 0) {
                return false;
            }
            auto [begin, end] = PartLevelRange(id);
            return begin < end && begin >= 0 && static_cast<size_t>(begin) < levelStates.size()
                && levelStates[static_cast<size_t>(begin)].state != 0;
        })) {
        return part;
    }
    if (Object* row = first([&](const Object& c) { return listButtonsObj && Under(c, listButtonsObj); })) {
        return row;
    }
    return nullptr;
}

Object* main::KeyboardDefault(const std::vector<Object*>& controls)
{
    auto reachable = [&](Object* object) {
        return object && std::find(controls.begin(), controls.end(), object) != controls.end() ? object
                                                                                               : nullptr;
    };
    if (stateMessage != 0) {
        return reachable(MessageEscapeButton());
    }
    if (stateMenu != 0) {
        return nullptr;
    }
    if (InRange(state, 130, 139) && gameButtonsObj) {
        // Reveal, skip or continue: the lesson's next button whenever it is shown, but never its
        // "I don't know", which the learner reaches through the focus.
        Object* next = reachable(gameButtonsObj->Child("Button_next"));
        return next && ButtonText(*next) != InterfaceText(kTextDontKnow) ? next : nullptr;
    }
    if (InRange(state, 140, 149) && interfaceResultObj) {
        return reachable(interfaceResultObj->Child("Continue"));
    }
    return nullptr;
}

std::vector<Object*> main::AnswersInDisplayOrder() const
{
    std::vector<Object*> answers;
    for (Object* control : platform::FocusManager::Controls(object().scene())) {
        if (gameButtonsObj && control->parent() == gameButtonsObj
            && NameStartsWith(*control, kAnswerPrefix)) {
            answers.push_back(control);
        }
    }
    return answers;
}

void main::LessonKeys(const std::string& typed)
{
    if (typed.empty() || !gameButtonsObj) {
        return;
    }
    platform::FocusManager& focus = services.input->focus();
    for (const std::string& key : platform::text::Characters(typed)) {
        if (key == " ") {
            continue; // Space is the next button's key, taken as a key press
        }
        focus.MarkKeyboardUsed();
        // Each key sees the buttons as the previous one left them.
        object().scene().RefreshLayout();
        const std::vector<Object*> answers = AnswersInDisplayOrder();
        auto click = [](Object* button) {
            if (auto* target = button ? button->GetComponent<platform::Button>() : nullptr) {
                target->Click();
            }
        };
        if (gameMode == kWritingMode) {
            // The first piece that shows the letter; accents count, case does not. A piece still
            // showing its last answer is on its way out, as the eye sees.
            auto waiting = [](Object* button) {
                const auto* feedback = button->GetComponent<GameButton>();
                return !feedback || feedback->state == 0;
            };
            auto piece = std::find_if(answers.begin(), answers.end(), [&](Object* button) {
                return waiting(button) && platform::text::EqualsIgnoreCaseInvariant(ButtonText(*button), key);
            });
            // A keyboard without "ñ" or "á" types the bare letter: it takes the first piece whose
            // letter is that one with a mark on it.
            if (piece == answers.end()) {
                piece = std::find_if(answers.begin(), answers.end(), [&](Object* button) {
                    return waiting(button)
                        && platform::text::EqualsIgnoreCaseInvariant(
                            platform::text::WithoutMarks(ButtonText(*button)), key);
                });
            }
            if (piece != answers.end()) {
                click(*piece);
            }
            continue;
        }
        if (key.size() == 1 && key[0] >= '1' && key[0] <= '9') {
            size_t index = static_cast<size_t>(key[0] - '1');
            if (index < answers.size()) {
                click(answers[index]);
            }
        } else if (key == "r" || key == "R" || key == "f" || key == "F") {
            if (LessonShortcut(key == "f" || key == "F")) {
                return;
            }
        }
    }
}

bool main::LessonShortcut(bool questionMenu)
{
    if (!gameButtonsObj) {
        return false;
    }
    services.input->focus().MarkKeyboardUsed();
    if (!questionMenu) {
        if (Object* question = gameButtonsObj->Child("Button_question")) {
            if (auto* target = question->GetComponent<platform::Button>()) {
                target->Click();
            }
        }
        return false;
    }
    if (gameMode >= 1 && gameMode <= 4) {
        QuestionMenu();
        return true;
    }
    return false;
}

void main::AnswerKeyLabels(bool shown)
{
    // Only this makes key labels and shows them: hidden once, they stay hidden, and the frames of
    // a screen without them (an idle list's) need not look at the buttons.
    if (!gameButtonsObj || (!shown && !answerKeyLabelsShown)) {
        return;
    }
    std::vector<Object*> answers;
    if (shown && gameMode != kWritingMode) {
        answers = AnswersInDisplayOrder();
    }
    answerKeyLabelsShown = !answers.empty();
    const buttonStyle style
        = answers.empty() ? buttonStyle {} : ButtonStyleAt(CurrentSkin().gameButtonAnswerStyle);
    for (const auto& child : gameButtonsObj->children()) {
        if (child->beingDestroyed() || !NameStartsWith(*child, kAnswerPrefix)) {
            continue;
        }
        auto at = std::find(answers.begin(), answers.end(), child.get());
        const size_t index = static_cast<size_t>(at - answers.begin());
        Object* label = child->Child(kKeyLabel);
        if (at == answers.end() || index >= 9) {
            if (label) {
                label->SetActive(false);
            }
            continue;
        }
        if (!label) {
            label = &child->CreateChild(kKeyLabel);
            auto& text = label->AddComponent<platform::Text>();
            text.SetAlignment(platform::TextAlignment::UpperLeft);
            text.SetWrap(false);
        }
        label->SetActive(true);
        auto* text = label->GetComponent<platform::Text>();
        const float size = std::max(8.0f, std::floor(0.5f * style.fontSize * baseUnit));
        text->SetText(std::to_string(index + 1));
        text->SetFontSize(static_cast<int>(size));
        text->SetColor({style.fontColor.r, style.fontColor.g, style.fontColor.b, 0.75f});
        platform::RectTransform& rect = label->rectTransform();
        rect.SetAnchorMin({0, 1});
        rect.SetAnchorMax({0, 1});
        rect.SetPivot({0, 1});
        rect.SetAnchoredPosition({0.3f * size, -0.15f * size});
        rect.SetSize({1.5f * size, 1.3f * size});
    }
}

} // namespace wordvane
