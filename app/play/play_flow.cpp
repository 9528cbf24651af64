// The lesson: loading its phrases and voices, the question timers, judging answers, the question
// menu's actions and the end of the lesson.
//
// Sections:
//   --- Loading ---
//   --- Questions and timers ---
//   --- Answer judging ---
//   --- Question menu ---
//   --- Finishing ---

#include "core/controller.h"
#include "online/voice_player.h"
#include "platform/settings_store.h"
#include "platform/text_utils.h"
#include "play/play_scene.h"
#include "storage/settings_keys.h"
#include "ui/behaviours/game_button.h"
#include "ui/behaviours/game_progress.h"

#include <algorithm>

namespace wordvane {

namespace {


// Empty lines are kept because a phrase is found by its line number: "a\r\n\r\nb" gives "a", ""
// and "b". An empty text gives one empty line.
std::vector<std::string> SplitLines(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return lines;
}

platform::Text* ButtonLabel(platform::Object* button)
{
    if (!button) {
        return nullptr;
    }
    platform::Object* label = button->Child("Text");
    return label ? label->GetComponent<platform::Text>() : nullptr;
}

// Where the letter next occurs in the phrase at or after from, ignoring case; npos when it does not.
size_t FindLetter(const std::string& phrase, const std::string& letter, size_t from)
{
    // Searching for an empty letter would succeed right at from and pass for a match.
    if (letter.empty()) {
        return std::string::npos;
    }
    const std::string lowerPhrase = platform::text::ToLowerInvariant(phrase);
    const std::string lowerLetter = platform::text::ToLowerInvariant(letter);
    // Byte offsets only carry over when lower-casing kept the lengths.
    if (lowerPhrase.size() == phrase.size() && lowerLetter.size() == letter.size()) {
        // "Banana" with the letter "A" from 2 gives 3. When the lengths differ, the search below
        // respects case but its offset is valid in phrase.
        return lowerPhrase.find(lowerLetter, from);
    }
    return phrase.find(letter, from);
}

} // namespace

// --- Loading ---

void main::PlayLoadFail(const std::string& text)
{
    state = 133;
    Message(
        text, InterfaceText(54), [this] { GameBreakOk(); }, "", nullptr);
}

float main::LessonLoadingBudget() const
{
    // A test reads five packs and the favourites up to one per level.
    const float scale = gameMode == kTestMode ? 5.0f : gameLevel == kFavouritesLevel ? 30.0f : 1.0f;
    return levelLoadingTimeout * scale;
}

// Each call does one step and returns. The phase is the first of phrasesLoc, phrasesDest and
// phrasesSrc that is still empty, so the lists have to be filled in this order. Emptying
// phrasesLoc starts the loading over, since phase 1 clears the other two.
void main::GamePlayLoad()
{
    gameTime += FrameDuration();
    BgPlayer* player = VoicePlayer();

    // Phase 1: the lesson's phrase records and the packs it needs.
    if (phrasesLoc.empty()) {
        phrasesSrc.clear();
        phrasesDest.clear();
        LoadCreate(1);
        ScreenInit();
        ScreenUpdate(false);
        if (gameMode == kTestMode) {
            DictionaryCreateLevel();
            primaryState.total = 0;
            if (phrasesLoc.empty()) {
                PlayLoadFail(InterfaceText(86));
                return;
            }
        } else if (gameLevel == kFavouritesLevel) {
            DictionaryLoadFavState();
            if (phrasesLoc.empty()) {
                PlayLoadFail(InterfaceText(69));
                return;
            }
        } else {
            DictionaryLoadLevelState(gameLevel, gameLangDest);
            for (int i = 0; i < dictState.Count(); ++i) {
                // A phrase id packs level and record: record 34 of level 12 is 12034, and / 1000
                // and % 1000 take it apart again. This holds only for fewer than 1001 records in a
                // level.
                phrasesLoc.push_back(gameLevel * 1000 + i);
            }
        }
        loadingTime = RealTime() + LessonLoadingBudget();
        if (!player || player->LanguagesInit(gameLangDest, phrasesLoc) == -1) {
            PlayLoadFail(InterfaceText(106) + " 11[init]");
            return;
        }
        downloadData.state = 0;
        downloadData.levels.clear();
        for (int id : player->LanguagesGetIds()) {
            if (SavesLoad(storage::LevelPackMarkerKey(id), 0, false) == 0) {
                downloadData.levels.push_back(id);
            }
        }
        if (!downloadData.levels.empty()) {
            state = 45;
        }
        return;
    }

    // Phase 2: the packs' phrase texts and voices, then what is missing of the translations.
    if (phrasesDest.empty()) {
        // Above 0 the loading goes on and is asked again at the next call; 0 means done. A
        // negative result carries a number as -1 - r, so -1 stands for 0 and -4 for 3. A missing
        // player also gives -1, so player is not null further down.
        const int r = player ? player->LanguagesLoadNext() : -1;
        if (r > 0) {
            if (RealTime() > loadingTime) {
                PlayLoadFail(InterfaceText(106) + " 13[timeout]");
            }
            return;
        }
        if (r < 0) {
            LevelRedownload(-1 - r);
            PlayLoadFail(InterfaceText(114));
            return;
        }
        transLevels.clear();
        transPhrases.clear();
        for (size_t start = 0; start < phrasesLoc.size();) {
            const int level = phrasesLoc[start] / 1000;
            size_t end = start;
            // Phrases of one level are taken as one run, so its text is read and split once. This
            // relies on phrasesLoc keeping a level's ids next to each other; a level split in two
            // would be queued for translation twice.
            while (end < phrasesLoc.size() && phrasesLoc[end] / 1000 == level) {
                ++end;
            }
            const std::vector<std::string> lines = SplitLines(player->LanguagesPhrases(level));
            for (size_t k = start; k < end; ++k) {
                const size_t line = static_cast<size_t>(phrasesLoc[k] % 1000);
                // A line the pack lacks becomes an empty phrase instead of being skipped:
                // phrasesDest has to match phrasesLoc index for index, as gameQuestion is used on
                // both.
                phrasesDest.push_back(line < lines.size() ? lines[line] : std::string());
            }
            const int packId = storage::LevelPackId(level, gameLangDest);
            if (!SavesHasKey(storage::TranslationKey(packId, gameLangSrc), false)) {
                transLevels.push_back(level);
                // All lines of the level are queued, not just the lesson's phrases, because the
                // translation is stored under one key for the whole pack. transLevels and
                // transPhrases stay parallel.
                transPhrases.push_back(lines);
            }
            start = end;
        }
        if (transPhrases.empty()) {
            DictionaryPhrasesSrc();
        } else {
            // Each phrase gets a comma in front, the first included: levels with a, b and c, d
            // become ",a,b,c,d". Where one level ends is not marked in the text; only transPhrases
            // still holds it.
            std::string joined;
            for (const auto& phrases : transPhrases) {
                joined += ",";
                for (size_t i = 0; i < phrases.size(); ++i) {
                    joined += (i > 0 ? "," : "") + phrases[i];
                }
            }
            infoData.state = 0;
            infoData.postVals = {"phrases", joined};
        }
        return;
    }

    // Phase 3: the translations from the dictionary.
    if (phrasesSrc.empty()) {
        const int r = Translation();
        if (r == 1) {
            DictionaryPhrasesSrc();
        } else if (r < 0) {
            PlayLoadFail("[" + std::to_string(-r) + "] " + InterfaceText(127));
        }
        return;
    }

    // Phase 4: the play screen and the first question.
    state = 134;
    PlayHeadCreate();
    // PlayShowNextQuestion sets state 135 itself. When not even a first question can be made, the
    // code below replaces state 134 and offers a way out.
    if (PlayShowNextQuestion()) {
        return;
    }
    state = 133;
    if (gameMode == kTestMode) {
        Message(
            InterfaceText(86), InterfaceText(54), [this] { GameBreakOk(); }, "", nullptr);
    } else if (gameLevel == kFavouritesLevel) {
        // Bringing back excluded phrases works on one level's records; the favourites have none.
        Message(
            InterfaceText(69), InterfaceText(54), [this] { GameBreakOk(); }, "", nullptr);
    } else {
        Message(
            InterfaceText(69), InterfaceText(70), [this] { GameRestoreOk(); }, InterfaceText(54),
            [this] { GameBreakOk(); });
    }
}

void main::PlayLoadShow(bool)
{
    Object* indicator = gameButtonsObj ? gameButtonsObj->Child("Button_load") : nullptr;
    if (!indicator) {
        return;
    }
    const Vec2 size = CurrentSkin().loadIconSize * baseUnit;
    RectTransform& rect = UIButtonImageUpdate(*indicator, {size.x, size.y, size.x, size.y});
    // Centred on the screen whatever reference point the template gives it.
    rect.SetAnchorMin({0.5f, 0.5f});
    rect.SetAnchorMax({0.5f, 0.5f});
    rect.SetPivot({0.5f, 0.5f});
    rect.SetAnchoredPosition({0, 0});
}

// --- Questions and timers ---

bool main::PlayShowNextQuestion()
{
    PlayQuestion();
    // PlayQuestion reports that it found no question by setting gameProgress to the maximum. This
    // has to be checked before the screen is laid out, since no buttons were made then.
    if (gameProgress >= gameProgressMax) {
        return false;
    }
    ScreenInit();
    ScreenUpdate(false);
    state = 135;
    // Without sound a listening question is a guess; said once a run, the stderr line aside.
    if (gameQuestionMode == 1 && services.soundOff && !soundOffTold) {
        soundOffTold = true;
        Message(InterfaceText(188), InterfaceText(54), [this] { MessageOff(); }, "", nullptr);
    }
    return true;
}

void main::PlayQuestion()
{
    questionState = 0;
    gameAnswerAttempt = 0;
    gameAnswerStage = 0;
    gameQuestionModeReverse = false;
    if (!DictionaryGenerate()) {
        gameProgress = gameProgressMax;
        return;
    }
    if (gameButtonsObj) {
        // The children are collected first, so that removing them cannot disturb the loop over the
        // list they are in.
        std::vector<Object*> old;
        for (const auto& child : gameButtonsObj->children()) {
            if (!child->beingDestroyed()) {
                old.push_back(child.get());
            }
        }
        for (Object* child : old) {
            ObjectRemove(child);
        }
    }
    ButtonNextCreate();
    ButtonAnswerCreate();
    ButtonQuestionCreate();
    if (gameMode == kWritingMode) {
        ButtonStagesCreate();
    }
    // Makes the next fitting search for a unit again, as the new labels may need a different one.
    baseUnitAdaptive = 0;
}

bool main::PlayHint()
{
    if (helpMess) {
        return false;
    }
    std::vector<int> hints;
    if (gameMode == 1 || gameMode == 2 || gameMode == 4) {
        hints = {1, 2, 3};
    } else if (gameMode == kWritingMode) {
        hints = {2, 3};
    }
    // The first hint that Help agrees to show ends the search, so at most one appears per call.
    // GamePlay then leaves questionState at 1 and comes back here on a later frame.
    for (int id : hints) {
        helpMess = Help(id, 0);
        if (helpMess) {
            return true;
        }
    }
    return false;
}

void main::GamePlay()
{
    const float frame = FrameDuration();
    gameTime += frame;
    // A menu, a message box or a question swipe holds every wait of the question.
    if (stateMenu != 0 || stateMessage != 0 || swipeState >= 2) {
        // The due time moves along with gameTime, so the remaining wait stays the same. At 10 with
        // the wait due at 10.5, a menu open for 2 seconds leaves 12 and 12.5.
        questionStateTime += frame;
        return;
    }
    switch (questionState) {
    case 1:
        if (gameTime >= questionStateTime) {
            if (PlayHint()) {
                return;
            }
            float wait = 0;
            // In the writing and reversed modes the phrase is the answer, and speaking it now
            // would give it away. PlayActionAnswer plays it once the answer is right.
            if (gameMode != kWritingMode && !gameQuestionModeReverse) {
                AudioPlayPhrase(gameQuestion);
                wait = 0.5f;
            }
            questionState = 2;
            questionStateTime = gameTime + wait;
        }
        break;
    case 5:
        if (gameTime >= questionStateTime) {
            BgPlayer* player = VoicePlayer();
            // Waits for the voice to finish, but no longer than 5 seconds past questionStateTime,
            // so a voice that never reports its end cannot hold up the lesson.
            if (player && player->LanguagesIsPlaying() && gameTime < questionStateTime + 5) {
                return;
            }
            questionState = 6;
            questionStateTime = gameTime + (gameAnimation != 0 && gameMode == kWritingMode ? 1.0f : 0.0f);
        }
        break;
    case 6:
        if (gameTime >= questionStateTime) {
            questionState = 7;
        }
        break;
    case 7:
        // Has to be set before the call: PlayActionComplete may build the next question, which
        // sets questionState to 0, and writing 10 afterwards would stop that question. State 10
        // has no case here, so the call is not repeated.
        questionState = 10;
        PlayActionComplete(1);
        break;
    case 8:
        questionState = 10;
        PlayActionComplete(2);
        break;
    default:
        break;
    }
}

void main::PlayActionQuestion()
{
    const bool choiceMode = gameMode == 1 || gameMode == 2 || gameMode == 4 || gameMode == kTestMode;
    if (choiceMode && state == 135 && questionState != 0 && !gameQuestionModeReverse) {
        AudioPlayPhrase(gameQuestion);
    }
}

void main::PlayActionQuestionReady() { }

void main::PlayActionAnswerReady()
{
    // Only a question still in state 0 is started, so a late or repeated report from the answer
    // buttons does not restart its timers.
    if (questionState == 0) {
        questionState = 1;
        questionStateTime = gameTime;
    }
}

// --- Answer judging ---

void main::PlayActionAnswer(int id)
{
    if (state == 135) {
        PlayActionAnswer(id, 0);
    }
}

void main::PlayProgressMove(bool atOnce)
{
    if (!progressscript || gameProgressMax <= 0) {
        return;
    }
    const float ratio = static_cast<float>(gameProgress) / static_cast<float>(gameProgressMax);
    if (atOnce) {
        // SetVal is used when the maximum itself has changed, as in PlayActionExclude; ordinary
        // steps go through MoveVal.
        progressscript->SetVal(ratio);
    } else {
        progressscript->MoveVal(ratio);
    }
}

// Mode 0 is a press on an answer, mode 1 comes from the next button, and id -1 means that no
// button was pressed. The outcome code is 1 for a finished question, 2 for a right piece with more
// to come, 11 for a wrong choice, 12 for one in a test and 13 for a wrong piece.
void main::PlayActionAnswer(int id, int mode)
{
    const size_t question = static_cast<size_t>(gameQuestion);
    const std::string asked = question < phrasesDest.size() ? phrasesDest[question] : std::string();

    // Step 1: the pressed button and its label.
    Object* button = nullptr;
    std::string label;
    if (id != -1 && gameButtonsObj) {
        button = gameButtonsObj->Child("Button_answer_" + std::to_string(id));
        if (platform::Text* text = ButtonLabel(button)) {
            label = text->text();
        }
    }

    // Step 2: the outcome.
    int code = 0;
    if (gameMode == kWritingMode) {
        const size_t stage = static_cast<size_t>(gameAnswerStage);
        if (mode == 1) {
            // The next button gives up the word, which counts as finished; the records further
            // down leave it out because mode is 1. Pieces are compared by label, so two buttons
            // with the same letter are interchangeable.
            code = 1;
        } else if (stage < gameAnswerStages.size() && label == gameAnswerStages[stage]) {
            code = gameAnswerStage + 1 < gameAnswerStageMax ? 2 : 1;
        } else {
            code = 13;
        }
    } else {
        // The texts are compared, not the ids, so another phrase that reads the same apart from
        // case is also right.
        const bool same = id == -1
            || (static_cast<size_t>(id) < phrasesDest.size()
                && platform::text::EqualsIgnoreCaseInvariant(phrasesDest[static_cast<size_t>(id)], asked));
        code = same ? 1 : (gameMode == kTestMode ? 12 : 11);
    }

    // Step 3: the button's feedback; a button still showing an earlier one ignores the press.
    if (button) {
        auto* feedback = button->GetComponent<GameButton>();
        bool started = true;
        if (feedback) {
            if (gameMode == kWritingMode) {
                if (code == 2 || code == 13) {
                    started = feedback->Action(code);
                } else if (code == 1 && mode == 0) {
                    started = feedback->Action(3);
                }
            } else if (code == 1 && gameQuestionModeReverse) {
                // In a reversed question the voice starts only after the answer. The end of this
                // feedback therefore leads to state 5, which waits for it.
                started = feedback->Action(1, [this] { PlayActionAnswerExpired(); });
            } else {
                started = feedback->Action(code);
            }
        }
        // Nothing has been counted, removed or played so far, so a press that is ignored leaves no
        // trace.
        if (!started) {
            return;
        }
    }

    // Step 4: a finished question keeps only the question, the stages box and the pressed button.
    if (code == 1 || gameMode == kTestMode) {
        if (gameButtonsObj) {
            std::vector<Object*> others;
            for (const auto& child : gameButtonsObj->children()) {
                const std::string& name = child->name();
                if (!child->beingDestroyed() && child.get() != button && name != "Button_question"
                    && name != "Button_stages") {
                    others.push_back(child.get());
                }
            }
            for (Object* child : others) {
                ObjectRemove(child);
            }
        }
        ++gameProgress;
        PlayProgressMove(false);
    }

    // Step 5: the stages box, the records and the sounds.
    const bool firstAttempt = mode == 0 && gameAnswerAttempt == 0;
    if (gameMode == kWritingMode) {
        if (code == 1 || code == 2) {
            platform::Text* stagesText
                = gameButtonsObj ? ButtonLabel(gameButtonsObj->Child("Button_stages")) : nullptr;
            if (stagesText) {
                if (code == 1) {
                    stagesText->SetText(FirstAlternative(asked));
                } else {
                    // The search starts behind the text already shown and everything up to the
                    // match is taken over, so spaces fill in by themselves: "ice" in "ice cream"
                    // with the letter "c" finds 4 and shows "ice c".
                    const size_t found = FindLetter(asked, label, stagesText->text().size());
                    stagesText->SetText(
                        found == std::string::npos ? std::string() : asked.substr(0, found + label.size()));
                }
            }
            if (code == 2) {
                ++gameAnswerStage;
                return;
            }
        }
        if (code == 1) {
            if (firstAttempt) {
                if (gameQuestionMode == 0) {
                    ++resultText;
                }
                DictionaryPhraseState(gameQuestion, 1);
            }
            AudioPlayPhrase(gameQuestion);
            // No button was pressed, so no feedback can start the wait for the voice; it is
            // started here.
            if (mode == 1) {
                questionState = 5;
                questionStateTime = gameTime;
            }
            state = 136;
        } else if (code == 13) {
            if (gameAnswerAttempt == 0) {
                DictionaryPhraseState(gameQuestion, 0);
            }
            ++gameAnswerAttempt;
            AudioPlaySound(1);
        }
        return;
    }
    if (gameMode == kTestMode) {
        if (code == 1) {
            // A test writes no phrase records here. PlayActionComplete turns this total into the
            // number of levels to open.
            ++primaryState.total;
            if (gameQuestionMode == 1) {
                ++resultVoice;
            }
            AudioPlaySound(0);
        } else {
            AudioPlaySound(1);
        }
        return;
    }
    if (code == 1) {
        if (firstAttempt) {
            if (gameQuestionMode == 1) {
                ++resultVoice;
            } else {
                ++resultText;
            }
            DictionaryPhraseState(gameQuestion, 1);
        }
        if (gameQuestionModeReverse) {
            AudioPlayPhrase(gameQuestion);
        } else {
            AudioPlaySound(0);
        }
        state = 136;
        return;
    }
    if (gameAnswerAttempt == 0) {
        DictionaryPhraseState(gameQuestion, 0);
    }
    // The phrase chosen by mistake is marked at every wrong press, the asked one only at the
    // first.
    if (id >= 0) {
        DictionaryPhraseState(id, 0);
    }
    ++gameAnswerAttempt;
    AudioPlaySound(1);
}

void main::PlayActionNext()
{
    if (state != 135) {
        return;
    }
    // Writing passes -1, as no single button holds the answer; the other lessons pass the right
    // answer's id, so that its button shows the feedback. With mode 1 neither adds to the results.
    // A test moves on at once, without a point.
    if (gameMode == kWritingMode) {
        PlayActionAnswer(-1, 1);
    } else if (gameMode == kTestMode) {
        if (questionState <= 3) {
            ++gameProgress;
            PlayProgressMove(false);
        }
        PlayActionComplete(1);
    } else {
        PlayActionAnswer(gameQuestion, 1);
    }
}

void main::PlayActionAnswerExpired()
{
    // The wait for the voice is counted from here.
    questionState = 5;
    questionStateTime = gameTime;
}

void main::PlayActionCompleteState(int act)
{
    // Only sets the state that GamePlay acts on at a later frame. Act 1 goes on directly, 3 waits
    // for the voice first, and 11 and 12 lead to PlayActionComplete(2), which moves on only in a
    // test. Other acts change nothing.
    switch (act) {
    case 1:
        questionState = 7;
        break;
    case 3:
        questionState = 5;
        questionStateTime = gameTime;
        break;
    case 11:
    case 12:
        questionState = 8;
        break;
    default:
        break;
    }
}

// --- Question menu ---

void main::PlayActionFav()
{
    // The cast turns a negative gameQuestion into a huge number, so this one comparison covers
    // both ends.
    if (static_cast<size_t>(gameQuestion) < phrasesLoc.size()) {
        FavUpdateList(phrasesLoc[static_cast<size_t>(gameQuestion)], 1);
    }
    MessageOff();
}

void main::PlayActionExclude()
{
    const size_t question = static_cast<size_t>(gameQuestion);
    if (questionState <= 3) {
        ++gameProgress;
        PlayProgressMove(false);
    }
    if (gameQuestion >= 0 && gameQuestion < dictState.Count()) {
        dictState[gameQuestion].state = 1;
    }
    if (gameLevel != kFavouritesLevel) {
        if (question < phrasesStates.size()) {
            phrasesStates[question] = {1, 1};
        }
        DictionaryUpdatePhraseState(gameQuestion, 1);
        if (gameLevel >= 0 && static_cast<size_t>(gameLevel) < levelAmount.size()) {
            --levelAmount[static_cast<size_t>(gameLevel)];
        }
    } else if (question < phrasesLoc.size()) {
        // Lasting at once in the phrase's own level, as the favourite's removal is, even when the
        // lesson is left before its end.
        const int level = phrasesLoc[question] / 1000;
        DictionaryUpdatePhraseStateAt(level, phrasesLoc[question] % 1000, 1);
        if (level >= 0 && static_cast<size_t>(level) < levelAmount.size()) {
            --levelAmount[static_cast<size_t>(level)];
        }
    }
    if (question < phrasesLoc.size()) {
        FavUpdateList(phrasesLoc[question], 0);
    }
    // The excluded question leaves both counts: at 4 of 10 it was first counted as 5 of 10 and now
    // makes 4 of 9. With a maximum of 1 nothing is taken off, which keeps the maximum from
    // reaching 0.
    if (gameProgressMax >= 2) {
        --gameProgressMax;
        gameProgress = std::max(0, gameProgress - 1);
        PlayProgressMove(true);
    }
    MessageOff();
    PlayActionComplete(1);
}

// --- Finishing ---

void main::PlayActionComplete(int act)
{
    if (!(act == 1 || (act == 2 && gameMode == kTestMode))) {
        return;
    }
    // If no further question can be made, the lesson does not stop here but falls through to
    // saving its results.
    if (gameProgress < gameProgressMax) {
        AudioReset();
        if (PlayShowNextQuestion()) {
            return;
        }
    }

    // The lesson's results are kept as a whole or not at all; the results screen says which.
    const int faultsBefore = storageFaults;
    // The batch has to be open before the first SavesSave below and is closed by SavesCommit after
    // the last, so that no result is stored on its own.
    platform::SettingsBatch batch(services.store);
    if (gameMode == kTestMode) {
        // A test leaves the question counter where it was.
        gameIter = primaryIter;
        long long n = gameProgressMax > 0
            ? static_cast<long long>(gameActiveLevels) * primaryState.total / gameProgressMax
            : 0;
        // The share of right answers opens the same share of levels, rounded down: 7 of 9 with 30
        // active levels gives 210 / 9 = 23. The two limits keep the loop inside the active levels
        // and inside levelStates.
        n = std::clamp<long long>(n, 0, gameActiveLevels);
        n = std::min<long long>(n, static_cast<long long>(levelStates.size()));
        int opened = 0;
        for (int i = 0; i < n; ++i) {
            levelState& level = levelStates[static_cast<size_t>(i)];
            // Only levels in state 0 are opened and given empty records; the others keep their
            // progress, and opened counts just the new ones.
            if (level.state == 0) {
                level.state = 1;
                SavesSaveString(storage::LevelRecordsName(gameLangDest, i), "", true);
                SavesSave(storage::LevelIterName(gameLangDest, i), 0, true);
                ++opened;
            }
        }
        primaryState.state = opened;
    } else {
        SavesSave(std::string(storage::kNameIter), gameIter, true);
        if (gameLevel == kFavouritesLevel) {
            DictionarySaveLevels();
            FavProgress();
        } else {
            DictionarySaveLevel(gameLevel);
            const bool known = gameLevel >= 0 && static_cast<size_t>(gameLevel) < levelStates.size();
            if (known && levelStates[static_cast<size_t>(gameLevel)].total == 100
                && primaryState.total < 100) {
                levelStates[static_cast<size_t>(gameLevel)].state = 2;
                SavesSave(storage::LevelStateName(gameLangDest, gameLevel), 2, true);
            }
        }
    }
    SavesCommit(batch);
    // The count is compared with the one from before the batch, so faults from earlier saves are
    // not blamed on this lesson.
    resultSaveFailed = storageFaults != faultsBefore;
    summariesStale = summariesStale || resultSaveFailed;
    state = 140;
}

} // namespace wordvane
