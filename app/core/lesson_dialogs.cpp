// Leaving, replaying and restoring a lesson, each a confirmation and its "Ok".

#include "core/controller.h"
#include "platform/settings_store.h"

namespace wordvane {

// An index outside the loaded phrases gives an empty string, so callers need no check of their
// own.
std::string main::InterfaceText(int n) const
{
    if (n < 0 || static_cast<size_t>(n) >= phrasesInterface.size()) {
        return {};
    }
    return phrasesInterface[static_cast<size_t>(n)];
}

namespace {

bool IsLessonMode(int mode)
{
    return mode >= 1 && mode <= 4;
}

} // namespace

std::string main::LessonDialogText(int textId) const
{
    std::string text = InterfaceText(textId);
    if (IsLessonMode(gameMode)) {
        text += " " + InterfaceText(52);
    }
    return text;
}

void main::GameBreak()
{
    Message(
        LessonDialogText(48), InterfaceText(42), [this] { GameBreakOk(); }, InterfaceText(51),
        [this] { MessageOff(); });
}

// Runs only once the learner confirms, from GameBreak's box or from CloseRequest's.
void main::GameBreakOk()
{
    MessageOff();
    // The lesson's answers were never saved; dropping the counter leaves no trace of them.
    gameIter = primaryIter;
    // ScreenUpdate draws the part list for 100 and the mode list for 120.
    state = gameMode == 10 ? 100 : 120;
    MenuRemove();
}

bool main::CloseRequest()
{
    // Outside a lesson everything the learner did is already stored, so closing loses nothing.
    if (state < 135 || state > 139) {
        return true;
    }
    // The box says that the app ends too, which leaving the lesson from its menu does not.
    Message(
        LessonDialogText(192), InterfaceText(193),
        [this] {
            GameBreakOk();
            if (services.quit) {
                services.quit();
            }
        },
        InterfaceText(51), [this] { MessageOff(); });
    return false;
}

void main::GameReplay()
{
    Message(
        LessonDialogText(49), InterfaceText(41), [this] { GameReplayOk(); }, InterfaceText(51),
        [this] { MessageOff(); });
}

void main::GameReplayOk()
{
    MessageOff();
    gameIter = primaryIter;
    // Back to the loading stage, from which the lesson starts over.
    state = 130;
    MenuRemove();
}

void main::GameRestore()
{
    Message(
        LessonDialogText(71), InterfaceText(70), [this] { GameRestoreOk(); }, InterfaceText(51),
        [this] { MessageOff(); });
}

void main::GameRestoreOk()
{
    MessageOff();
    int active = 0;
    DictionaryLoadLevelState(gameLevel, gameLangDest, active);
    for (int32_t i = 0; i < dictState.Count(); ++i) {
        phraseState2& record = dictState[i];
        // Records still at state 0 have nothing to reset and take no step of the counter.
        if (record.state == 0) {
            continue;
        }
        IterNext();
        record.questionIter = gameIter;
        record.answerIter = 0;
        record.learn.Clear();
        record.listen.Clear();
        record.state = 0;
        record.btime = 0;
        // The two lists can differ in length, so the index is checked against this one separately.
        if (static_cast<size_t>(i) < phrasesStates.size()) {
            phrasesStates[static_cast<size_t>(i)] = {0, 0};
        }
    }
    // The counter and the level's records are written under one batch, which SavesCommit then
    // finishes, because the records now hold counter values.
    platform::SettingsBatch batch(services.store);
    SavesSave("iter", gameIter, true);
    DictionarySaveLevel(gameLevel);
    SavesCommit(batch);
    if (gameLevel >= 0 && static_cast<size_t>(gameLevel) < levelAmount.size()) {
        levelAmount[static_cast<size_t>(gameLevel)] = dictState.Count();
    }
    state = 130;
    MenuRemove();
}

} // namespace wordvane
