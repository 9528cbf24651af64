// The header and the scroll view shared by the part, level and mode lists, and their column
// arrangement.
//
// Sections:
//   --- Header ---
//   --- Scroll view and rows ---
//   --- Columns ---

#include "core/controller.h"
#include "screens/list_columns.h"
#include "ui/behaviours/action_move.h"

#include <algorithm>

namespace wordvane {

namespace {

using platform::Object;

} // namespace

// --- Header ---

void main::ListHeadIcon(PictureRef image, Action fun)
{
    // The header objects are looked up on each call, and a missing one makes the call do nothing.
    Object* head = interfaceListObj ? interfaceListObj->Child("Head") : nullptr;
    Object* icon = head ? head->Child("ButtonTitleIcon") : nullptr;
    if (icon) {
        UIButtonImageCreate(*icon, CurrentSkin().headIconMenuColor, std::move(fun), std::move(image));
    }
}

void main::ListHeadTitle(const std::string& text)
{
    Object* head = interfaceListObj ? interfaceListObj->Child("Head") : nullptr;
    Object* title = head ? head->Child("Title") : nullptr;
    if (title) {
        UITextCreate(*title, text, CurrentSkin().headButtonTitleStyle);
    }
}

void main::PartHeadCreate()
{
    ScreensPrepare();
    ListHeadIcon(iconMenu, [this] {
        // The menu opens from the idle part list only, not over another menu.
        if (state == 105 && stateMenu == 0) {
            MenuOpen(100, 0);
        }
    });
    ListHeadTitle(InterfaceText(0));
}

// Must run before ListScrollShow, which places the list under the header height stored here.
void main::ListHeadShow(bool first)
{
    Object* head = interfaceListObj ? interfaceListObj->Child("Head") : nullptr;
    if (!head || screenAreas.size() < 2) {
        return;
    }
    const float u = baseUnit;
    const screenSkin skin = CurrentSkin();
    const Vec4 iconArea = screenAreas[0];
    const Vec4 titleArea = screenAreas[1];

    RectTransform& headRect = head->rectTransform();
    headRect.SetLocalPosition({0, 0, headRect.localPosition().z});

    float buttonHeight = skin.headIconButtonSize.y * u;
    // y grows upwards and iconArea.y is the top edge, so the bottom is found by subtraction. These
    // skin-based values stand when there is no icon object.
    float iconBottom = iconArea.y - buttonHeight;
    if (Object* icon = head->Child("ButtonTitleIcon")) {
        RectTransform& rect = UIButtonImageUpdate(*icon,
            {skin.headIconButtonSize.x * u, skin.headIconButtonSize.y * u, skin.headIconSize.x * u,
                skin.headIconSize.y * u});
        // The size is read back from the updated button, so the title and the list follow its
        // actual height.
        buttonHeight = rect.size().y;
        iconBottom = iconArea.y - buttonHeight;
        rect.SetLocalPosition({iconArea.x, iconBottom, 0});
    }
    screenAreas[0].w = buttonHeight;

    if (Object* title = head->Child("Title")) {
        RectTransform& rect = UITextUpdate(*title, skin.headButtonTitleStyle, 0);
        const float height = rect.size().y;
        // The title is centred on the button: with a bottom of 500, a button height of 40 and a
        // title height of 20, it is placed at 510.
        rect.SetLocalPosition({titleArea.x, iconBottom + (buttonHeight - height) / 2, 0});
    }

    if (first) {
        if (auto* mover = head->GetComponent<ActionMove>()) {
            mover->Action({0, 1, 0}, true, 0, 0.5f, 0.3f * screenSize.y);
        }
    }
}

// --- Scroll view and rows ---

void main::ListScrollShow()
{
    if (!interfaceListObj || screenAreas.size() < 5) {
        return;
    }
    Object* area = interfaceListObj->Child("ButtonsArea");
    if (!area) {
        return;
    }
    const Vec4 list = screenAreas[2];
    // With a header top of 400 and height of 100, a list.y of 20 and a lower area ending at -300,
    // the list runs from -300 up to 280 and is 580 high.
    const float headBottom = screenAreas[0].y - screenAreas[0].w;
    const float top = headBottom - list.y;
    const float bottom = screenAreas[3].y + screenAreas[3].w;
    // When the header and the lower area meet or overlap, the list collapses to zero height
    // instead of a negative one.
    const float height = std::max(0.0f, top - bottom);
    // Only the height is written back, and it is not read above, so repeated calls give the same
    // result.
    screenAreas[2].w = height;

    RectTransform& rect = area->rectTransform();
    rect.SetAnchorMin({0.5f, 0.5f});
    rect.SetAnchorMax({0.5f, 0.5f});
    // With the pivot at the lower left, the position set below is that of the list's bottom left
    // corner.
    rect.SetPivot({0, 0});
    rect.SetSize({list.z, height});
    rect.SetLocalPosition({list.x, bottom, 0});
    if (auto* view = area->GetComponent<platform::ScrollView>()) {
        view->SetScrollbarWidth(CurrentSkin().sliderSize * baseUnit);
    }
}

// The pointers do not own the rows; they hold only as long as the container keeps those children.
// Without a container the result is empty.
std::vector<platform::Object*> main::ListRows() const
{
    std::vector<Object*> rows;
    if (!listButtonsObj) {
        return rows;
    }
    for (const auto& child : listButtonsObj->children()) {
        // A removed row can still be among the children while its destruction is pending. Skipping
        // it keeps old rows out of the layout when a list is rebuilt.
        if (child->activeSelf() && !child->beingDestroyed()) {
            rows.push_back(child.get());
        }
    }
    return rows;
}

// --- Columns ---

std::vector<ListRowPlace> ArrangeListRows(const std::vector<platform::Object*>& rows,
    const ListColumns& columns, const std::function<bool(platform::Object&)>& fullWidth,
    const std::function<float(platform::Object&, float)>& show, float& depth)
{
    std::vector<ListRowPlace> placed;
    // A list 400 wide with a gap of 20 gives columns of 190, and the right one starts 210 from the
    // left.
    const float half = (columns.width - columns.marginX) / 2;
    depth = 0;
    bool previousLeft = false;
    bool previousFull = false;
    bool firstLine = true;
    platform::RectTransform* lineStart = nullptr;
    float lineHeight = 0;
    for (Object* row : rows) {
        // An empty predicate counts as no full-width rows.
        const bool full = fullWidth && fullWidth(*row);
        const float width = columns.twoColumns && !full ? half : columns.width;
        // The row must be sized before it is placed, since its height decides how deep the line
        // goes.
        const float height = show(*row, width);
        // In two columns a full-width row followed by A, B and C puts A on the left, B on its
        // right and C on the left of a new line.
        const bool right = columns.twoColumns && previousLeft && !previousFull && !full;
        float x = columns.left;
        if (right) {
            x = columns.left + width + columns.marginX;
            // A right-hand row taller than the left one deepens the line rather than reaching up
            // into the line above; the two stay aligned at their bottoms.
            if (lineStart && height > lineHeight) {
                // If the left row is 50 high and the right one 70, a first line deepens from 50 to
                // 70 and the left row moves down to -70.
                depth += height - lineHeight;
                lineStart->SetAnchoredPosition({lineStart->anchoredPosition().x, -depth});
                lineHeight = height;
            }
        } else {
            lineHeight = height;
            lineStart = &row->rectTransform();
            // The margin goes between lines only, so the first one starts at the very top.
            if (!firstLine) {
                depth += columns.marginY;
            }
            depth += height;
            firstLine = false;
        }
        platform::RectTransform& rect = row->rectTransform();
        // Depth grows downwards while y grows upwards, hence the minus sign.
        rect.SetAnchoredPosition({x, -depth});
        placed.push_back({row, right, full});
        previousLeft = !right;
        previousFull = full;
    }
    return placed;
}

} // namespace wordvane
