// The results screen after a lesson or a test: title, the counted-up total, the lesson's two rows
// or the test's sentence, and the continue button.
//
// Sections:
//   --- Building ---
//   --- Layout ---
//   --- Count-ups and continue ---

#include "core/controller.h"
#include "play/play_scene.h"
#include "ui/behaviours/action_count.h"
#include "ui/behaviours/action_move.h"

#include <algorithm>

namespace wordvane {

namespace {


// A square screen counts as portrait.
bool Landscape(platform::Vec2 screen)
{
    return screen.x > screen.y;
}

// Moves an object in over half a second and then runs done. If the object has no ActionMove, done
// runs at once, so a count-up that waits for the slide still starts. With a null object done is
// not run.
void Slide(platform::Object* object, platform::Vec3 direction, float delay, float distance,
    std::function<void()> done = {})
{
    if (!object) {
        return;
    }
    if (auto* move = object->GetComponent<ActionMove>()) {
        move->Action(direction, true, delay, 0.5f, distance, std::move(done));
    } else if (done) {
        done();
    }
}

} // namespace

// --- Building ---

void main::ResultHeadCreate()
{
    // The template comes first because EnsureResultObjects makes the continue button from
    // buttonPrefab.
    if (!buttonPrefab) {
        AttachPlayTemplates(*this);
    }
    EnsureResultObjects(*this);
    Object* title = interfaceResultObj ? interfaceResultObj->Find("Head/Title") : nullptr;
    if (!title) {
        return;
    }
    std::string text;
    // Test mode is checked before the level, so a test shows its own title even when gameLevel is
    // the favourites level.
    if (gameMode == kTestMode) {
        text = InterfaceText(77);
    } else if (gameLevel == kFavouritesLevel) {
        text = InterfaceText(167);
    } else {
        text = InterfaceText(1) + " " + DictionaryLevelName(gameLevel);
    }
    UITextCreate(*title, text, CurrentSkin().headButtonTitleStyle);
}

void main::ResultContinueCreate()
{
    EnsureResultObjects(*this);
    if (Object* button = interfaceResultObj ? interfaceResultObj->Child("Continue") : nullptr) {
        UIButtonCreate(*button, InterfaceText(7), CurrentSkin().resultButtonContinueStyle,
            [this] { ResultActionContinue(); });
    }
}

void main::ResultDetailsCreateElem(const std::string& objName, Color iconColor, const std::string& title)
{
    Object* row = interfaceResultObj ? interfaceResultObj->Find("Details/" + objName) : nullptr;
    if (!row) {
        return;
    }
    const screenSkin skin = CurrentSkin();
    if (Object* icon = row->Child("Icon")) {
        // The icon serves as a coloured disc behind the count, so it gets no click action.
        UIButtonImageCreate(*icon, iconColor, nullptr, nullptr);
    }
    if (Object* count = row->Child("State")) {
        UITextCreate(*count, "0", skin.resultDetailStateStyle);
    }
    if (Object* text = row->Child("Title")) {
        UITextCreate(*text, title, skin.resultDetailTitleStyle);
    }
}

void main::ResultDetailsCreate()
{
    EnsureResultObjects(*this);
    if (!interfaceResultObj) {
        return;
    }
    // Details and State share the same part of the screen and outlive a single result. Switching
    // one on and the other off here, and the reverse in ResultStateCreate, clears what the
    // previous result left showing.
    if (Object* details = interfaceResultObj->Child("Details")) {
        details->SetActive(true);
    }
    if (Object* test = interfaceResultObj->Child("State")) {
        test->SetActive(false);
    }
    const screenSkin skin = CurrentSkin();
    // Writing mode has its own label for the first row; the second row's label is the same in
    // every mode.
    ResultDetailsCreateElem(
        "Area", skin.resultDetailIconColor, InterfaceText(gameMode == kWritingMode ? 98 : 60));
    ResultDetailsCreateElem("AreaVoice", skin.resultDetailIconVoiceColor, InterfaceText(61));
}

void main::ResultStateCreate()
{
    EnsureResultObjects(*this);
    if (!interfaceResultObj) {
        return;
    }
    if (Object* details = interfaceResultObj->Child("Details")) {
        details->SetActive(false);
    }
    if (Object* test = interfaceResultObj->Child("State")) {
        test->SetActive(true);
    }
    if (Object* description = interfaceResultObj->Find("State/Description")) {
        // The same number is printed and passed to TextSuf, so the wording follows the figure
        // shown.
        const int opened = primaryState.state;
        UITextCreate(*description, std::to_string(opened) + " " + TextSuf(opened, InterfaceText(75)),
            CurrentSkin().resultStateDescriptionStyle);
    }
}

void main::ResultTotalCreate()
{
    EnsureResultObjects(*this);
    if (!interfaceResultObj) {
        return;
    }
    const screenSkin skin = CurrentSkin();
    // A test counts up from nothing; a lesson from the level's total before it.
    const int start = gameMode == kTestMode ? 0 : primaryState.total;
    // This is just the opening figure. ResultActionCount later runs it to ResultTotal: a level
    // that went from 40 to 46 opens at 40.
    if (Object* digits = interfaceResultObj->Find("Total/Digits")) {
        UITextCreate(*digits, std::to_string(start), skin.resultTotalStyle);
    }
    if (Object* percent = interfaceResultObj->Find("Total/Percent")) {
        UITextCreate(*percent, "%", skin.resultTotalPercentStyle);
    }
}

// The figure the total counts up to. Favourites have their own summary in favState, so
// LevelSummary is not asked about that level.
int main::ResultTotal() const
{
    if (gameMode == kTestMode) {
        // Multiplying before dividing keeps the integer result meaningful: 2 of 3 gives 200 / 3 =
        // 66, while 2 / 3 would already be 0. A test without questions gives 0.
        return gameProgressMax > 0 ? primaryState.total * 100 / gameProgressMax : 0;
    }
    if (gameLevel == kFavouritesLevel) {
        return favState.total;
    }
    return LevelSummary(gameLevel).total;
}

// --- Layout ---

void main::ResultHeadShow(bool first)
{
    Object* head = interfaceResultObj ? interfaceResultObj->Child("Head") : nullptr;
    Object* title = head ? head->Child("Title") : nullptr;
    if (!title || screenAreas.size() < 3) {
        return;
    }
    RectTransform& rect = UITextUpdate(*title, CurrentSkin().headButtonTitleStyle, screenAreas[0].z);
    const float height = rect.size().y;
    rect.SetLocalPosition({screenAreas[0].x, screenAreas[0].y - height, 0});
    // The measured height goes into w. The details, state and total layouts subtract it from y to
    // find the title's lower edge, so this method has to run before them.
    screenAreas[0].w = height;
    head->rectTransform().SetLocalPosition({0, 0, 0});
    if (first) {
        Slide(head, {0, 1, 0}, 0, 0.3f * screenSize.y);
    }
}

void main::ResultContinueShow(bool first)
{
    Object* button = interfaceResultObj ? interfaceResultObj->Child("Continue") : nullptr;
    if (!button || screenAreas.size() < 3) {
        return;
    }
    RectTransform& rect = UIButtonUpdate(*button, CurrentSkin().resultButtonContinueStyle, screenAreas[1].z);
    rect.SetLocalPosition({screenAreas[1].x, screenAreas[1].y, 0});
    // With w set, y + w is the button's top edge, which the layouts above it use as their floor.
    // This too must come before them.
    screenAreas[1].w = rect.size().y;
    if (first) {
        Slide(button, {0, -1, 0}, 0, 0.3f * screenSize.y);
    }
}

// Lays out the inside of one row and returns it for ResultDetailsShow to place, or null when the
// row does not exist.
main::Object* main::ResultDetailsShowElem(const std::string& objName)
{
    Object* row = interfaceResultObj ? interfaceResultObj->Find("Details/" + objName) : nullptr;
    if (!row) {
        return nullptr;
    }
    const screenSkin skin = CurrentSkin();
    const Vec2 iconSize = skin.resultDetailIconSize * baseUnit;
    if (Object* icon = row->Child("Icon")) {
        RectTransform& rect = UIButtonImageUpdate(*icon, {iconSize.x, iconSize.y, iconSize.x, iconSize.y});
        rect.SetLocalPosition({0, 0, 0});
    }
    if (Object* count = row->Child("State")) {
        RectTransform& rect = UITextUpdate(*count, skin.resultDetailStateStyle, iconSize.x);
        // Centres the count vertically on the icon: icon height 60 and text height 20 give -20, so
        // the text runs from -20 to -40 below the row's top.
        rect.SetLocalPosition({0, -(iconSize.y - rect.size().y) / 2, 0});
    }
    float titleWidth = 0;
    if (Object* title = row->Child("Title")) {
        RectTransform& rect = UITextUpdate(*title, skin.resultDetailTitleStyle, 0);
        titleWidth = rect.size().x;
        rect.SetLocalPosition({iconSize.x, -(iconSize.y - rect.size().y) / 2, 0});
    }
    // The width includes a second icon width to the right of the title: icon 60 and title 200 make
    // 320, while the content ends at 260. ResultDetailsShow centres by this full width.
    row->rectTransform().SetSize({2 * iconSize.x + titleWidth, iconSize.y});
    return row;
}

void main::ResultDetailsShow(bool first)
{
    if (screenAreas.size() < 3) {
        return;
    }
    Object* area = ResultDetailsShowElem("Area");
    Object* voice = ResultDetailsShowElem("AreaVoice");
    if (!area || !voice) {
        return;
    }
    const bool landscape = Landscape(screenSize);
    // c is the top of the continue button and a is half the free height between it and the title.
    // With c at -200 and the title's lower edge at 200, a is 200.
    const float c = screenAreas[1].y + screenAreas[1].w;
    const float a = (screenAreas[0].y - screenAreas[0].w - c) / 2;
    const float rowHeight = area->rectTransform().size().y;
    const float gap = CurrentSkin().resultMargin.z * baseUnit;
    // Half the height of both rows with their gap, which turns the block's centre into its top
    // edge: rows of 60 and a gap of 20 give 70.
    const float f = (2 * rowHeight + gap) / 2;
    // The rows share one left edge, set by the narrower row.
    const float narrower = std::min(area->rectTransform().size().x, voice->rectTransform().size().x);
    const float x = landscape ? screenSize.x / 4 - narrower / 2 : -narrower / 2;
    // Landscape centres the block in the free height: -200 + 200 + 70 = 70. Portrait sets the
    // centre lower, at 0.7 of a, so the top is -200 + 140 + 70 = 10 and more room is left above
    // for the total.
    const float h = landscape ? c + a + f : c + 0.7f * a + f;
    area->rectTransform().SetLocalPosition({x, h, 0});
    voice->rectTransform().SetLocalPosition({x, h - rowHeight - gap, 0});
    // Records the strip from the button's top to the rows' top. In portrait ResultTotalShow puts
    // the total between this strip and the title.
    screenAreas[2].y = c;
    screenAreas[2].w = h - c;
    if (first) {
        const float distance = landscape ? screenSize.x / 2 : screenSize.x;
        // The counts start when the slides end, and the second row sets off slightly later than
        // the first.
        Slide(area, {1, 0, 0}, 0, distance, [this] { ResultActionCount(1); });
        Slide(voice, {1, 0, 0}, 0.05f, distance, [this] { ResultActionCount(2); });
    }
}

void main::ResultStateShow(bool first)
{
    Object* description = interfaceResultObj ? interfaceResultObj->Find("State/Description") : nullptr;
    if (!description || screenAreas.size() < 3) {
        return;
    }
    const bool landscape = Landscape(screenSize);
    const float c = screenAreas[1].y + screenAreas[1].w;
    const float a = (screenAreas[0].y - screenAreas[0].w - c) / 2;
    // In landscape the description has just the right half of the screen, so half the screen width
    // comes off before the text is measured.
    const float width = screenAreas[2].z - (landscape ? screenSize.x / 2 : 0);
    RectTransform& rect = UITextUpdate(*description, CurrentSkin().resultStateDescriptionStyle, width);
    const float height = rect.size().y;
    // Centred by the box it was given, which is narrower than that width by the style's padding.
    const float shown = rect.size().x;
    const float x = landscape ? screenSize.x / 4 - shown / 2 : -shown / 2;
    // Follows the same centre as the two rows. With c -200, a 200 and a height of 80, the top is
    // 40 in landscape and -20 in portrait.
    const float top = landscape ? c + a + height / 2 : c + 0.7f * a + height / 2;
    rect.SetLocalPosition({x, top, 0});
    screenAreas[2].y = c;
    screenAreas[2].w = top - c;
    if (first) {
        Slide(description, {1, 0, 0}, 0.05f, landscape ? screenSize.x / 2 : screenSize.x);
    }
}

// Must run after the title and button are laid out and, in portrait, after the rows or the
// description, because it reads the areas they fill in.
void main::ResultTotalShow(bool first)
{
    Object* total = interfaceResultObj ? interfaceResultObj->Child("Total") : nullptr;
    Object* digits = total ? total->Child("Digits") : nullptr;
    Object* percent = total ? total->Child("Percent") : nullptr;
    if (!digits || !percent || screenAreas.size() < 3) {
        return;
    }
    const screenSkin skin = CurrentSkin();
    RectTransform& digitsRect = UITextUpdate(*digits, skin.resultTotalStyle, 0);
    RectTransform& percentRect = UITextUpdate(*percent, skin.resultTotalPercentStyle, 0);
    const bool landscape = Landscape(screenSize);
    const float c = screenAreas[1].y + screenAreas[1].w;
    const float titleBottom = screenAreas[0].y - screenAreas[0].w;
    float cx = 0;
    float cy = 0;
    if (landscape) {
        // Landscape uses the centre of the left half, opposite the rows or description, and does
        // not need the third area.
        cx = -screenSize.x / 4;
        cy = (c + titleBottom) / 2;
    } else {
        // Halfway between the top of the content below and the title: 10 and 200 give 105.
        cy = (screenAreas[2].y + screenAreas[2].w + titleBottom) / 2;
    }
    const Vec2 size = digitsRect.size();
    // The digits alone are centred and the percent sign hangs at their upper right. Digits of 100
    // by 60 around (0, 105) start at (-50, 75), and the sign goes to (50, 135).
    digitsRect.SetLocalPosition({cx - size.x / 2, cy - size.y / 2, 0});
    percentRect.SetLocalPosition({cx + size.x / 2, cy + size.y / 2, 0});
    total->rectTransform().SetLocalPosition({0, 0, 0});
    if (first) {
        Slide(total, {-1, 0, 0}, 0, landscape ? screenSize.x / 2 : screenSize.x,
            [this] { ResultActionCount(0); });
    }
}

// --- Count-ups and continue ---

void main::ResultActionCount(int id)
{
    if (!interfaceResultObj) {
        return;
    }
    // 0 is the total, 1 the first row; any other id falls to the voice row.
    const char* path = id == 0 ? "Total/Digits" : id == 1 ? "Details/Area/State" : "Details/AreaVoice/State";
    Object* target = interfaceResultObj->Find(path);
    auto* count = target ? target->GetComponent<ActionCount>() : nullptr;
    if (!count) {
        return;
    }
    if (id == 0) {
        // The total also passes a callback that lays it out again, since its width changes with
        // the figure, as from 9 to 10. The rows need none: their counts are laid out in a fixed
        // icon width.
        count->Action(ResultTotal(), 0, 1, false, {}, [this] { ResultActionTotalUpdate(); });
    } else {
        count->Action(id == 1 ? resultText : resultVoice, 0, 1, true);
    }
}

void main::ResultActionTotalUpdate()
{
    // False keeps this to a new layout; true would start the slide, and with it the count, over
    // again.
    ResultTotalShow(false);
}

void main::ResultActionContinue()
{
    // A press in any other state is ignored.
    if (state != 145) {
        return;
    }
    if (gameMode == kTestMode) {
        GamePartInit(false);
    } else if (gameLevel != kFavouritesLevel && LevelSummary(gameLevel).total == 100) {
        GameLevelInit();
    } else {
        GameModeInit();
    }
}

} // namespace wordvane
