// The play screen's header: the menu icon and the lesson's progress bar. Building it is also when
// the lesson's length is decided.

#include "core/controller.h"
#include "play/play_scene.h"
#include "ui/behaviours/action_move.h"
#include "ui/behaviours/game_progress.h"

#include <algorithm>
#include <cmath>

namespace wordvane {

namespace {


} // namespace

// Sets the header up for a new lesson: it builds and wires the objects, then fixes gameProgress
// and gameProgressMax. Sizes and positions are left to PlayHeadShow, so nothing here reads
// screenAreas.
void main::PlayHeadCreate()
{
    EnsurePlayHead(*this);
    Object* head = interfaceGameObj ? interfaceGameObj->Child("Head") : nullptr;
    if (head) {
        if (Object* icon = head->Find("ButtonTitleIcon")) {
            UIButtonImageCreate(
                *icon, CurrentSkin().headIconMenuColor, [this] { MenuOpen(100, 0); }, nullptr);
        }
        if (Object* background = head->Find("Progress/Background")) {
            progressscript = background->GetComponent<GameProgress>();
        }
    }

    // The lesson length: a share of the nominal length, whatever the number of open phrases.
    gameProgress = 0;
    gameProgressMax = 0;
    // Test mode counts the whole dictionary, other modes the entries whose state is 0. When no
    // entry counts, the length stays 0 and the scaling below is skipped.
    for (int i = 0; i < dictState.Count(); ++i) {
        if (gameMode == kTestMode || dictState[i].state == 0) {
            ++gameProgressMax;
        }
    }
    if (gameProgressMax > 0) {
        if (gameMode == kTestMode) {
            gameProgressMax = std::min(gameProgressMax, testQuestionsMax);
        } else if (!gameLessonSizeArray.empty()) {
            // A size outside the array picks its nearest end. The empty check has to come first,
            // since the upper bound would otherwise be -1.
            const size_t index = static_cast<size_t>(
                std::clamp(gameLessonSize, 0, static_cast<int>(gameLessonSizeArray.size()) - 1));
            // With maxLevelItems 100, sizes 5, 10, 20 and index 1, the length is 100 / 20 * 10 =
            // 50. The last size gives maxLevelItems in full.
            const float length = static_cast<float>(maxLevelItems)
                / static_cast<float>(gameLessonSizeArray.back())
                * static_cast<float>(gameLessonSizeArray[index]);
            // Halves go to the even neighbour.
            gameProgressMax = static_cast<int>(std::nearbyint(length));
        }
    }
    if (progressscript) {
        progressscript->SetVal(0);
    }
}

void main::PlayHeadShow(bool first)
{
    if (!interfaceGameObj || screenAreas.size() < 2) {
        return;
    }
    Object* head = interfaceGameObj->Child("Head");
    if (!head) {
        return;
    }
    const screenSkin skin = CurrentSkin();
    if (Object* icon = head->Find("ButtonTitleIcon")) {
        const Vec2 button = skin.headIconButtonSize * baseUnit;
        const Vec2 image = skin.headIconSize * baseUnit;
        RectTransform& rect = UIButtonImageUpdate(*icon, {button.x, button.y, image.x, image.y});
        const float height = rect.size().y;
        // An area's y is its top edge, but the button is held by its lower left corner, so the
        // height comes off: top 400 and height 60 give 340.
        rect.SetLocalPosition({screenAreas[0].x, screenAreas[0].y - height, 0});
        screenAreas[0].w = height;
    }
    PlayProgressBarShow();
    RectTransform& headRect = head->rectTransform();
    headRect.SetLocalPosition({0, 0, 0});
    // Only the first question of a lesson brings the header in.
    if (first && gameProgress == 0 && gameIter <= primaryIter + 1) {
        if (auto* move = head->GetComponent<ActionMove>()) {
            move->Action({0, 1, 0}, true, 0, 0.5f, 0.3f * screenSize.y);
        }
    }
}

void main::PlayProgressBarShow()
{
    Object* head = interfaceGameObj ? interfaceGameObj->Child("Head") : nullptr;
    if (!head || screenAreas.size() < 2) {
        return;
    }
    const screenSkin skin = CurrentSkin();
    const Vec4 area = screenAreas[1];
    const float h = skin.gameProgressBarSize * baseUnit;
    // Levels the bar's middle with the icon button's: top 400, button 60 and bar 10 give 400 - 30
    // - 5 = 365, so the bar runs from 365 to 375.
    const float y = area.y - skin.headIconButtonSize.y * baseUnit / 2 - h / 2;
    if (Object* bar = head->Find("Progress/Bar")) {
        if (auto* image = bar->GetComponent<platform::Image>()) {
            image->SetColor(skin.gameProgressBarColor);
        }
        RectTransform& rect = bar->rectTransform();
        rect.SetSize({area.z, h});
        rect.SetLocalPosition({area.x, y, 0});
    }
    if (Object* background = head->Find("Progress/Background")) {
        if (auto* image = background->GetComponent<platform::Image>()) {
            image->SetColor(skin.gameProgressBarBackground);
        }
        RectTransform& rect = background->rectTransform();
        rect.SetSize({area.z, h});
        // The background is placed by its right end: x -150 and width 300 give 150, so it covers
        // the bar's span.
        rect.SetLocalPosition({area.x + area.z, y, 0});
    }
}

} // namespace wordvane
