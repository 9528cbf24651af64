// Swipes with the primary pointer, the back key and the question menu.

#include "core/controller.h"
#include "online/audio_center_interface.h"
#include "platform/input.h"

#include <cmath>

namespace wordvane {

namespace {

// Travel along the swipe's axis must exceed this many times the drift across it: 100 units along
// allow less than 80 across.
constexpr float kSteepness = 1.25f;

} // namespace

// Right edge of the topmost menu's panel. With no layer or no panel it is minus infinity, so the
// "left of the edge" test in Gestures() fails for any pointer and no closing swipe starts.
float main::MenuPanelRight() const
{
    if (menuLayers.empty() || !menuLayers.back()) {
        return -INFINITY;
    }
    const platform::Object* panel = menuLayers.back()->Find("Area/Bg");
    if (!panel) {
        return -INFINITY;
    }
    const platform::RectTransform& rect = panel->rectTransform();
    return rect.position().x + rect.size().x;
}

// swipeState is 0 for no swipe, 1 for a menu swipe and 2 for the question swipe. A press arms one
// and stores its start in swipePos; held frames measure from there. Reaching the distance disarms
// it whether or not the angle passes, so one press triggers at most one action. An open message
// cancels any swipe.
void main::Gestures()
{
    const platform::Input* input = services.input;
    if (!input || stateMessage != 0) {
        swipeState = 0;
        return;
    }
    platform::Vec2 pointer = input->pointerPosition();
    bool pressed = input->pointerPressed();
    bool released = input->pointerReleased();
    // The release frame does not count as held, so a swipe has to reach its distance before the
    // finger lifts.
    bool held = input->pointerHeld() && !released;

    if (stateMenu != 0) {
        // An open menu can be swiped shut in these state bands only. The first-start language
        // menu, below 60, is outside them, in line with BackKey().
        if (!InRange(state, 65, 69) && !InRange(state, 105, 109) && !InRange(state, 135, 139)) {
            swipeState = 0;
            return;
        }
        if (pressed && pointer.x < MenuPanelRight()) {
            swipeState = 1;
            swipePos = {pointer.x, pointer.y, 0};
        }
        if (released) {
            swipeState = 0;
        } else if (held && swipeState == 1) {
            // Positive when the pointer has moved left, which is the closing direction.
            float dx = swipePos.x - pointer.x;
            if (dx >= swipeMenuDist * baseUnit) {
                // A steep swipe is cancelled for good, even if the pointer later moves flatter.
                swipeState = 0;
                // With baseUnit 50 and swipeMenuDist 2 the check happens at 100 units. A drift of
                // 70 gives 87.5 and closes the menu; a drift of 90 gives 112.5 and does not.
                if (dx > kSteepness * std::fabs(swipePos.y - pointer.y)) {
                    MenuClose();
                }
            }
        }
        return;
    }

    if (!InRange(state, 135, 139)) {
        swipeState = 0;
        return;
    }
    if (pressed) {
        // Pointer x is measured from the screen's centre. For a width of 1000, baseUnit 50 and
        // swipeMenuArea 1.5, the left edge is -500 and presses left of -425 start the menu swipe.
        float screenLeft = -object().scene().screenSize().x / 2;
        if (pointer.x < screenLeft + swipeMenuArea * baseUnit) {
            swipeState = 1;
            swipePos = {pointer.x, pointer.y, 0};
        } else if (gameMode >= 1 && gameMode <= 4) {
            // Reached only for presses outside the edge strip, so the menu swipe wins there. Modes
            // outside 1 to 4 have no question swipe.
            swipeState = 2;
            swipePos = {pointer.x, pointer.y, 0};
        } else {
            swipeState = 0;
        }
    }
    if (released) {
        swipeState = 0;
        return;
    }
    if (!held) {
        return;
    }
    if (swipeState == 1) {
        float dx = pointer.x - swipePos.x;
        if (dx >= swipeMenuDist * baseUnit) {
            swipeState = 0;
            if (dx > kSteepness * std::fabs(pointer.y - swipePos.y)) {
                MenuOpen(100, 0);
            }
        }
    } else if (swipeState == 2) {
        // Grows as the pointer's y falls below the starting point; movement the other way stays
        // negative and never triggers.
        float dy = swipePos.y - pointer.y;
        if (dy >= swipeQuestionDist * baseUnit) {
            swipeState = 0;
            if (dy > kSteepness * std::fabs(pointer.x - swipePos.x)) {
                QuestionMenu();
            }
        }
    }
}

// Returns true whenever back was pressed, even if nothing reacted to it, so Update() skips the
// handler for that frame. An open message is served before an open menu, and a menu before the
// screen's own state.
bool main::BackKey()
{
    if (!services.input || !services.input->backPressed()) {
        return false;
    }
    if (stateMessage != 0) {
        // A phone's back key waits for the box's answer; the desktop's Escape takes its way out.
        if (Object* out = services.input->escapePressed() ? MessageEscapeButton() : nullptr) {
            if (auto* button = out->GetComponent<platform::Button>()) {
                button->Click();
            }
        }
        return true;
    }
    if (stateMenu != 0) {
        // Below 60 the first-start language menu must be answered.
        if (state >= 60) {
            MenuClose();
        }
        return true;
    }
    if (InRange(state, 105, 109)) {
        AudioCenterInterface::TaskToBack();
    } else if (InRange(state, 115, 119)) {
        state = 100;
    } else if (InRange(state, 125, 129)) {
        // The favourites level goes straight back to 100, while other levels return to 110 first.
        state = gameLevel == kFavouritesLevel ? 100 : 110;
    } else if (InRange(state, 135, 139)) {
        GameBreak();
    }
    return true;
}

void main::QuestionMenu()
{
    const screenSkin skin = CurrentSkin();
    messageItems.clear();

    std::string source;
    // An index outside the loaded phrases leaves the text empty; the message then shows just its
    // buttons.
    if (gameQuestion >= 0 && static_cast<size_t>(gameQuestion) < phrasesSrc.size()) {
        source = phrasesSrc[static_cast<size_t>(gameQuestion)];
    }
    size_t start = 0;
    // Splits the phrase at each '|' and adds a row per non-empty piece. "a|b||c" gives a in the
    // title style, then b and c in the plain style. piece also counts empty parts, so "|b" has no
    // title row.
    for (int piece = 0;; ++piece) {
        size_t bar = source.find('|', start);
        std::string text = source.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        if (!text.empty()) {
            menuItem row;
            row.type = 1;
            row.width = 1;
            row.text = text;
            row.padding = skin.messageMargin;
            row.style = piece == 0 ? skin.dictionaryTitleStyle : skin.dictionaryStyle;
            messageItems.push_back(std::move(row));
        }
        if (bar == std::string::npos) {
            break;
        }
        start = bar + 1;
    }

    auto button = [&](int col, int width, int textId, Action fun) {
        menuItem row;
        row.type = 0;
        row.col = col;
        row.width = width;
        row.style = skin.messageButtonStyle;
        row.padding = skin.messageMargin;
        row.text = InterfaceText(textId);
        row.fun = std::move(fun);
        messageItems.push_back(std::move(row));
    };
    // Inside the favourites level neither the add button nor the "already added" row appears.
    if (gameLevel != kFavouritesLevel) {
        // phrasesLoc is checked against its own size, since the check above covered phrasesSrc
        // only.
        if (gameQuestion >= 0 && static_cast<size_t>(gameQuestion) < phrasesLoc.size()
            && FavContains(phrasesLoc[static_cast<size_t>(gameQuestion)])) {
            // Already added: the row says so instead of offering to add it again.
            menuItem row;
            row.type = 1;
            row.width = 1;
            row.text = InterfaceText(194);
            row.padding = skin.messageMargin;
            row.style = skin.dictionaryStyle;
            messageItems.push_back(std::move(row));
        } else {
            button(0, 1, 174, [this] { PlayActionFav(); });
        }
    }
    button(1, 1, 67, [this] { PlayActionExclude(); });
    button(3, 0, 54, [this] { MessageOff(); });
    // Comes last, once messageItems holds the complete set of rows.
    MessageExt();
}

} // namespace wordvane
