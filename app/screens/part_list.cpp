// The part list, the app's home screen: the favourites, the course's parts with their progress
// rings, the test row, the information line and the sibling-app rows.
//
// Sections:
//   --- Building the rows ---
//   --- Row layout ---
//   --- List layout ---
//   --- Actions ---
//   --- Plural forms ---

#include "core/controller.h"
#include "screens/list_columns.h"
#include "screens/row_support.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace wordvane {

namespace {

using platform::Object;
using namespace screens;

// Builds the rows of the home list, lays them out for the current screen and answers their
// presses. PartListCreate clears the list and makes the rows from prefabs; PartListShow then sizes
// and places them and, on a first show, slides them in. The row names link the two steps: the
// builders give each row one of these names, and the layout picks the matching Show method by it.
// Progress comes from levelStates through PartLevelRange, which PartAction also uses. A press acts
// only while state is 105, and it stores the choice before moving state on.
constexpr const char* kFavRow = "Button_fav";
constexpr const char* kPartRow = "Button_part_";
constexpr const char* kAdRow = "Button_ad";
constexpr const char* kAppRow = "Button_app";

bool StartsWith(const std::string& text, std::string_view prefix)
{
    // compare clips the length to the text, so a text shorter than the prefix simply gives false.
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The percentage and the ring of an open part or of the favourites.
void FillProgress(Object& row, const main::itemStyle& style, int percent, float meanX, float meanY)
{
    RowShow(row, "Progress", true);
    SetRowText(row, "Progress/Total/Digits", std::to_string(percent), style.fontColor, style.fontStyle);
    SetRowText(row, "Progress/Total/Percent", "%", style.fontColor, style.fontStyle);
    auto layer = [&row](const char* path, platform::Color color, float fill) {
        if (platform::Image* image = RowImage(row, path)) {
            image->SetColor(color);
            image->SetFillAmount(fill);
        }
    };
    // The two means fill half the ring each. SegmentVoice lies under Segment and starts at the
    // same point, so it is filled to the sum and only the excess shows: with 0.8 and 0.4 Segment
    // covers 0.4 of the ring and SegmentVoice 0.6, and the voice share appears from 0.4 to 0.6.
    // Filled with meanY / 2 alone it would be hidden here.
    layer("Progress/Bar/Segment", style.progressBarColor, meanX / 2);
    layer("Progress/Bar/SegmentVoice", style.progressBarVoiceColor, (meanX + meanY) / 2);
    layer("Progress/Bar/Background", style.progressBarBackground, 1);
    // Mask and Foreground take the row's own background colour, so they read as empty space. On a
    // row of another colour they would show up as shapes.
    layer("Progress/Bar/Mask", style.bgColor, 1);
    layer("Progress/Bar/Foreground", style.bgColor, 1);
}

// TextSuf cuts interface text 168 at its bars and returns the form for the count, so a text "a|b"
// gives "1 a" and "5 b".
std::string PhraseCount(main& app, int count)
{
    return std::to_string(count) + " " + app.TextSuf(count, app.InterfaceText(168));
}

// The layout of part and favourites rows.
float ProgressRowShow(main& app, Object& item, float width)
{
    const main::itemStyle style = app.ItemStyleAt(app.CurrentSkin().partStyle);
    const float u = app.baseUnit;
    const platform::Vec3 pad = style.padding;

    const platform::Vec2 title = FitText(item, "Title", app.FontPixels(style.titleFontSize));
    // The texts hang by their lower left corner, so t and b are bottom edges measured down from
    // the row's top. With u 1, pad.y 10, pad.z 5, a title 30 high and a description 20 high, t is
    // 38.5, b 63.5 and h 73.5.
    const float t = 0.85f * pad.y * u + title.y;
    Place(item, "Title", pad.x * u, t);
    const platform::Vec2 description = FitText(item, "Description", app.FontPixels(style.descFontSize));
    const float b = t + pad.z * u + description.y;
    Place(item, "Description", pad.x * u, b);
    const float h = pad.y * u + b;

    // The ring takes the height left under the top inset, 73.5 - 8.5 = 65 in the same example. Its
    // right edge stays 0.8 pad.x inside the row: with width 400 and pad.x 20, cx is 400 - 16 -
    // 32.5 = 351.5.
    const float s = h - 0.85f * pad.y * u;
    const float cx = width - 0.8f * pad.x * u - s / 2;
    Resize(item, "Progress/Bar", {s, s});
    Place(item, "Progress/Bar", cx, h / 2);
    for (const char* layer :
        {"Progress/Bar/Background", "Progress/Bar/SegmentVoice", "Progress/Bar/Segment"}) {
        Resize(item, layer, {s, s});
    }
    Resize(item, "Progress/Bar/Mask", {1.1f * s, 1.1f * s});
    // The hole leaves a band of progressBarSize on both sides: 65 with a band of 8 gives 49. On a
    // very small ring the difference would turn negative, so it stops at 0.
    const float inner = std::max(0.0f, s - 2 * style.progressBarSize * u);
    Resize(item, "Progress/Bar/Foreground", {inner, inner});

    // A long title at the larger scales (the Spanish favourites at 120 % in a narrow column) would
    // run under the ring: it is set smaller until it keeps clear of it.
    const float room = cx - s / 2 - 1.25f * pad.x * u;
    // The title starts at pad.x, so a width of room ends it a quarter of pad.x before the ring:
    // room is 294 in the example, the title ends at 314 and the ring begins at 319. t and h keep
    // the height of the full font size, so nothing placed so far has to move.
    if (title.x > room) {
        FitTextWithin(item, "Title", app.FontPixels(style.titleFontSize), room);
    }

    Place(item, "Progress/Total", cx, h / 2);
    const int digitsFont = app.FontPixels(style.fontSize);
    const platform::Vec2 digits = FitText(item, "Progress/Total/Digits", digitsFont);
    const platform::Vec2 percent = FitText(item, "Progress/Total/Percent", digitsFont / 2);
    const platform::Text* digitsText = RowText(item, "Progress/Total/Digits");
    const bool shortNumber = !digitsText || digitsText->text().size() < 3;
    // Moves the number left to make way for the percent sign, by less when it is short: with a
    // sign 20 wide, "45" goes to -6 and "100" to -10.
    const float digitsX = -(shortNumber ? 0.3f : 0.5f) * percent.x;
    if (Object* part = item.Find("Progress/Total/Digits")) {
        part->rectTransform().SetAnchoredPosition({digitsX, 0});
    }
    // The digits hang by their middle and the sign by its left edge. Digits 40 wide at -6 end at
    // 14, and the sign starts a tenth of its width later, at 16, and a little lower.
    if (Object* part = item.Find("Progress/Total/Percent")) {
        part->rectTransform().SetAnchoredPosition(
            {digitsX + digits.x / 2 + 0.1f * percent.x, -0.2f * percent.y});
    }

    const platform::Vec2 icon {style.iconSize.x * u, style.iconSize.y * u};
    Resize(item, "State", icon);
    // State hangs by its lower right corner, so adding icon.y puts its top edge at the same inset
    // as the title's.
    Place(item, "State", width - 0.8f * pad.x * u, 0.85f * pad.y * u + icon.y);

    item.rectTransform().SetSize({width, h});
    return h;
}

} // namespace

// --- Building the rows ---

void main::PartListCreate()
{
    // Has to come first: it sets the prefabs and icon pictures used below, and without a prefab
    // NewRow returns null and the row is left out.
    ScreensPrepare();
    if (Object* area = interfaceListObj ? interfaceListObj->Child("ButtonsArea") : nullptr) {
        if (auto* view = area->GetComponent<platform::ScrollView>(); view && view->handle) {
            if (auto* image = view->handle->GetComponent<platform::Image>()) {
                image->SetColor(CurrentSkin().sliderColor);
            }
        }
    }
    // NewRow appends to the list, so without this a second call would double the rows.
    for (Object* row : ListRows()) {
        ObjectRemove(row);
    }

    const int summaries = static_cast<int>(levelStates.size());
    // With no level states only the information line and the two app rows are built.
    if (summaries > 0) {
        PartButtonFavCreate();
        bool testShown = false;
        for (size_t part = 0; part < gamePartSizeArray.size(); ++part) {
            const int first = PartLevelRange(static_cast<int>(part)).first;
            if (first >= summaries) {
                break;
            }
            // The test row goes in once, just ahead of the first part after part 0 whose first
            // level is at state 0. If there is no such part, it does not appear.
            if (part >= 1 && !testShown && levelStates[static_cast<size_t>(first)].state == 0) {
                PartButtonAdCreate(2);
                testShown = true;
            }
            PartButtonCreate(static_cast<int>(part));
            if (gamePartSizeArray[part] >= summaries) {
                break;
            }
        }
    }
    PartButtonAdCreate(1);
    PartButtonAppCreate(InterfaceText(185), iconGlyphkin, [this] { MenuApp(2); });
    PartButtonAppCreate(InterfaceText(186), iconTallymoor, [this] { MenuApp(3); });
}

// The array holds running ends, so a part starts where the one before it ends, and the returned
// end is exclusive. With ends 10, 25 and 40 and 18 level states, part 1 gives {10, 18}, cut to
// what exists, and part 2 gives {25, 25}. End is never below first, so first >= end marks an empty
// part; an index outside the array gives {0, 0}, which is empty too.
std::pair<int, int> main::PartLevelRange(int part) const
{
    if (part < 0 || static_cast<size_t>(part) >= gamePartSizeArray.size()) {
        return {0, 0};
    }
    const int first = part == 0 ? 0 : gamePartSizeArray[static_cast<size_t>(part) - 1];
    const int end
        = std::min(static_cast<int>(levelStates.size()), gamePartSizeArray[static_cast<size_t>(part)]);
    return {first, std::max(first, end)};
}

// The id counts from 0 and the title from 1. A part is locked when it has no levels or its first
// level is at state 0. PartAction repeats this test, so the two must stay in step, or a row could
// look open and still refuse the press.
void main::PartButtonCreate(int id)
{
    Object* row = NewRow(*this, partPrefab, kPartRow + std::to_string(id));
    if (!row) {
        return;
    }
    const itemStyle style = ItemStyleAt(CurrentSkin().partStyle);
    const auto [first, end] = PartLevelRange(id);
    const bool locked = first >= end || levelStates[static_cast<size_t>(first)].state == 0;

    SetRowText(*row, "Title", InterfaceText(83) + " " + std::to_string(id + 1), style.titleFontColor,
        style.titleFontStyle);
    int phrases = 0;
    int total = 0;
    float progressX = 0;
    float progressY = 0;
    for (int level = first; level < end; ++level) {
        const levelState& summary = levelStates[static_cast<size_t>(level)];
        // Levels below state 1 add nothing here but still count in the divisor further down, so
        // the ring measures the whole part: totals of 100 and 60 beside two unopened levels give
        // 160 / 4 = 40.
        if (summary.state >= 1) {
            total += summary.total;
            progressX += summary.progressX;
            progressY += summary.progressY;
        }
        // A level without an entry in levelAmount adds no phrases, where an unchecked index would
        // read past the end.
        if (static_cast<size_t>(level) < levelAmount.size()) {
            phrases += levelAmount[static_cast<size_t>(level)];
        }
    }
    // Kept also on a locked row, so that it is as high as an open one.
    SetRowText(*row, "Description", PhraseCount(*this, phrases), style.descFontColor, style.descFontStyle);

    if (platform::Image* background = row->GetComponent<platform::Image>()) {
        background->SetColor(locked ? style.inactiveBgColor : style.bgColor);
    }
    if (locked) {
        RowShow(*row, "Description", false);
        RowShow(*row, "Progress", false);
        RowShow(*row, "State", true);
        if (platform::Image* lock = RowImage(*row, "State")) {
            lock->SetPicture(iconLock);
            lock->SetColor(style.iconLockColor);
        }
    } else {
        RowShow(*row, "State", false);
        // Never zero, because an empty range counts as locked. The percentage drops its fraction:
        // 199 over 2 levels shows 99.
        const int levels = end - first;
        FillProgress(*row, style, total / levels, progressX / static_cast<float>(levels),
            progressY / static_cast<float>(levels));
    }
    BindRow(*row, [this, id] { PartAction(id); });
}

void main::PartButtonFavCreate()
{
    Object* row = NewRow(*this, partPrefab, kFavRow);
    if (!row) {
        return;
    }
    const itemStyle style = ItemStyleAt(CurrentSkin().partStyle);
    int count = 0;
    for (const std::vector<int>& list : favLevels) {
        count += static_cast<int>(list.size());
    }
    // Runs before favState is read for the ring. Those values go to FillProgress as they stand,
    // without the division PartButtonCreate needs.
    FavProgress();
    if (platform::Image* background = row->GetComponent<platform::Image>()) {
        background->SetColor(style.bgColor);
    }
    SetRowText(*row, "Title", InterfaceText(167), style.titleFontColor, style.titleFontStyle);
    SetRowText(*row, "Description", PhraseCount(*this, count), style.descFontColor, style.descFontStyle);
    RowShow(*row, "State", false);
    FillProgress(*row, style, favState.total, favState.progressX, favState.progressY);
    BindRow(*row, [this] { PartActionFav(); });
}

// Makes two kinds of row under one name: mode 2 gives the coloured test row, any other mode the
// plain information line. Sharing kAdRow means that PartButtonAdShow measures both.
void main::PartButtonAdCreate(int mode)
{
    Object* row = NewRow(*this, listButtonPrefab, kAdRow);
    if (!row) {
        return;
    }
    const itemStyle style = ItemStyleAt(CurrentSkin().partStyle);
    platform::Image* background = row->GetComponent<platform::Image>();
    if (mode == 2) {
        if (background) {
            background->SetColor(style.bgCheckColor);
        }
        SetRowText(*row, "Text", InterfaceText(124), style.checkFontColor, style.titleFontStyle);
        BindRow(*row, [this] { PartActionTest(); });
    } else {
        if (background) {
            background->SetColor(kTransparent);
        }
        SetRowText(*row, "Text", InterfaceText(187), style.titleFontColor, style.titleFontStyle);
        // An empty action leaves the button without a listener, so pressing the line does nothing.
        BindRow(*row, nullptr);
    }
}

void main::PartButtonAppCreate(const std::string& title, PictureRef image, Action fun)
{
    Object* row = NewRow(*this, listButtonPrefab, kAppRow);
    if (!row) {
        return;
    }
    const itemStyle style = ItemStyleAt(CurrentSkin().partStyle);
    if (platform::Image* background = row->GetComponent<platform::Image>()) {
        background->SetColor(kTransparent);
    }
    SetRowText(*row, "Text", title, style.titleFontColor, style.titleFontStyle);
    if (platform::Text* text = RowText(*row, "Text")) {
        text->SetAlignment(platform::TextAlignment::MiddleLeft);
    }
    if (uiButtonImagePrefab) {
        Object& icon = object().scene().Instantiate(*uiButtonImagePrefab, row);
        icon.SetName("Icon");
        UIButtonImageCreate(icon, kWhite, fun, std::move(image));
    }
    // Moved only after the icon has been given the action; in the other order the icon would
    // receive an emptied one.
    BindRow(*row, std::move(fun));
}

// --- Row layout ---

float main::PartButtonShow(Object& item, float width)
{
    return ProgressRowShow(*this, item, width);
}

float main::PartButtonFavShow(Object& item, float width)
{
    return ProgressRowShow(*this, item, width);
}

// The wrapped text decides the height. With u 1, padding 20 by 10 and a width of 400, the text
// gets 360, and a text 60 high makes a row of 80. With no text only the padding is left.
float main::PartButtonAdShow(Object& item, float width)
{
    const itemStyle style = ItemStyleAt(CurrentSkin().partStyle);
    const float u = baseUnit;
    float height = 0;
    if (platform::Text* text = RowText(item, "Text")) {
        text->SetFontSize(FontPixels(style.titleFontSize));
        RectTransform& rect = text->rectTransform();
        const float textWidth = std::max(0.0f, width - 2 * style.padding.x * u);
        // Wrapped at the final width before its height is read.
        rect.SetSize({textWidth, rect.size().y});
        height = text->preferredHeight();
        rect.SetSize({textWidth, height});
        rect.SetAnchoredPosition({style.padding.x * u, -style.padding.y * u});
    }
    const float h = 2 * style.padding.y * u + height;
    item.rectTransform().SetSize({width, h});
    return h;
}

// The row is as high as its icon and the text is centred beside it: with a side of 100, a text 40
// high starts 30 below the top.
float main::PartButtonAppShow(Object& item, float width)
{
    const itemStyle style = ItemStyleAt(CurrentSkin().partStyle);
    const float u = baseUnit;
    const float side = CurrentSkin().appIconSize * u;
    if (Object* icon = item.Child("Icon")) {
        RectTransform& rect = UIButtonImageUpdate(*icon, {side, side, side, side});
        rect.SetAnchoredPosition({0, -side});
    }
    if (platform::Text* text = RowText(item, "Text")) {
        text->SetFontSize(FontPixels(style.titleFontSize));
        RectTransform& rect = text->rectTransform();
        const float textWidth = std::max(0.0f, width - side - 2 * style.padding.x * u);
        // Wrapped at the final width before its height is read.
        rect.SetSize({textWidth, rect.size().y});
        const float height = text->preferredHeight();
        rect.SetSize({textWidth, height});
        rect.SetAnchoredPosition({side + style.padding.x * u, -(side - height) / 2});
    }
    item.rectTransform().SetSize({width, side});
    return side;
}

// --- List layout ---

void main::PartListShow(bool first)
{
    // The fifth area is read below, so until the areas and the list exist the call changes
    // nothing.
    if (screenAreas.size() < 5 || !listButtonsObj) {
        return;
    }
    ListScrollShow();
    const float u = baseUnit;
    const float W = screenSize.x;
    const float H = screenSize.y;
    const bool landscape = W > H;
    const screenSkin skin = CurrentSkin();
    const Vec4 rowsArea = screenAreas[4];

    ListColumns columns;
    columns.left = rowsArea.x;
    columns.width = rowsArea.z;
    columns.marginX = skin.partButtonMargin.x * u;
    columns.marginY = skin.partButtonMargin.y * u;
    columns.twoColumns = landscape;

    float depth = 0;
    // The first callback singles out the kAdRow rows; the second sizes one row for the width it is
    // given and returns the height. A row with an unknown name keeps the height it has.
    const std::vector<ListRowPlace> placed = ArrangeListRows(
        ListRows(), columns, [](Object& row) { return row.name() == kAdRow; },
        [this](Object& row, float width) {
            const std::string& name = row.name();
            if (name == kFavRow) {
                return PartButtonFavShow(row, width);
            }
            if (StartsWith(name, kPartRow)) {
                return PartButtonShow(row, width);
            }
            if (name == kAdRow) {
                return PartButtonAdShow(row, width);
            }
            if (name == kAppRow) {
                return PartButtonAppShow(row, width);
            }
            return row.rectTransform().size().y;
        },
        depth);
    // The content height is set before the scroll to the top, so the view works with the new
    // height.
    listButtonsObj->rectTransform().SetHeight(depth + rowsArea.y);
    if (Object* area = interfaceListObj ? interfaceListObj->Child("ButtonsArea") : nullptr) {
        if (auto* view = area->GetComponent<platform::ScrollView>()) {
            view->ScrollToTop();
        }
    }

    if (!first) {
        return;
    }
    for (size_t i = 0; i < placed.size(); ++i) {
        Object& row = *placed[i].row;
        // In landscape a row comes from the side of its own column, in portrait from alternating
        // sides.
        const bool fromRight = landscape ? placed[i].right : i % 2 == 1;
        const bool partRow = row.name() == kFavRow || StartsWith(row.name(), kPartRow);
        const float distance = landscape && partRow ? W / 2 : W;
        // i / 2 is a whole-number division, so the rows go in pairs: rows 0 and 1 get 0, rows 2
        // and 3 get 0.1, rows 4 and 5 get 0.2.
        Mover(row).Action(
            {fromRight ? 1.0f : -1.0f, 0, 0}, true, 0.1f * static_cast<float>(i / 2), 0.5f, distance);
    }
}

// --- Actions ---

void main::PartAction(int id)
{
    // Leaving 105 below also shuts out a second press, which could otherwise replace gamePart
    // after the choice was made.
    if (state != 105) {
        return;
    }
    const auto [first, end] = PartLevelRange(id);
    // Tested again on the level states as they are at the press. The empty range is checked first,
    // which keeps the index in bounds. A locked part leaves state at 105, so the list goes on
    // answering.
    if (first >= end || levelStates[static_cast<size_t>(first)].state == 0) {
        Message(
            InterfaceText(85), InterfaceText(54), [this] { MessageOff(); }, "", nullptr);
        return;
    }
    gamePart = id;
    state = 110;
}

void main::PartActionFav()
{
    if (state != 105) {
        return;
    }
    gameLevel = kFavouritesLevel;
    state = 120;
}

void main::PartActionTest()
{
    if (state != 105) {
        return;
    }
    gameMode = 10;
    state = 130;
}

// --- Plural forms ---

std::string main::TextSuf(int num, const std::string& txt)
{
    // There is at least one form whatever the text: one without a bar gives itself and an empty
    // one gives an empty form, so forms.size() - 1 at the end cannot wrap around.
    std::vector<std::string> forms;
    size_t start = 0;
    while (true) {
        const size_t bar = txt.find('|', start);
        forms.push_back(txt.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) {
            break;
        }
        start = bar + 1;
    }

    const int r10 = num % 10;
    const int r100 = num % 100;
    // Form 1 is the default for whatever the tests leave over. By the three-form rule 21 takes
    // form 0, 22 form 2, 12 form 1 in spite of its last digit, and 5 and 11 keep the default. A
    // negative number has negative remainders, matches none of those tests and keeps it too.
    size_t form = 1;
    if (forms.size() >= 3 || gameLangSrc == 1) {
        // The three-form rule of the Slavic texts: one, many, few.
        if (r10 == 1 && r100 != 11) {
            form = 0;
        } else if (r100 == 12 || r100 == 13 || r100 == 14) {
            form = 1;
        } else if (r10 == 2 || r10 == 3 || r10 == 4) {
            form = 2;
        }
    } else {
        // Texts of one and many: "one" is 1 alone, and in French and Portuguese also 0, so that
        // 21 or 101 never read as a single item.
        const bool zeroIsOne = gameLangSrc == 3 || gameLangSrc == 6;
        const int magnitude = std::abs(num);
        form = magnitude == 1 || (zeroIsOne && magnitude == 0) ? 0 : 1;
    }
    // Covers texts with fewer forms than the rule asks for: in language 1, "a|b" with 3 wants form
    // 2 and gets "b".
    return forms[std::min(form, forms.size() - 1)];
}

} // namespace wordvane
