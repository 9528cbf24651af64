#pragma once
// The controller `main`: the one object that owns every piece of the app's state.
//
// Sections:
//   --- Record types ---        the value and reference records nested in the controller
//   --- Tunables ---            built-in defaults, in the order of their table
//   --- Web addresses ---
//   --- Profile settings ---    mirrored from the settings store
//   --- Controller state ---
//   --- Learning data ---
//   --- Scene-supplied handles ---
//   --- Operations ---          one fragment per subsystem; each defines its part in its own folder

#include "core/services.h"
#include "platform/course_constants.h"
#include "platform/dotnet_list.h"
#include "platform/geometry.h"
#include "platform/nrbf.h"
#include "platform/scene.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace wordvane {

class BgPlayer;
class GameProgress;

// Inclusive on both ends, as the app's state and setting ranges are written.
inline bool InRange(int value, int low, int high)
{
    return value >= low && value <= high;
}

// Lives on the scene object "Main": object.AddComponent<main>(services). The scene runs Start once
// and Update every frame; tests may call them directly.
class main : public platform::Behaviour {
public:
    using Vec2 = platform::Vec2;
    using Vec3 = platform::Vec3;
    using Vec4 = platform::Vec4;
    using Color = platform::Color;
    using Object = platform::Object;
    using RectTransform = platform::RectTransform;
    using Picture = platform::Picture;

    // An action bound to a button: no argument, no result.
    using Action = std::function<void()>;
    // A selector row's value function: takes the act, returns the value the row shows.
    using ActionFun = std::function<int(int)>;
    // Templates are registered with the scene and only borrowed here.
    using ObjectTemplate = const platform::Template*;
    using PictureRef = std::shared_ptr<Picture>;

    // --- Record types ---

    // Stored byte for byte as the record stream codec reads and writes it.
    using phraseState2 = platform::NrbfPhraseRecord;

    struct levelState {
        float progressX = 0;
        float progressY = 0;
        int total = 0;
        int state = 0;
        friend bool operator==(const levelState&, const levelState&) = default;
    };

    struct infoItem {
        int state = 0;
        std::vector<std::string> postVals;
        float mtime = 0;
        int siteState = 0;
        std::string siteData;
    };

    struct downloadItem {
        int state = 0;
        std::string url;
        float mtime = 0;
        int reqNum = 0;
        int reqState = 0;
        std::vector<int> levels;
    };

    struct syncItem {
        int state = 0;
        std::string url;
        std::vector<std::string> postVals;
        float mtime = 0;
        int reqNum = 0;
        int reqState = 0;
        int answerMode = 0;
        std::string answerText;
        // None until the first binary answer arrives.
        std::optional<std::vector<uint8_t>> answerData;
        std::vector<std::vector<int>> items;
    };

    struct menuItem {
        int type = 0;
        int col = 0;
        int align = 0;
        int style = 0;
        int width = 0;
        int pos = 0;
        Vec2 padding;
        std::vector<int> items;
        std::vector<std::string> names;
        std::string text;
        PictureRef img = nullptr;
        Action fun;
        ActionFun actionFun;
    };

    struct buttonStyle {
        float fontSize = 0;
        int fontStyle = 0;
        Color fontColor {0, 0, 0, 0};
        Color fontColorOk {0, 0, 0, 0};
        Color fontColorFail {0, 0, 0, 0};
        Color bgColor {0, 0, 0, 0};
        Color bgColorOk {0, 0, 0, 0};
        Color bgColorFail {0, 0, 0, 0};
        Vec2 size;
        Vec2 padding;
        int align = 0;
    };

