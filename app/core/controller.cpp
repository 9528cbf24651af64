// Start-up, the frame step, focus and the app clock.

#include "core/controller.h"

#include "learning/phrase_memory.h"
#include "online/audio_center_interface.h"
#include "online/voice_player.h"
#include "platform/clock.h"

#include <chrono>

namespace wordvane {

namespace {

// 2015-01-01 00:00:00 UTC in seconds since 1970-01-01 00:00:00 UTC.
constexpr long long kAppEpochUnixSeconds = 1420070400;

} // namespace

main::main(platform::Object& owner, const Services& services)
    : platform::Behaviour(owner)
    , services(services)
{
    // The lookup happens once, at construction, so a BgPlayer has to be on the owner before this
    // component is added to be found here.
    bgplayerscript = owner.GetComponent<BgPlayer>();
}

main::~main() = default;

// --- Clock ---

int main::AppTimeOf(long long unixSeconds)
{
    // Unix time 1420074000 gives 3600. Times before the app epoch come out negative, and the int
    // result holds about 68 years either side of it.
    return static_cast<int>(unixSeconds - kAppEpochUnixSeconds);
}

float main::RealTime() const
{
    return services.clock ? static_cast<float>(services.clock->realtimeSinceStartup()) : 0.0f;
}

float main::FrameDuration() const
{
    return services.clock ? services.clock->deltaTime() : 0.0f;
}

// Computed from globalTime on each call, so nothing has to tick it. It reads the clock as a double
// instead of going through RealTime(), whose float can no longer tell single seconds apart after
// 2^24 of them. Without a clock it returns globalTime unchanged.
int main::AppTime() const
{
    double real = services.clock ? services.clock->realtimeSinceStartup() : 0.0;
    return globalTime + static_cast<int>(real);
}

// --- Start-up ---

void main::Start()
{
    // 1. The request records start with empty lists.
    infoData.postVals.clear();
    downloadData.levels.clear();
    syncData.postVals.clear();
    syncData.answerData.reset();
    // Two empty lists are created up front, so indexes 0 and 1 exist before any sync has run.
    syncData.items.assign(2, {});

    // 2. Age classes: class i is i*(i+1)/2 hours.
    dictTimeIntervals = learning::MakeTimeIntervals();

    // 3. App time at which the real-time clock read zero.
    long long utcSeconds = 0;
    double real = 0;
    if (services.clock) {
        utcSeconds
            = std::chrono::floor<std::chrono::seconds>(services.clock->utcNow()).time_since_epoch().count();
        real = services.clock->realtimeSinceStartup();
    }
    // Taking the uptime off here lets AppTime() add it back later. With UTC 100 s past the app
    // epoch and an uptime of 12.9 s, globalTime is 88; at uptime 20.2 s AppTime() gives 88 + 20 =
    // 108. Both places truncate the uptime the same way.
    globalTime = AppTimeOf(utcSeconds) - static_cast<int>(real);

    // 4. Screen roots.
    const platform::Scene& scene = object().scene();
    interfaceIntroObj = scene.Find("Canvas/Intro");
    interfaceListObj = scene.Find("Canvas/List");
    interfaceGameObj = scene.Find("Canvas/Game");
    interfaceResultObj = scene.Find("Canvas/Result");
    interfaceMenuObj = scene.Find("Canvas/Menu");
    interfaceMessageObj = scene.Find("Canvas/Message");
    listButtonsObj = scene.Find("Canvas/List/ButtonsArea/Viewport/Content");
    gameButtonsObj = scene.Find("Canvas/Game/Buttons");
    platform::Object* background = scene.Find("Canvas/Background");
    platform::Object* blocking = scene.Find("Canvas/BlockingLayer");
    // A scene without these objects leaves the pointers null instead of dereferencing a missing
    // object.
    screenBackgroundRtr = background ? &background->rectTransform() : nullptr;
    screenBlockRtr = blocking ? &blocking->rectTransform() : nullptr;

    // 5. to 8.
    ScreenBlock(0);
    static const char* const kSoundNames[] = {"questionok", "questionfail", "levelok"};
    // The position in kSoundNames is the index into soundIds: 0 for a right answer, 1 for a wrong
    // one, 2 for a finished level.
    soundIds.resize(3);
    for (int i = 0; i < 3; ++i) {
        soundIds[i] = AudioCenterInterface::loadSound(kSoundNames[i]);
    }
    StylesLoad();
    SavesLoadUser();
    SavesLoadAll();
    InterfaceLoad();

    // 9. Everything starts from the intro.
    gameTime = 0;
    helpMess = false;
    boostTime = 0;
    loadingTime = 0;
    swipeState = 0;
    gameActiveLevels = 0;
    state = 0;
    stateMenu = 0;
    stateMessage = 0;
    InterfaceSwitch();
}

// --- Frame step ---

void main::Update()
{
    // Runs ahead of the initialiser check, so saves are flushed even in frames where
    // RunInitialiser() returns true and the rest is skipped.
    SavesFlush();
    if (!RunInitialiser()) {
        platform::Vec2 screen = object().scene().screenSize();
        // The size is compared exactly with the one last stored, so a resize or rotation rebuilds
        // the layout before gestures and handlers use its units in the same frame.
        if (screen.x != screenSize.x || screen.y != screenSize.y) {
            ScreenInit();
            ScreenUpdate(true);
        }
        Gestures();
        KeyboardFrame();
        // A back press uses up the frame: the handler is skipped, and a state set by BackKey() is
        // first handled in a later frame.
        if (!BackKey()) {
            RunHandler();
        }
    }
    StorageMessageDue();
    SetFrameRate();
}

void main::SetFrameRate()
{
    // A transfer in flight is answered at the next frame at the earliest, so it runs as fast as an
    // animation does.
    const bool transferring = SyncReqRunning() || downloadRequestTask != nullptr;
    // The comparison includes equality, so with both times at 0 after Start() the app begins at
    // maxFrameRate.
    int rate = gameTime <= boostTime || transferring ? maxFrameRate : minFrameRate;
    if (services.setTargetFrameRate) {
        services.setTargetFrameRate(rate);
    }
}

void main::FrameRateBoost(float until)
{
    // A boost can be extended but not shortened: with boostTime at 5, a call with 3 changes
    // nothing and a call with 8 moves the end to 8.
    if (until > boostTime) {
        boostTime = until;
    }
}

// --- Focus ---

void main::OnApplicationFocus(bool focus)
{
    if (!focus) {
        return;
    }
    // The setting is read again on each return to the app, because the user may have changed it
    // while the app was in the background.
    bool rotate = AudioCenterInterface::GetAutorotateSettings() != 0;
    if (services.setAutorotation) {
        services.setAutorotation(rotate);
    }
}

} // namespace wordvane
