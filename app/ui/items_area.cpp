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
    int type = 0;
};

// A single word (an address, say) that is wider than its row cannot wrap: it is set smaller until
// it fits on one line, down to half its size, instead of breaking in the middle.
void ShrinkUnbreakable(platform::Object& item, platform::RectTransform& rect, bool button, float padY)
{
    platform::Object* holder = button ? item.Child("Text") : &item;
    platform::Text* text = holder ? holder->GetComponent<platform::Text>() : nullptr;
    if (!text || text->text().find_first_of(" \n") != std::string::npos) {
        return;
    }
    const int full = text->fontSize();
    platform::RectTransform& box = text->rectTransform();
    while (text->fontSize() > full / 2 && text->Lines().size() > 1) {
        text->SetFontSize(text->fontSize() - 1);
    }
    if (text->fontSize() == full) {
        return;
    }
    const float height = text->preferredHeight();
    box.SetSize({box.size().x, button ? height : height + padY});
    if (button) {
        rect.SetSize({rect.size().x, height + padY});
    }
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
        // A row wider than its column wraps its text at the column's width, so that nothing is drawn
        // beside the panel (long titles at the larger scales, long labels beside their selectors).
        const float column = c == 0 ? A.z : A.z / 2 - row.padding.x * u / 2;
        if (rect->size().x > column + 0.5f) {
            if (row.type == kRowButton) {
                rect = &UIButtonUpdate(*item, row.style, column);
            } else if (row.type == kRowText) {
                rect = &UITextUpdate(*item, row.style, column);
            } else if (row.type == kRowEdit) {
                rect = &UIEditUpdate(*item, row.style, column);
            }
            if (row.type == kRowButton || row.type == kRowText) {
                ShrinkUnbreakable(*item, *rect, row.type == kRowButton, ButtonStyleAt(row.style).padding.y * u);
            }
        }
        Vec2 size = rect->size();
        if (c == 3 && !placed.empty() && placed.back().group == k) {
            // Shares the line of the previous row, right of the centre line; the line is as high as
            // the taller of the two, and two buttons take that height both.
            platform::RectTransform& left = *placed.back().rect;
            const bool buttons = row.type == kRowButton && placed.back().type == kRowButton;
            const float tallest = std::max(left.size().y, size.y);
            if (size.y > left.size().y) {
                y[k] += size.y - left.size().y;
                left.SetAnchoredPosition(left.anchoredPosition() - Vec2 {0, size.y - left.size().y});
            }
            if (buttons) {
                left.SetSize({left.size().x, tallest});
                rect->SetSize({size.x, tallest});
                size.y = tallest;
            }
        }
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

        float x = 0;
        if (row.align == 1) {
            x = A.z / 2;
            const float half = row.padding.x * u / 2;
            if (c == 2) {
                x += half;
            } else if (c == 1) {
                x -= size.x + half;
            } else if (c == 0) {
                x -= size.x / 2;
            } else {
                x = 0;
            }
        }
        rect->SetAnchoredPosition({x + A.x, -y[k]});
        placed.push_back({rect, k, row.type});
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
