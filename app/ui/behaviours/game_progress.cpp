#include "ui/behaviours/game_progress.h"

#include "ui/behaviours/behaviour_support.h"

namespace wordvane {

GameProgress::GameProgress(platform::Object& owner)
    : platform::Behaviour(owner)
    , rtr(&owner.rectTransform())
    , mainscript(FindController(owner))
{
}

void GameProgress::SetVal(float fraction)
{
    rtr->SetLocalScale({1 - fraction, rtr->localScale().y, rtr->localScale().z});
    state = 0;
}

void GameProgress::MoveVal(float fraction)
{
    if (!mainscript) {
        mainscript = FindController(object());
    }
    // Without a positive speed a move could never end, so it is shown at once.
    if (TweenCompletesAtOnce(mainscript, alwaysAnimate) || !(speed > 0)) {
        SetVal(fraction);
        return;
    }
    startTime = mainscript->gameTime;
    startVal = rtr->localScale().x;
    val = 1 - fraction;
    mainscript->FrameRateBoost(startTime + 1 / speed);
    state = 1;
}

void GameProgress::Update()
{
    if (state != 1 || !mainscript) {
        return;
    }
    // Reaching or passing the target is the same as the share of the way covered reaching 1.
    float covered = speed * (mainscript->gameTime - startTime);
    float x = startVal + (val - startVal) * covered;
    if (covered >= 1 || val == startVal) {
        x = val;
        state = 0;
    }
    rtr->SetLocalScale({x, rtr->localScale().y, rtr->localScale().z});
}

void GameProgress::OnDisable()
{
    state = 0;
}

} // namespace wordvane
