// The state table: which initialiser or per-frame handler runs for each state number, and the
// initialisers and clock-only handlers of the navigation and results screens.

#include "core/controller.h"

#include "online/audio_center_interface.h"
#include "ui/behaviours/game_progress.h"

namespace wordvane {

namespace {


} // namespace

bool main::RunInitialiser()
{
    switch (state) {
    case 0:
        GameIntroInit();
        return true;
    case 30:
        GameSetupInit();
        return true;
    case 50:
        GameLoadInit(false);
        return true;
    case 60:
        GameSyncInit();
        return true;
    case 100:
        GamePartInit(false);
        return true;
    case 110:
        GameLevelInit();
        return true;
    case 120:
        GameModeInit();
        return true;
    case 130:
        GamePlayInit();
        return true;
    case 140:
        GameResultInit();
        return true;
    default:
        return false;
    }
}

void main::RunHandler()
{
    switch (state) {
    case 5:
    case 6:
    case 7:
        GameIntro();
        break;
    case 35:
        GameSetup();
        break;
    case 45:
        GameDownload();
        break;
    case 55:
    case 56:
        GameLoad();
        break;
    case 65:
    case 66:
    case 67:
        GameSync();
        break;
    case 105:
        GamePart();
        break;
    case 115:
        GameLevel();
        break;
    case 125:
        GameMode();
        break;
    case 132:
        GamePlayLoad();
        break;
    case 135:
    case 136:
        GamePlay();
        break;
    case 145:
        GameResult();
        break;
    default:
        break; // states that wait for a message button run nothing
    }
}

// --- Per-frame handlers ---

void main::GameIntro()
{
    gameTime += FrameDuration();
    if (state != 7 && Info() != 0) {
        if (state == 5) {
            state = 7;
        } else if (state == 6) {
            state = 30;
        }
    }
}

void main::GameSetup()
{
    gameTime += FrameDuration();
}
void main::GamePart()
{
    gameTime += FrameDuration();
}
void main::GameLevel()
{
    gameTime += FrameDuration();
}
void main::GameMode()
{
    gameTime += FrameDuration();
}
void main::GameResult()
{
    gameTime += FrameDuration();
    if (!resultFiguresHeld) {
        return;
    }
    // Dropped by the store: the storage message says so, and the figures never show.
    if (storageFaults != resultFaults) {
        resultFiguresHeld = false;
        return;
    }
    if (SavesPending()) {
        return;
    }
    resultFiguresHeld = false;
    ResultFiguresActive(true);
    const bool first = stateMessage == 0 && stateMenu == 0;
    if (gameMode == kTestMode) {
        ResultStateShow(first);
    } else {
        ResultDetailsShow(first);
    }
    ResultTotalShow(first);
    if (resultSoundDue) {
        AudioPlaySound(2);
    }
}

void main::GameClose()
{
    AudioCenterInterface::TaskToBack();
}

// --- Initialisers ---

void main::GameIntroInit()
{
    infoData.state = 0;
    state = 0;
    AudioReset();
    ScreenInit();
    InterfaceSwitch();
    IntroCreate();
    ScreenUpdate(false);
    // Said before anything else: nothing the learner does from here on will be kept, or what was
    // kept before was found damaged.
    if (StorageUnwritable()) {
        StorageMessage();
    } else {
        StoreDamagedMessage();
    }
    state = 5;
}

void main::GameSetupInit()
{
    // The first screen waits until the learner has read that the data folder cannot be written,
    // or that the store was found damaged.
    if (storageMessageOpen && stateMessage != 0) {
        return;
    }
    if (gameLangSrc != 0 || gameLangDest != 0) {
        ScreenClear();
        state = 50;
        return;
    }
    // First start of a profile: the native language follows the device, the learner chooses.
    state = 30;
    AudioReset();
    ScreenInit();
    InterfaceSwitch();
    const std::string& language = services.deviceLanguage.language;
    const int previousSrc = gameLangSrc;
    const int previousDest = gameLangDest;
    if (language == "en" && LearnableLanguage(platform::kSpanishLanguage)) {
        // An English speaker has nothing to learn in the English course.
        gameLangSrc = platform::kEnglishLanguage;
        gameLangDest = platform::kSpanishLanguage;
    } else if (language == "ru") {
        gameLangSrc = 1;
    } else if (language == "fr") {
        gameLangSrc = 3;
    } else if (language == "pt") {
        gameLangSrc = 6;
    } else {
        gameLangSrc = 2;
    }
    SavesSave("src", gameLangSrc, true);
    SavesSave("dest", gameLangDest, true);
    ScreenClear();
    // Entry 0 names the learned language, so a changed learned language reloads as well.
    if (gameLangSrc != previousSrc || gameLangDest != previousDest) {
        InterfaceLoad();
    }
    MenuOpen(120, 0);
    state = 35;
}

bool main::LearnableLanguage(int language) const
{
    return language >= 0 && static_cast<size_t>(language) < gameLevelsMax.size()
        && gameLevelsMax[static_cast<size_t>(language)] >= 1;
}

bool main::HasAccount() const
{
    return !AccountFormFields().empty();
}

void main::GamePartInit(bool recreate)
{
    if (recreate) {
        PartHeadCreate();
        PartListCreate();
        return;
    }
    // Whatever a sync or a failed save left behind, the part list shows what is stored.
    if (summariesStale) {
        GameLoadInit(false);
        return;
    }
    long long now = AppTime();
    if (now >= static_cast<long long>(SavesLoadTime("sync", true)) + syncPeriod && HasAccount()) {
        state = 60;
        return;
    }
    int infoTime = SavesLoadTime("info_time", false);
    if (infoTime != 1 && now >= static_cast<long long>(infoTime) + infoReqPeriod) {
        GameLoadInit(true);
        return;
    }
    state = 100;
    AudioReset();
    ScreenInit();
    InterfaceSwitch();
    PartHeadCreate();
    PartListCreate();
    ScreenUpdate(false);
    helpMess = false;
    state = 105;
}

void main::GameLevelInit()
{
    state = 110;
    AudioReset();
    ScreenInit();
    InterfaceSwitch();
    LevelHeadCreate();
    LevelListCreate();
    ScreenUpdate(false);
    helpMess = false;
    state = 115;
}

void main::GameModeInit()
{
    state = 120;
    AudioReset();
    ScreenInit();
    InterfaceSwitch();
    ModeHeadCreate();
    ModeListCreate();
    ScreenUpdate(false);
    state = 125;
}

main::levelState main::LevelSummary(int level) const
{
    if (level == kFavouritesLevel) {
        return favState;
    }
    if (level >= 0 && static_cast<size_t>(level) < levelStates.size()) {
        return levelStates[static_cast<size_t>(level)];
    }
    return {};
}

void main::GamePlayInit()
{
    state = 130;
    phrasesLoc.clear();
    primaryIter = gameIter;
    if (gameMode < kTestMode) {
        primaryState = LevelSummary(gameLevel);
    } else {
        primaryState = levelState {0, 0, 0, 1};
    }
    resultText = 0;
    resultVoice = 0;
    AudioReset();
    ScreenInit();
    InterfaceSwitch();
    // The play header is built with the first lesson; until then the header's builder sets it.
    platform::Object* bar = interfaceGameObj ? interfaceGameObj->Find("Head/Progress/Background") : nullptr;
    progressscript = bar ? bar->GetComponent<GameProgress>() : nullptr;
    ScreenClear();
    // A favourites lesson shows no hints: it counts as already having shown one.
    helpMess = gameMode <= 9 && gameLevel == kFavouritesLevel;
    state = 132;
}

void main::GameResultInit()
{
    state = 140;
    AudioReset();
    ScreenInit();
    InterfaceSwitch();
    ResultHeadCreate();
    ResultContinueCreate();
    if (gameMode == kTestMode) {
        ResultStateCreate();
    } else {
        ResultDetailsCreate();
    }
    ResultTotalCreate();
    // Figures the store did not keep are not shown, and figures still waiting for another
    // program's lock on the store only once they are kept (GameResult).
    const bool failed = resultSaveFailed;
    resultSaveFailed = false;
    resultFiguresHeld = !failed && SavesPending();
    resultFaults = storageFaults;
    ResultFiguresActive(!failed && !resultFiguresHeld);
    ScreenUpdate(false);
    bool levelOk = gameMode == kTestMode ? primaryState.state == 1
                                         : LevelSummary(gameLevel).total == 100 && primaryState.total < 100;
    resultSoundDue = levelOk && resultFiguresHeld;
    state = 145;
    // Results that were not stored are not celebrated as kept: the storage message says so.
    if (failed) {
        StorageMessage();
        return;
    }
    if (levelOk && !resultFiguresHeld) {
        AudioPlaySound(2);
    }
}

} // namespace wordvane
