// The layout pass of the open menu: sizes every row's widget and places the rows in three vertical
// groups (flowing from the top, centred in the free space, held at the bottom).

#include "core/controller.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace wordvane {

namespace {

constexpr int kRowButton = 0;
constexpr int kRowText = 1;
constexpr int kRowSelect = 2;
constexpr int kRowPicture = 3;
constexpr int kRowEdit = 4;

struct PlacedRow {
    platform::RectTransform* rect = nullptr;
    int group = 0;
};

// Where a row starts across the content, by its alignment and column.
float RowX(const main::menuItem& row, int c, float width, const platform::Vec4& A, float u)
{
    if (row.align != 1) {
        return 0;
    }
    const float half = row.padding.x * u / 2;
    switch (c) {
    case 0:
        return A.z / 2 - width / 2;
    case 1:
        return A.z / 2 - width - half;
    case 2:
    case 3:
        return A.z / 2 + half;
    default:
        return 0;
    }
}

bool LeavesView(const main::menuItem& row, int c, float width, const platform::Vec4& A, float viewWidth, float u)
{
    const float left = RowX(row, c, width, A, u) + A.x;
    constexpr float kTolerance = 0.5f;
    return left < -kTolerance || left + width > viewWidth + kTolerance;
}

} // namespace

void main::ItemsAreaUpdate()
{
    if (menuItems.empty() || screenAreasMenu.size() < 7) {
        return;
    }
    Object* content = MenuItemsContent();
    if (!content) {
        return;
    }
    const Vec4 A = screenAreasMenu[6];
    const float screenWidth = screenAreasMenu[0].z;
    const float H = screenAreasMenu[0].w;
    const float G = screenAreasMenu[4].w;
    const bool landscape = H < screenWidth;
    const float u = baseUnit;

    // Pass 1: size every row and stack it in its group.
    std::array<float, 3> y {0, 0, 0};
    std::array<float, 3> g {-1, -1, -1};
    std::vector<PlacedRow> placed;
    const float wideWidth = std::min(0.8f * A.z, 11 * u);
    const float viewWidth = MenuPanelArea().z;

    for (size_t i = 0; i < menuItems.size(); ++i) {
        Object* item = content->Child("Item_" + std::to_string(i));
        if (!item) {
            continue;
        }
        // Copied: a selector's value function may change the list while it runs.
        const menuItem row = menuItems[i];
        RectTransform* rect = nullptr;
        switch (row.type) {
        case kRowButton:
        case kRowEdit: {
            float width = row.width == 1 ? A.z : row.width == 2 ? wideWidth : 0;
            rect = row.type == kRowButton ? &UIButtonUpdate(*item, row.style, width)
                                          : &UIEditUpdate(*item, row.style, width);
            break;
        }
        case kRowText:
            rect = &UITextUpdate(*item, row.style, row.width == 1 ? A.z : 0);
            break;
        case kRowSelect:
            rect = ItemSelectAction(static_cast<int>(i), 0);
            break;
        case kRowPicture: {
            const buttonStyle s = ButtonStyleAt(row.style);
            Vec2 size = s.size * u;
            if (row.width == 1 && size.x != 0) {
                size = size * (A.z / size.x);
            }
            rect = &UIButtonImageUpdate(
                *item, {size.x + s.padding.x * u, size.y + s.padding.y * u, size.x, size.y});
            break;
        }
        default:
            break;
        }
        if (!rect || i >= menuItems.size()) {
            continue;
        }

        const int k = std::clamp(row.pos, 0, 2);
        const float gap = row.padding.y * u;
        if (g[k] < 0) {
            g[k] = gap;
        }
        int c = landscape ? row.col : 0;
        // A row sized to its content that would reach past the edge of the rows' view (a long title
        // at the larger scales, a long label beside its selector) is laid again at its column's width,
        // so that its text wraps instead of being cut off.
        const float column = c == 0 ? A.z : A.z / 2 - row.padding.x * u / 2;
        if (LeavesView(row, c, rect->size().x, A, viewWidth, u)) {
            if (row.type == kRowButton) {
                rect = &UIButtonUpdate(*item, row.style, column);
            } else if (row.type == kRowText) {
                rect = &UITextUpdate(*item, row.style, column);
            } else if (row.type == kRowEdit) {
                rect = &UIEditUpdate(*item, row.style, column);
            }
        }
        const Vec2 size = rect->size();
        if (c == 3) {
            c = 2;
        } else {
            if (y[k] != 0) {
                y[k] += gap;
            }
            if (!landscape && row.col == 1 && i > 0 && menuItems[i - 1].col == 3) {
                y[k] += 2 * gap;
            }
            y[k] += size.y;
        }

        const float x = RowX(row, c, size.x, A, u);
        rect->SetAnchoredPosition({x + A.x, -y[k]});
        placed.push_back({rect, k});
    }

    // Pass 2: centre group 1 in the free space and hold group 2 at the bottom.
    float contentHeight = y[0] + A.y;
    if (y[1] > 0 || y[2] > 0) {
        g[1] = std::max(g[1], 0.0f);
        g[2] = std::max(g[2], 0.0f);
        float o1 = G - H / 2 - y[1] / 2;
        if (y[0] > 0) {
            o1 += (y[0] + H - G) / 2;
        }
        if (y[2] > 0) {
            o1 -= (y[2] + A.y) / 2;
        }
        o1 = std::max(o1, y[0] + g[1]);
        const float above = y[1] > 0 ? y[1] + o1 : y[0];
        const float o2 = std::max(G - (y[2] + A.y), above + g[2]);
        for (const PlacedRow& row : placed) {
            if (row.group == 1) {
                row.rect->SetAnchoredPosition(row.rect->anchoredPosition() - Vec2 {0, o1});
            } else if (row.group == 2) {
                row.rect->SetAnchoredPosition(row.rect->anchoredPosition() - Vec2 {0, o2});
            }
        }
        contentHeight = y[2] > 0 ? y[2] + o2 + A.y : y[1] + o1 + A.y;
    }
    content->rectTransform().SetSizeDelta({0, contentHeight});
}

} // namespace wordvane
