// The level list of a part and the mode list of a level or of the favourites.
//
// Sections:
//   --- Level list ---
//   --- Mode list ---
//   --- Shared list layout ---

#include "core/controller.h"
#include "screens/list_columns.h"
#include "screens/row_support.h"

#include <string>

namespace wordvane {

namespace {

using platform::Object;
using namespace screens;

// Each row object is named with one of these prefixes plus its level or mode id, so the seventh
// level, id 6, gets "Button_level_6".
constexpr const char* kLevelRow = "Button_level_";
constexpr const char* kModeRow = "Button_mode_";

// The handle colour comes from the current skin and is applied when a list is created. A missing
// area, scroll view, handle or image leaves the colour as it is.
void ColourSlider(main& app)
{
    Object* area = app.interfaceListObj ? app.interfaceListObj->Child("ButtonsArea") : nullptr;
    auto* view = area ? area->GetComponent<platform::ScrollView>() : nullptr;
    if (view && view->handle) {
        if (auto* image = view->handle->GetComponent<platform::Image>()) {
            image->SetColor(app.CurrentSkin().sliderColor);
        }
    }
}

// ListRows returns its own vector of pointers, so removing rows does not disturb the sequence
// being walked.
void RemoveRows(main& app)
{
    for (Object* row : app.ListRows()) {
        app.ObjectRemove(row);
    }
}

// Rows in one column, or alternating between two in landscape; returns the placements.
std::vector<ListRowPlace> ArrangeRows(
    main& app, platform::Vec2 margin, const std::function<float(Object&, float)>& show)
{
    // Callers must already have checked that screenAreas has at least five entries and that
    // listButtonsObj is set, because both are used here unguarded.
    const float u = app.baseUnit;
    const platform::Vec4 rowsArea = app.screenAreas[4];
    ListColumns columns;
    columns.left = rowsArea.x;
    columns.width = rowsArea.z;
    columns.marginX = margin.x * u;
    columns.marginY = margin.y * u;
    // A square screen counts as portrait and gets one column.
    columns.twoColumns = app.screenSize.x > app.screenSize.y;
    float depth = 0;
    // The null predicate means that no row is full width, so in landscape the rows strictly
    // alternate between left and right.
    std::vector<ListRowPlace> placed = ArrangeListRows(app.ListRows(), columns, nullptr, show, depth);
    // The scrollable content is as tall as the last line's depth plus the y of the rows area: a
    // depth of 500 with a y of 20 gives 520.
    app.listButtonsObj->rectTransform().SetHeight(depth + rowsArea.y);
    if (Object* area = app.interfaceListObj ? app.interfaceListObj->Child("ButtonsArea") : nullptr) {
        if (auto* view = area->GetComponent<platform::ScrollView>()) {
            // This runs on every layout, so laying the list out again also returns it to the top.
            view->ScrollToTop();
        }
    }
    return placed;
}

} // namespace

// --- Level list ---

void main::LevelHeadCreate()
{
    ScreensPrepare();
    // The back action works only in state 115, the same state that LevelAction requires, so a
    // press that comes after a level was chosen does nothing.
    ListHeadIcon(iconBack, [this] {
        if (state == 115) {
            GamePartInit(false);
        }
    });
    // gamePart counts from zero, so part 0 is shown as 1.
    ListHeadTitle(InterfaceText(83) + " " + std::to_string(gamePart + 1));
}

// Old rows go before new ones are made, so creating the list twice does not double it. The rows
// get their sizes and places later, in LevelListShow.
void main::LevelListCreate()
{
    ScreensPrepare();
    ColourSlider(*this);
    RemoveRows(*this);
    // The range is half open: 10 and 20 give rows for levels 10 to 19, and equal bounds give no
    // rows.
    const auto [first, end] = PartLevelRange(gamePart);
    for (int level = first; level < end; ++level) {
        LevelButtonCreate(level);
    }
}

void main::LevelButtonCreate(int id)
{
    Object* row = NewRow(*this, levelPrefab, kLevelRow + std::to_string(id));
    if (!row || id < 0 || static_cast<size_t>(id) >= levelStates.size()) {
        return;
    }
    const itemStyle style = ItemStyleAt(CurrentSkin().levelStyle);
    // This is a copy, so the row shows the progress at the time it was created. LevelAction reads
    // levelStates again when the row is pressed.
    const levelState summary = levelStates[static_cast<size_t>(id)];
    // State 0 is locked and 2 is completed; other values show the progress bars without a mark.
    const bool locked = summary.state == 0;

    SetRowText(*row, "Title", InterfaceText(1) + " " + DictionaryLevelName(id), style.titleFontColor,
        style.titleFontStyle);
    SetRowText(*row, "Total", std::to_string(summary.total) + "%", style.fontColor, style.fontStyle);
    if (platform::Image* background = row->GetComponent<platform::Image>()) {
        background->SetColor(locked ? style.inactiveBgColor : style.bgColor);
    }
    RowShow(*row, "Progress", !locked);
    RowShow(*row, "ProgressVoice", !locked);
    RowShow(*row, "Total", !locked);
    // The same child serves as the lock or the completion mark, so its picture, colour and
    // visibility are set together.
    platform::Image* mark = RowImage(*row, "State");
    if (locked) {
        RowShow(*row, "State", true);
        if (mark) {
            mark->SetPicture(iconLock);
            mark->SetColor(style.iconLockColor);
        }
    } else {
        // Only the x scale changes; y and z keep the values the object already has.
        auto bar = [row](const char* path, platform::Color color, float scaleX) {
            if (platform::Image* image = RowImage(*row, path)) {
                image->SetColor(color);
                platform::RectTransform& rect = image->rectTransform();
                rect.SetLocalScale({scaleX, rect.localScale().y, rect.localScale().z});
            }
        };
        bar("Progress/Bar", style.progressBarColor, 1);
        bar("ProgressVoice/Bar", style.progressBarVoiceColor, 1);
        // The backgrounds cover the unfilled part from the right end.
        bar("Progress/Background", style.progressBarBackground, 1 - summary.progressX);
        // A progress of 0.25 leaves the background at a scale of 0.75, and a progress of 1 shrinks
        // it to nothing, so the full-length bar beneath shows completely.
        bar("ProgressVoice/Background", style.progressBarBackground, 1 - summary.progressY);
        const bool completed = summary.state == 2;
        RowShow(*row, "State", completed);
        if (completed && mark) {
            mark->SetPicture(iconComplete);
            mark->SetColor(style.iconCompleteColor);
        }
    }
    // Locked rows are bound too, since LevelAction answers them with a message.
    BindRow(*row, [this, id] { LevelAction(id); });
}

// Lays out one row and returns its height, which ArrangeListRows needs to place it. The y values
// given to Place are depths down the row that already include the part's own height.
float main::LevelButtonShow(Object& item, float width)
{
    const itemStyle style = ItemStyleAt(CurrentSkin().levelStyle);
    const float u = baseUnit;
    const platform::Vec3 pad = style.padding;

    // The bars leave room for the widest total.
    float w100 = 0;
    // The text is set to "100%" just to measure it, then put back. Measuring the real total would
    // give rows with "5%" and "80%" bars of different lengths.
    if (platform::Text* total = RowText(item, "Total")) {
        const std::string shown = total->text();
        total->SetText("100%");
        total->SetFontSize(FontPixels(style.fontSize));
        w100 = total->preferredWidth();
        total->SetText(shown);
    }

    const platform::Vec2 title = FitText(item, "Title", FontPixels(style.titleFontSize));
    Place(item, "Title", pad.x * u, 0.85f * pad.y * u + title.y);

    // With a width of 400, a scaled padding of 20 and a "100%" that is 60 wide, the bars get 400 -
    // 20 - 60 - 32 = 288. The lower bound keeps a very narrow row from giving a negative size.
    const float b = std::max(0.0f, width - pad.x * u - w100 - 2 * 0.8f * pad.x * u);
    const float barHeight = style.progressBarSize * u;
    // With a vertical padding of 10, a title height of 30, a gap of 5 and bars of 8, y1 is 8.5 +
    // 30 + 5 + 8 = 51.5, y2 is 51.5 + 7.2 + 8 = 66.7, and the row height below becomes 76.7.
    const float y1 = 0.85f * pad.y * u + title.y + pad.z * u + barHeight;
    const float y2 = y1 + 0.9f * barHeight + barHeight;
    for (const char* group : {"Progress", "ProgressVoice"}) {
        const float y = std::string_view(group) == "Progress" ? y1 : y2;
        const std::string barPath = std::string(group) + "/Bar";
        const std::string backPath = std::string(group) + "/Background";
        Resize(item, barPath, {b, barHeight});
        Place(item, barPath, pad.x * u, y);
        Resize(item, backPath, {b, barHeight});
        // The background is placed at the bar's right end, which the shrinking scale set in
        // LevelButtonCreate relies on.
        Place(item, backPath, pad.x * u + b, y);
    }

    const platform::Vec2 total = FitText(item, "Total", FontPixels(style.fontSize));
    Place(item, "Total", width - 0.8f * pad.x * u, y2 + 0.2f * total.y);

    const platform::Vec2 icon {style.iconSize.x * u, style.iconSize.y * u};
    Resize(item, "State", icon);
    Place(item, "State", width - 0.8f * pad.x * u, 0.85f * pad.y * u + icon.y);

    const float h = pad.y * u + y2;
    item.rectTransform().SetSize({width, h});
    return h;
}

// ListHeadShow has to run before this, because ListScrollShow reads the header height that it
// stores in screenAreas.
void main::LevelListShow(bool first)
{
    if (screenAreas.size() < 5 || !listButtonsObj) {
        return;
    }
    ListScrollShow();
    const std::vector<ListRowPlace> placed = ArrangeRows(*this, CurrentSkin().levelButtonMargin,
        [this](Object& row, float width) { return LevelButtonShow(row, width); });
    // The empty case must leave here, since placed.size() - 1 below would wrap around to a huge
    // number.
    if (!first || placed.empty()) {
        return;
    }
    // The help check follows one row only, the last or at most the eleventh: 4 rows give index 3
    // and 25 rows give index 10, so a long list does not hold it back.
    const size_t ready = std::min<size_t>(placed.size() - 1, 10);
    for (size_t i = 0; i < placed.size(); ++i) {
        Action arrived;
        if (i == ready) {
            arrived = [this] { LevelActionReady(); };
        }
        // Each row's third argument is 0.1 more than the row before it, which staggers the rows:
        // row 3 gets 0.3.
        Mover(*placed[i].row)
            .Action({0, -1, 0}, true, 0.1f * static_cast<float>(i), 0.5f, screenSize.y, std::move(arrived));
    }
}

// A locked or unknown level only brings up a message and leaves the state at 115, so the list
// stays usable once the message is closed.
void main::LevelAction(int id)
{
    if (state != 115) {
        return;
    }
    if (id < 0 || static_cast<size_t>(id) >= levelStates.size()
        || levelStates[static_cast<size_t>(id)].state == 0) {
        Message(
            InterfaceText(62), InterfaceText(54), [this] { MessageOff(); }, "", nullptr);
        return;
    }
    // The level is stored before the state changes, so code that acts on state 120 finds the new
    // choice.
    gameLevel = id;
    state = 120;
}

// Runs when the chosen row has arrived, and does nothing if a menu or a help message is already
// open.
void main::LevelActionReady()
{
    if (stateMenu != 0 || helpMess) {
        return;
    }
    if (!Help(0, 1) || levelStates.size() < 2) {
        return;
    }
    // Both tests look at the first two levels of all, whichever part is shown. A total of 15 with
    // the second level locked opens the help; a total of 20 does not.
    if (levelStates[0].total < 20 && levelStates[1].state == 0) {
        helpMess = Help(0, 0);
    }
}

// --- Mode list ---

namespace {

// Pointers to members let the table stay constant while the picture and colour are read from the
// app and the current skin when a row is made.
struct ModeRow {
    int mode;
    main::PictureRef main::*icon;
    platform::Color main::itemStyle::*color;
    int title;
};

// ModeListCreate makes the rows in this order, so the ids run 1, 4, 2, 3. The ids are what
// gameMode receives.
const ModeRow kModes[] {
    {1, &main::iconLearn, &main::itemStyle::iconLearnColor, 3},
    {4, &main::iconReading, &main::itemStyle::iconReadingColor, 60},
    {2, &main::iconListen, &main::itemStyle::iconListenColor, 61},
    {3, &main::iconWriting, &main::itemStyle::iconWritingColor, 98},
};

} // namespace

void main::ModeHeadCreate()
{
    ScreensPrepare();
    ListHeadIcon(iconBack, [this] {
        if (state != 125) {
            return;
        }
        // Favourites are not reached through a level, so going back skips the level list.
        if (gameLevel == kFavouritesLevel) {
            GamePartInit(false);
        } else {
            GameLevelInit();
        }
    });
    ListHeadTitle(gameLevel == kFavouritesLevel ? InterfaceText(167)
                                           : InterfaceText(1) + " " + DictionaryLevelName(gameLevel));
}

void main::ModeListCreate()
{
    ScreensPrepare();
    ColourSlider(*this);
    RemoveRows(*this);
    for (const ModeRow& mode : kModes) {
        ModeButtonCreate(mode.mode);
    }
}

void main::ModeButtonCreate(int id)
{
    const ModeRow* mode = nullptr;
    for (const ModeRow& candidate : kModes) {
        if (candidate.mode == id) {
            mode = &candidate;
        }
    }
    // An id that is not in kModes creates no row at all.
    Object* row = mode ? NewRow(*this, modePrefab, kModeRow + std::to_string(id)) : nullptr;
    if (!row) {
        return;
    }
    const itemStyle style = ItemStyleAt(CurrentSkin().modeStyle);
    if (platform::Image* background = row->GetComponent<platform::Image>()) {
        background->SetColor(style.bgColor);
    }
    if (platform::Image* icon = RowImage(*row, "Icon")) {
        icon->SetColor(style.*(mode->color));
    }
    if (platform::Image* image = RowImage(*row, "Icon/Image")) {
        image->SetPicture(this->*(mode->icon));
        image->SetColor(style.iconColor);
    }
    SetRowText(*row, "Title", InterfaceText(mode->title), style.titleFontColor, style.titleFontStyle);
    // Only mode 1 has a description, joined from texts 60 and 61, which are also the titles of
    // modes 4 and 2. ModeButtonShow picks its layout by whether this child is active.
    const bool described = id == 1;
    RowShow(*row, "Description", described);
    if (described) {
        SetRowText(*row, "Description", InterfaceText(60) + " + " + InterfaceText(61), style.descFontColor,
            style.descFontStyle);
    }
    BindRow(*row, [this, id] { ModeAction(id); });
}

float main::ModeButtonShow(Object& item, float width)
{
    const itemStyle style = ItemStyleAt(CurrentSkin().modeStyle);
    const float u = baseUnit;
    const platform::Vec3 pad = style.padding;

    const platform::Vec2 icon {style.iconSize.x * u, style.iconSize.y * u};
    Resize(item, "Icon", icon);
    Place(item, "Icon", pad.x * u, pad.y * u + icon.y);
    Resize(item, "Icon/Image", {0.7f * icon.x, 0.7f * icon.y});
    // The icon alone decides the height: a padding of 10 and an icon of 60 give 80, whatever the
    // texts measure.
    const float h = 2 * pad.y * u + icon.y;
    const float textX = pad.x * u + icon.x + pad.z * u;

    // Only a text that would reach past the row's right edge is set smaller.
    const float textWidth = width - textX;
    const platform::Vec2 title = FitTextWithin(item, "Title", FontPixels(style.titleFontSize), textWidth);
    Object* description = item.Child("Description");
    if (description && description->activeSelf()) {
        const platform::Vec2 desc
            = FitTextWithin(item, "Description", FontPixels(style.descFontSize), textWidth);
        // With a height of 80, a padding of 10 and a description 20 high, the title ends at 31.5
        // and the description spans 57 to 77.
        Place(item, "Description", textX, h / 2 + 1.7f * pad.y * u + desc.y);
        Place(item, "Title", textX, h / 2 - 0.85f * pad.y * u);
    } else {
        // A lone title is centred: 30 high in a row of 80, it ends at 55 and leaves 25 on both
        // sides.
        Place(item, "Title", textX, (h + title.y) / 2);
    }
    item.rectTransform().SetSize({width, h});
    return h;
}

void main::ModeListShow(bool first)
{
    if (screenAreas.size() < 5 || !listButtonsObj) {
        return;
    }
    ListScrollShow();
    const std::vector<ListRowPlace> placed = ArrangeRows(*this, CurrentSkin().modeButtonMargin,
        [this](Object& row, float width) { return ModeButtonShow(row, width); });
    // Later calls only lay the rows out again, without the entry movement.
    if (!first) {
        return;
    }
    for (size_t i = 0; i < placed.size(); ++i) {
        Mover(*placed[i].row).Action({1, 0, 0}, true, 0.1f * static_cast<float>(i), 0.5f, screenSize.x);
    }
}

// The first press moves the state to 130, so a second press is ignored.
void main::ModeAction(int id)
{
    if (state != 125) {
        return;
    }
    gameMode = id;
    state = 130;
}

} // namespace wordvane
