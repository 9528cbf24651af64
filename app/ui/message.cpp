// The message box: a modal panel centred over a dimmed screen, with a text and up to two buttons or
// any rows of text and buttons a caller builds itself.

#include "core/controller.h"
#include "platform/resources.h"
#include "ui/menu_template.h"

#include <algorithm>
#include <string>
#include <vector>

namespace wordvane {

namespace {

using platform::Object;

constexpr int kRowButton = 0;
constexpr int kRowText = 1;

} // namespace

// Fills messageItems with one text row and up to two button rows, then hands over to MessageExt.
// An empty text closes the box instead, which is how MessageOff works. With an empty button,
// button2 and fun2 are ignored too.
void main::Message(
    const std::string& text, const std::string& button, Action fun, const std::string& button2, Action fun2)
{
    if (text.empty()) {
        stateMessage = 0;
        if (stateMenu == 0) {
            AudioResume();
        }
        // The rows stay in the scene, hidden, until the next box replaces them.
        InterfaceSwitch();
        return;
    }
    const screenSkin skin = CurrentSkin();
    messageItems.clear();

    menuItem row;
    row.type = kRowText;
    row.style = skin.messageTextStyle;
    row.width = 1;
    row.padding = skin.messageMargin;
    row.text = text;
    messageItems.push_back(row);

    if (!button.empty()) {
        menuItem first;
        first.type = kRowButton;
        // Columns as MessageUpdate reads them: 0 is a line of its own, 1 opens a line with its
        // left half, 3 fills the right half of that line. So one button spans the box and two
        // share a line.
        first.col = button2.empty() ? 0 : 1;
        first.style = skin.messageButtonStyle;
        first.width = 1;
        first.padding = skin.messageMargin;
        first.text = button;
        first.fun = std::move(fun);
        messageItems.push_back(first);
        if (!button2.empty()) {
            // The copy takes over type, style, width and padding. Column, text and action are then
            // replaced, so an empty fun2 leaves the second button without the first one's action.
            menuItem second = messageItems.back();
            second.col = 3;
            second.text = button2;
            second.fun = std::move(fun2);
            messageItems.push_back(second);
        }
    }
    MessageExt();
}

// Shows the rows already in messageItems; a caller with rows of its own must fill that list before
// calling.
void main::MessageExt()
{
    stateMessage = 1;
    if (stateMenu == 0) {
        AudioPause();
    }
    ScreenInit();
    InterfaceSwitch();
    MessageCreate();
    ScreenUpdate(false);
}

void main::MessageOff()
{
    Message("", "", nullptr, "", nullptr);
}

void main::MessageCreate()
{
    if (!interfaceMessageObj) {
        return;
    }
    // A scene set up without the message box's children still gets a working box.
    BuildMessageRoot(*interfaceMessageObj);
    if (!uiButtonPrefab || !uiTextPrefab) {
        AttachMenuTemplates(*this, services.resources ? services.resources->Root() : std::string());
    }
    const screenSkin skin = CurrentSkin();
    Object* bg = interfaceMessageObj->Child("Bg");
    Object* items = interfaceMessageObj->Find("Area/Items");
    if (bg) {
        if (auto* image = bg->GetComponent<platform::Image>()) {
            image->SetColor(skin.messageColorMask);
        }
    }
    if (!items) {
        return;
    }
    if (auto* image = items->GetComponent<platform::Image>()) {
        image->SetColor(skin.messageColorBg);
    }

    // Collected first, because removing a child could change the list the loop is walking.
    // Children already being destroyed are not removed again.
    std::vector<Object*> old;
    for (const auto& child : items->children()) {
        if (!child->beingDestroyed()) {
            old.push_back(child.get());
        }
    }
    for (Object* child : old) {
        ObjectRemove(child);
    }

    platform::Scene& scene = object().scene();
    for (size_t i = 0; i < messageItems.size(); ++i) {
        const menuItem& row = messageItems[i];
        Object* widget = nullptr;
        if (row.type == kRowButton && uiButtonPrefab) {
            widget = &scene.Instantiate(*uiButtonPrefab, items);
            UIButtonCreate(*widget, row.text, row.style, row.fun);
        } else if (row.type == kRowText && uiTextPrefab) {
            widget = &scene.Instantiate(*uiTextPrefab, items);
            UITextCreate(*widget, row.text, row.style);
        }
        if (widget) {
            // Named by the index in messageItems, which is how MessageUpdate finds it. A row that
            // got no widget still uses up its number, so the later ones keep matching.
            widget->SetName("Item_" + std::to_string(i));
        }
    }
}

void main::MessageUpdate(bool)
{
    if (!interfaceMessageObj || screenAreasMessage.size() < 3) {
        return;
    }
    Object* items = interfaceMessageObj->Find("Area/Items");
    if (!items) {
        return;
    }
    // In these areas z is a width and w a height. The box's own y and height are not read, since
    // its height follows from the rows.
    const Vec4 screen = screenAreasMessage[0];
    const Vec4 box = screenAreasMessage[1];
    const Vec4 inner = screenAreasMessage[2];
    const float W2 = inner.z;
    const float u = baseUnit;

    if (Object* bg = interfaceMessageObj->Child("Bg")) {
        RectTransform& rect = bg->rectTransform();
        rect.SetAnchorMin({0.5f, 0.5f});
        rect.SetAnchorMax({0.5f, 0.5f});
        rect.SetPivot({0, 0});
        rect.SetSize({screen.z, screen.w});
        rect.SetAnchoredPosition({screen.x, screen.y});
    }

    // Pass 1: rows flow from the top inset; half-width rows pair up on one line.
    float c = inner.y;
    // c is the top of the current line, measured down from the box's top edge, and e the height of
    // that line so far; c + e is where the next line starts.
    float e = 0;
    bool firstRow = true;
    for (size_t i = 0; i < messageItems.size(); ++i) {
        const menuItem& row = messageItems[i];
        Object* widget = items->Child("Item_" + std::to_string(i));
        if (!widget || (row.type != kRowButton && row.type != kRowText)) {
            continue;
        }
        const float f = c + e;
        const bool half = row.col == 1 || row.col == 2 || row.col == 3;
        float width = row.width == 1 ? W2 : 0;
        // With W2 = 400 and a side padding of 10, the left half is 190 wide from inner.x and the
        // right half 190 wide from inner.x + 210, which leaves 20 between them.
        if (half) {
            width = W2 / 2 - row.padding.x * u;
        }
        RectTransform& rect = row.type == kRowButton ? UIButtonUpdate(*widget, row.style, width)
                                                     : UITextUpdate(*widget, row.style, width);
        const Vec2 size = rect.size();
        float x = inner.x;
        if (row.col == 2 || row.col == 3) {
            x = W2 / 2 + row.padding.x * u + inner.x;
        }
        if (row.align == 2) {
            x = inner.x + W2 - size.x;
        }
        const bool newLine = row.col == 0 || row.col == 1 || row.col == 2;
        if (newLine) {
            c = f;
        }
        const float gap = firstRow ? 0 : row.padding.y * u;
        rect.SetPivot({0, 1});
        rect.SetAnchorMin({0, 1});
        rect.SetAnchorMax({0, 1});
        // New anchors can change a rectangle's size, so the measured one is set again after them.
        // The row hangs by its top-left corner, hence the negative y.
        rect.SetSize(size);
        rect.SetAnchoredPosition({x, -(c + gap)});
        const float m = size.y + gap;
        if (newLine) {
            e = m;
        } else {
            e = std::max(e, m);
        }
        firstRow = false;
    }

    // Pass 2: the box is centred on the screen with a bottom inset equal to the top one.
    const float T = c + e + inner.y;
    // For example, an inset of 20, a text 100 high and buttons 40 high with a gap of 10 give c =
    // 120, e = 50 and T = 190; on a screen 960 high the box starts 385 above screen.y. The rows
    // hang from the top edge, so resizing the box now does not disturb them.
    RectTransform& rect = items->rectTransform();
    rect.SetAnchorMin({0.5f, 0.5f});
    rect.SetAnchorMax({0.5f, 0.5f});
    rect.SetPivot({0, 0});
    rect.SetSize({box.z, T});
    rect.SetAnchoredPosition({box.x, screen.y + (screen.w - T) / 2});
}

} // namespace wordvane