    struct itemStyle {
        float titleFontSize = 0;
        Color titleFontColor {0, 0, 0, 0};
        int titleFontStyle = 0;
        float fontSize = 0;
        Color fontColor {0, 0, 0, 0};
        int fontStyle = 0;
        float descFontSize = 0;
        Color descFontColor {0, 0, 0, 0};
        int descFontStyle = 0;
        Color bgColor {0, 0, 0, 0};
        Color checkFontColor {0, 0, 0, 0};
        Color bgCheckColor {0, 0, 0, 0};
        Color bgTestColor {0, 0, 0, 0};
        Color inactiveBgColor {0, 0, 0, 0};
        Vec3 padding;
        float progressBarSize = 0;
        Color progressBarBackground {0, 0, 0, 0};
        Color progressBarColor {0, 0, 0, 0};
        Color progressBarVoiceColor {0, 0, 0, 0};
        Color iconColor {0, 0, 0, 0};
        Vec2 bgSize;
        Vec2 iconSize;
        Color iconLockColor {0, 0, 0, 0};
        Color iconCompleteColor {0, 0, 0, 0};
        Color iconLearnColor {0, 0, 0, 0};
        Color iconListenColor {0, 0, 0, 0};
        Color iconWritingColor {0, 0, 0, 0};
        Color iconReadingColor {0, 0, 0, 0};
    };

    // Style fields hold indices into buttonStyles, except partStyle, levelStyle and modeStyle,
    // which index itemStyles.
    struct screenSkin {
        Color gameBackgroundColor {0, 0, 0, 0};
        PictureRef gameBackgroundTexture = nullptr;
        float gameBackgroundTextureMode = 0;
        float gameProgressBarSize = 0;
        Color gameProgressBarColor {0, 0, 0, 0};
        Color gameProgressBarBackground {0, 0, 0, 0};
        Vec2 headIconButtonSize;
        Vec2 headIconSize;
        Color headIconBackColor {0, 0, 0, 0};
        Color headIconMenuColor {0, 0, 0, 0};
        int headButtonTitleStyle = 0;
        int dictionaryTitleStyle = 0;
        int dictionaryStyle = 0;
        int gameButtonQuestionStyle = 0;
        int gameButtonAnswerStyle = 0;
        int gameButtonNextStyle = 0;
        int gameButtonStagesStyle = 0;
        Vec2 gameButtonAnswerMargin;
        Color sliderColor {0, 0, 0, 0};
        float sliderSize = 0;
        int partStyle = 0;
        Vec2 partButtonMargin;
        float appIconSize = 0;
        int levelStyle = 0;
        Vec2 levelButtonMargin;
        int modeStyle = 0;
        Vec2 modeButtonMargin;
        int resultButtonContinueStyle = 0;
        int resultTotalStyle = 0;
        int resultTotalPercentStyle = 0;
        int resultDetailStateStyle = 0;
        int resultDetailTitleStyle = 0;
        Vec2 resultDetailIconSize;
        Color resultDetailIconColor {0, 0, 0, 0};
        Color resultDetailIconVoiceColor {0, 0, 0, 0};
        int resultStateDescriptionStyle = 0;
        Vec3 resultMargin;
        Color menuColorMask {0, 0, 0, 0};
        Color menuColorBg {0, 0, 0, 0};
        int menuButtonStyle = 0;
        int menuButtonInactiveStyle = 0;
        int menuButtonAdditionalStyle = 0;
        int menuTextStyle = 0;
        int menuSelectTitleStyle = 0;
        int menuSelectArrowStyle = 0;
        float menuSelectArrowSize = 0;
        int menuImageDownStyle = 0;
        Vec2 menuItemMargin;
        int menuEditStyle = 0;
        Color messageColorMask {0, 0, 0, 0};
        Color messageColorBg {0, 0, 0, 0};
        int messageButtonStyle = 0;
        int messageTextStyle = 0;
        int messageTextBoldStyle = 0;
        int messageTitleStyle = 0;
        Vec2 messageMargin;
        Color loadIconColor {0, 0, 0, 0};
        Vec2 loadIconSize;
        int downloadTitleStyle = 0;
        Vec2 downloadBarSize;
        Color downloadBarColor {0, 0, 0, 0};
        Color downloadBarBackground {0, 0, 0, 0};
    };

    // The services are borrowed for the controller's whole life.
    main(platform::Object& owner, const Services& services);
    ~main() override;
    main(const main&) = delete;
    main& operator=(const main&) = delete;

    Services services;

    // --- Tunables ---

    // Level and mode numbers that mean more than their value.
    static constexpr int kFavouritesLevel = 991;
    static constexpr int kWritingMode = 3;
    static constexpr int kTestMode = 10;

