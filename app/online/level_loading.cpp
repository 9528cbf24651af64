// The loading screen before the part list: the optional info re-check, then the level overview
// pass that summarises every level of the learned language, spread over frames.

#include "core/controller.h"

#include <algorithm>

namespace wordvane {

void main::GameLoadInit(bool recheck)
{
    state = 50;
    GetInfoRequestDrop();
    infoData.state = 0;
    const bool known = gameLangDest >= 0 && static_cast<size_t>(gameLangDest) < gameLevelsMax.size();
    gameActiveLevels = known ? gameLevelsMax[static_cast<size_t>(gameLangDest)] : 0;
    // The summaries and favourites lists of every level, empty, with the favourites read from the store.
    DictionaryLevelsReset();
    summariesStale = false;
    levelOverviewCount = 0;
    AudioReset();
    ScreenInit();
    InterfaceSwitch();
    ScreenClear();
    LoadCreate(0);
    ScreenUpdate(false);
    state = recheck ? 56 : 55;
}

void main::GameLoad()
{
    gameTime += FrameDuration();
    if (state == 56) {
        const int result = Info();
        if (result == 1) {
            state = 50;
        } else if (result < 0) {
            state = 59;
            GameInfoError(result);
        }
        return;
    }
    if (state != 55) {
        return;
    }
    const double budget = minFrameRate > 0 ? 1.0 / minFrameRate : 0.0;
    const double frameStart = RealTime();
    const int levels = std::min(gameActiveLevels, static_cast<int>(levelStates.size()));
    int addedThisFrame = 0;
    while (levelOverviewCount < levels) {
        DictionaryLevelOverview(levelOverviewCount);
        ++levelOverviewCount;
        ++addedThisFrame;
        if (RealTime() > frameStart + budget || addedThisFrame >= 100) {
            break;
        }
    }
    if (levelOverviewCount >= levels) {
        state = 100;
    }
}

} // namespace wordvane