    std::vector<int> gameLevelsMax {
        platform::kEnglishCourseLevels, 0, platform::kSpanishCourseLevels, 0, -1, -1, 0};
    std::vector<int> gamePartSizeArray {
        10, 22, 34, 50, 66, 82, 98, 114, 130, 150, 170, 190, 210, 230, 250, 270, 290, 310, 330, 350};
    int maxLevelItems = 30;
    int testQuestionsMax = 60;
    int testLevelsNum = 5;
    float dictIntroRateThreshold = 0.3f;
    float dictListenRateThreshold = 0.7f;
    int dictPhraseQuestionMinFreq = 3;
    int dictPhraseAnswerMinFreq = 1;
    std::vector<int> gameLessonSizeArray {8, 15, 30};
    std::vector<float> gameReverseTaskArray {0.0f, 0.1f, 0.2f, 0.3f, 0.5f, 0.8f, 1.0f};
    int minFrameRate = 31;
    int maxFrameRate = 61;
    int maxUsers = 5;
    float levelLoadingTimeout = 20;
    float swipeMenuArea = 1.5f;
    float swipeMenuDist = 2;
    float swipeQuestionDist = 3;
    int infoReqPeriod = 86400;
    int infoReqTimeout = 2;
    int syncReqTimeout = 30;
    int syncDownloadTimeout = 180;
    int syncPeriod = 86400;
    int levelDownloadTimeout = 180;
    int maxPhraseDataItems = 20;
    // Filled at start-up: 128 age classes in seconds.
    std::vector<int> dictTimeIntervals;
    float learnRate = 0.17f;
    int lessonNewPhrases = 8;

    // --- Web addresses ---
    // The application points these at another host (the local service) from its options.

    std::string siteUrl = "https://wordvane.example/wordvanemulti/";
    std::string dataUrl = "https://wordvane.example/account/";
    std::string privacyUrl = "https://wordvane.example/wordvanemulti/privacy-policy.html";
    std::string dictionaryUrl = "https://wordvane.example/dictionary/";
    std::string contactEmail = "support@wordvane.example";

    // --- Profile settings ---

    int gameLangSrc = 0;
    int gameLangDest = 0;
    int gameSkin = 0;
    int gameScale = 3;
    int gameLessonSize = 1;
    int gameVoiceVolume = 5;
    int gameSoundVolume = 2;
    int gameReverseTask = 2;
    int gameAnimation = 1;
    int gameIter = 0;
    int gameHelp = 0;
    int gameUser = 0;

    // --- Controller state ---

    int state = 0;
    int stateMenu = 0;
    int stateMessage = 0;
    float gameTime = 0;
    int globalTime = 0;
    float boostTime = 0;
    float loadingTime = 0;
    int swipeState = 0;
    Vec3 swipePos;
    bool helpMess = false;
    // The "sound is off" message was shown in this run.
    bool soundOffTold = false;
    int gameActiveLevels = 0;
    int gamePart = 0;
    int gameLevel = 0;
    int gameMode = 0;
    int gameQuestion = 0;
    int gameQuestionMode = 0;
    bool gameQuestionModeReverse = false;
    int gameAnswerAttempt = 0;
    int gameAnswerStage = 0;
    int gameAnswerStageMax = 0;
    std::vector<std::string> gameAnswerStages;
    std::vector<int> gameAnswerList;
    int gameProgress = 0;
    int gameProgressMax = 0;
    int questionState = 0;
    float questionStateTime = 0;
    int primaryIter = 0;
    levelState primaryState;
    levelState favState;
    int resultText = 0;
    int resultVoice = 0;
    std::vector<int> menuSettingsPrimary;
    std::vector<int> userIds;
    std::vector<Object*> menuLayers;
    std::vector<menuItem> menuItems;
    std::vector<menuItem> messageItems;
    std::vector<buttonStyle> buttonStyles;
    std::vector<itemStyle> itemStyles;
    std::vector<screenSkin> screenSkins;
    std::vector<std::string> phrasesInterface;
    float baseUnit = 0;
    float baseUnitAdaptive = 0;
    Vec2 screenSize;
    std::vector<Vec4> screenAreas;
    std::vector<Vec4> screenAreasMenu;
    std::vector<Vec4> screenAreasMessage;
    std::vector<Vec2> buttonSizes;
    std::vector<Vec2> buttonVariantSizes;
    std::vector<std::vector<int>> buttonVariantIds;
    std::vector<int> buttonVariantList;

    // --- Learning data ---

    platform::DotNetList<phraseState2> dictState;
    std::vector<Vec2> phrasesStates;
    std::vector<int> phrasesLoc;
    std::vector<std::string> phrasesSrc;
    std::vector<std::string> phrasesDest;
    std::vector<levelState> levelStates;
    std::vector<int> levelAmount;
    std::vector<std::vector<int>> favLevels;
    std::vector<std::vector<Vec2>> favStates;
    std::vector<int> transLevels;
    std::vector<std::vector<std::string>> transPhrases;
    infoItem infoData;
    downloadItem downloadData;
    syncItem syncData;
    std::vector<int> soundIds {0, 0, 0};

    // Failed writes of the settings store so far, and whether the storage message waits or shows.
    int storageFaults = 0;
    bool storageMessagePending = false;
    bool storageMessageOpen = false;
    // The message that the store was found damaged was shown in this run.
    bool storeDamageTold = false;
    // The last lesson's results could not be stored.
    bool resultSaveFailed = false;
    // The results screen waits for the lesson's writes to get past another program's lock on the
    // store before it shows its figures (and the completion sound); storageFaults when it began.
    bool resultFiguresHeld = false;
    bool resultSoundDue = false;
    int resultFaults = 0;
    // The level summaries may differ from the store (a sync stored an item, a lesson was not kept):
    // the part list has the overview pass build them again before it shows.
    bool summariesStale = false;
    // storageFaults when the running sync began.
    int syncStorageFaults = 0;
    // The HTTP status of the last sync request that failed with one, else 0.
    long syncFailedStatus = 0;
    // When a sync that ended well goes on to loading: its panel says "synchronised" till then.
    float syncDoneUntil = 0;

    // --- Scene-supplied handles ---
    // Templates and images are given by the scene set-up; the controller only reads them.

    ObjectTemplate buttonPrefab = nullptr;
    ObjectTemplate partPrefab = nullptr;
    ObjectTemplate levelPrefab = nullptr;
    ObjectTemplate modePrefab = nullptr;
    ObjectTemplate listButtonPrefab = nullptr;
    ObjectTemplate itemSelectPrefab = nullptr;
    ObjectTemplate uiButtonPrefab = nullptr;
    ObjectTemplate uiButtonImagePrefab = nullptr;
    ObjectTemplate uiTextPrefab = nullptr;
    ObjectTemplate uiEditPrefab = nullptr;
    ObjectTemplate menuPrefab = nullptr;
    ObjectTemplate loadPrefab = nullptr;
    ObjectTemplate downloadPrefab = nullptr;

    PictureRef iconLock = nullptr;
    PictureRef iconLearn = nullptr;
    PictureRef iconListen = nullptr;
    PictureRef iconWriting = nullptr;
    PictureRef iconReading = nullptr;
    PictureRef iconDown = nullptr;
    PictureRef iconComplete = nullptr;
    PictureRef iconBack = nullptr;
    PictureRef iconMenu = nullptr;
    PictureRef iconGlyphkin = nullptr;
    PictureRef iconTallymoor = nullptr;

    // Screen roots and rectangles, found by scene path at start-up.
    Object* interfaceIntroObj = nullptr;
    Object* interfaceListObj = nullptr;
    Object* interfaceGameObj = nullptr;
    Object* interfaceResultObj = nullptr;
    Object* interfaceMenuObj = nullptr;
    Object* interfaceMessageObj = nullptr;
    Object* listButtonsObj = nullptr;
    Object* gameButtonsObj = nullptr;
    RectTransform* screenBackgroundRtr = nullptr;
    RectTransform* screenBlockRtr = nullptr;

    BgPlayer* bgplayerscript = nullptr;
    GameProgress* progressscript = nullptr;
    GameProgress* downloadprogressscript = nullptr;

    // --- Operations ---

#include "core/core_operations.inc"
#include "core/keyboard_operations.inc"
#include "learning/learning_operations.inc"
#include "online/online_operations.inc"
#include "play/play_operations.inc"
#include "screens/screens_operations.inc"
#include "storage/storage_operations.inc"
#include "ui/ui_operations.inc"
};

} // namespace wordvane
