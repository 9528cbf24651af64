// The widget layer: create and update functions of text buttons, picture buttons, texts, edit
// fields and selectors, and the builders that turn menu rows into widgets.
//
// Sections:
//   --- Shared styling ---
//   --- Text buttons, picture buttons, texts ---
//   --- Edit fields ---
//   --- Menu rows ---
//   --- Selectors ---

#include "core/controller.h"
#include "platform/font_library.h"
#include "platform/text_utils.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace wordvane {

namespace {

using platform::Object;
using platform::Text;

// These field types choose the character check in UIEditValidate or, for the password, the content
// type; any other type leaves a standard field without an added check.
constexpr int kEditName = 101;
constexpr int kEditPassword = 102;
constexpr int kEditLogin = 103;

// --- Shared styling ---

void ApplyFontStyle(Text& text, int fontStyle)
{
    switch (fontStyle) {
    case 1:
        text.SetFontStyle(platform::FontStyle::Bold);
        break;
    case 2:
        text.SetFontStyle(platform::FontStyle::Italic);
        break;
    default:
        text.SetFontStyle(platform::FontStyle::Normal);
        break;
    }
}

// Any other value keeps the alignment the template gave the text.
void ApplyAlignment(Text& text, int align)
{
    if (align == 7) {
        text.SetAlignment(platform::TextAlignment::MiddleLeft);
    } else if (align == 3) {
        text.SetAlignment(platform::TextAlignment::MiddleRight);
    }
}

// Old listeners go first, so setting up the same widget again replaces its action instead of
// stacking a second one. An empty fun leaves the button without an action.
void BindAction(Object& item, const main::Action& fun)
{
    if (auto* button = item.GetComponent<platform::Button>()) {
        button->RemoveAllListeners();
        if (fun) {
            button->AddListener(fun);
        }
    }
}

Text* ChildText(Object& item, const char* name)
{
    Object* child = item.Child(name);
    return child ? child->GetComponent<Text>() : nullptr;
}

platform::Image* ChildImage(Object& item, const char* name)
{
    Object* child = item.Child(name);
    return child ? child->GetComponent<platform::Image>() : nullptr;
}

} // namespace

// --- Text buttons, picture buttons, texts ---

void main::UIButtonCreate(Object& item, const std::string& text, int style, Action fun)
{
    const buttonStyle s = ButtonStyleAt(style);
    if (Text* label = ChildText(item, "Text")) {
        ApplyFontStyle(*label, s.fontStyle);
        ApplyAlignment(*label, s.align);
        label->SetColor(s.fontColor);
        label->SetText(text);
    }
    if (auto* image = item.GetComponent<platform::Image>()) {
        image->SetColor(s.bgColor);
    }
    BindAction(item, fun);
}

// Sizes the button for the current baseUnit. A width of 0 lets the text decide; otherwise the text
// gets the width less the padding and wraps there. With width 200 and a padding of 20 the label is
// 180 wide, and adding the padding back makes the button 200 again. Without a label the rectangle
// is returned as it was.
platform::RectTransform& main::UIButtonUpdate(Object& item, int style, float width)
{
    const buttonStyle s = ButtonStyleAt(style);
    RectTransform& rect = item.rectTransform();
    Text* label = ChildText(item, "Text");
    if (!label) {
        return rect;
    }
    // Back to the style's full size on each update, so the shrinking below does not add up from
    // one update to the next.
    label->SetFontSize(FontPixels(s.fontSize));
    RectTransform& textRect = label->rectTransform();
    textRect.SetAnchorMin({0.5f, 0.5f});
    textRect.SetAnchorMax({0.5f, 0.5f});
    const float textWidth = width != 0 ? width - s.padding.x * baseUnit : label->preferredWidth();
    if (width != 0) {
        // Lines break between words: a word wider than the button (a long French verb on a
        // half-width button at the larger scales) sets the label smaller instead of being cut.
        platform::FontLibrary& fonts = item.scene().fonts();
        auto widestWord = [&] {
            const std::string_view text = label->text();
            float widest = 0;
            // One round per word. At the last word find_first_of gives npos, which min turns into
            // the text's length; the next start then lies past the end and stops the loop. An
            // empty text takes one round.
            for (size_t start = 0; start <= text.size();) {
                const size_t end = std::min(text.find_first_of(" \n", start), text.size());
                widest = std::max(widest,
                    fonts.Width(text.substr(start, end - start), label->fontStyle(), label->fontSize()));
                start = end + 1;
            }
            return widest;
        };
        // Goes down a pixel at a time to half the full size, rounded down: from 31 to 15 at the
        // least. A word still too wide there is left so. The extra 1 tolerates an overrun of up to
        // a pixel.
        const int full = label->fontSize();
        while (label->fontSize() > full / 2 && widestWord() > textWidth + 1) {
            label->SetFontSize(label->fontSize() - 1);
        }
    }
    // The second read follows the wrapping at the new width.
    textRect.SetSize({textWidth, label->preferredHeight()});
    textRect.SetSize({textWidth, label->preferredHeight()});
    const float textHeight = textRect.size().y;
    rect.SetSize({textWidth + s.padding.x * baseUnit, textHeight + s.padding.y * baseUnit});
    return rect;
}

// A null image keeps the picture the item already has, so ItemImageCreate can set its own first
// and ItemSelectCreate can keep the template's arrows.
void main::UIButtonImageCreate(Object& item, Color color, Action fun, PictureRef image)
{
    if (platform::Image* picture = ChildImage(item, "Image")) {
        picture->SetColor(color);
        if (image) {
            picture->SetPicture(std::move(image));
        }
    }
    BindAction(item, fun);
}

// In size, x and y are the whole button, z and w the picture inside it.
platform::RectTransform& main::UIButtonImageUpdate(Object& item, Vec4 size)
{
    if (Object* image = item.Child("Image")) {
        image->rectTransform().SetSize({size.z, size.w});
    }
    RectTransform& rect = item.rectTransform();
    rect.SetSize({size.x, size.y});
    return rect;
}

platform::Text& main::UITextCreate(Object& item, const std::string& text, int style)
{
    const buttonStyle s = ButtonStyleAt(style);
    Text* element = item.GetComponent<Text>();
    if (!element) {
        element = &item.AddComponent<Text>();
    }
    ApplyFontStyle(*element, s.fontStyle);
    ApplyAlignment(*element, s.align);
    element->SetColor(s.fontColor);
    element->SetText(text);
    return *element;
}

platform::RectTransform& main::UITextUpdate(Object& item, int style, float width)
{
    const buttonStyle s = ButtonStyleAt(style);
    RectTransform& rect = item.rectTransform();
    Text* element = item.GetComponent<Text>();
    if (!element) {
        return rect;
    }
    element->SetFontSize(FontPixels(s.fontSize));
    const float padX = s.padding.x * baseUnit;
    const float padY = s.padding.y * baseUnit;
    // The width has to be set before the height is read, because the height depends on where the
    // lines wrap. For width 400 and a padding of 20 the text wraps at 380.
    if (width != 0) {
        const float textWidth = width - padX;
        rect.SetWidth(textWidth);
        const float height = element->preferredHeight();
        rect.SetSize({textWidth, height});
        rect.SetSize({textWidth, height + padY});
    } else {
        const float preferredWidth = element->preferredWidth();
        rect.SetWidth(preferredWidth);
        const float height = element->preferredHeight();
        rect.SetSize({preferredWidth + padX, height + padY});
    }
    return rect;
}

// --- Edit fields ---

void main::UIEditCreate(
    Object& item, const std::string& text, int style, const std::string& bgtext, int max, int type)
{
    const buttonStyle s = ButtonStyleAt(style);
    auto* field = item.GetComponent<platform::InputField>();
    if (!field) {
        return;
    }
    field->characterLimit = max;
    // The button style's fields take other roles here: the ok colours paint caret and selection,
    // fontColorFail the placeholder and bgColor the underline.
    field->SetCaretColor(s.fontColorOk);
    field->SetSelectionColor(s.bgColorOk);
    field->SetContentType(platform::ContentType::Standard);
    if (type == kEditName || type == kEditLogin) {
        // Kept together with any check the template brings.
        platform::InputField::Validator previous = field->validator;
        // The earlier check runs first; a 0 from it rejects the character, anything else is passed
        // on to UIEditValidate. Both captures are by value because the lambda outlives this call.
        // No this is captured, so UIEditValidate has to stay static.
        field->validator = [previous, type](char32_t c) -> char32_t {
            if (previous) {
                c = previous(c);
                if (c == 0) {
                    return 0;
                }
            }
            return UIEditValidate(c, type);
        };
    } else if (type == kEditPassword) {
        field->SetContentType(platform::ContentType::Password);
    }
    if (Text* input = field->textComponent()) {
        ApplyFontStyle(*input, s.fontStyle);
        input->SetColor(s.fontColor);
    }
    field->SetText(text);
    if (Text* placeholder = field->placeholder()) {
        placeholder->SetColor(s.fontColorFail);
        placeholder->SetText(bgtext);
    }
    if (platform::Image* underline = ChildImage(item, "Bottom")) {
        underline->SetColor(s.bgColor);
    }
    field->Refresh();
}

// Returns the character to accept it or 0 to refuse it. A login takes word characters and the
// signs - . @, a name takes word characters and spaces. The name check excludes the underscore
// explicitly, whether or not it counts as a word character. Types other than these two let any
// character through.
char32_t main::UIEditValidate(char32_t charToValidate, int type)
{
    const char32_t c = charToValidate;
    if (type == kEditLogin) {
        bool ok = platform::text::IsWordCharacter(c) || c == U'-' || c == U'.' || c == U'@';
        return ok ? c : 0;
    }
    if (type == kEditName) {
        bool ok = (platform::text::IsWordCharacter(c) || c == U' ') && c != U'_';
        return ok ? c : 0;
    }
    return c;
}

platform::RectTransform& main::UIEditUpdate(Object& item, int style, float width)
{
    const buttonStyle s = ButtonStyleAt(style);
    RectTransform& rect = item.rectTransform();
    auto* field = item.GetComponent<platform::InputField>();
    if (!field || !field->textComponent()) {
        return rect;
    }
    Text& input = *field->textComponent();
    const int fontSize = FontPixels(s.fontSize);
    input.SetFontSize(fontSize);
    if (field->placeholder()) {
        field->placeholder()->SetFontSize(fontSize);
    }

    // The height of one line of text, whatever the field holds.
    const std::string shown = input.text();
    input.SetText("Test");
    const float lineHeight = input.preferredHeight();
    // Put back before preferredWidth is read below, since a width of 0 fits the field to its real
    // text.
    input.SetText(shown);

    const float padY = s.padding.y * baseUnit;
    // The template stretches text and placeholder over the field, so positive offsets at the lower
    // left and negative ones at the upper right move their edges inward. With padY = 20 they lie
    // 10 in from both sides and 6 below the top. Equal insets make the placeholder start where
    // typed text does.
    for (Text* part : {field->textComponent(), field->placeholder()}) {
        if (part) {
            part->rectTransform().SetOffsetMin({padY * 0.5f, 0});
            part->rectTransform().SetOffsetMax({-padY * 0.5f, -0.3f * padY});
        }
    }

    const float fieldWidth = width != 0 ? width : s.padding.x * baseUnit + input.preferredWidth();
    rect.SetSize({fieldWidth, padY + lineHeight});

    // A twentieth of the line height, rounded up so that a thin line does not vanish: 30 gives 1.5
    // and so 2. The underline sits on the bottom edge, where its upper offset is its thickness;
    // the caret gets the same width.
    const float thickness = std::ceil(lineHeight * 0.05f);
    if (Object* bottom = item.Child("Bottom")) {
        bottom->rectTransform().SetOffsetMax({0, thickness});
    }
    field->SetCaretWidth(thickness);
    return rect;
}

// --- Menu rows ---

namespace {

// Hangs a new row from the top-left corner of the menu's content.
Object* InstantiateRow(Object& list, const platform::Template* source, int id, bool anchorTopLeft)
{
    if (!source) {
        return nullptr;
    }
    Object& row = list.scene().Instantiate(*source, &list);
    // ItemSelectUpdate finds its row by this name, so a selector's id has to be its index in
    // menuItems.
    row.SetName("Item_" + std::to_string(id));
    if (anchorTopLeft) {
        row.rectTransform().SetAnchorMin({0, 1});
        row.rectTransform().SetAnchorMax({0, 1});
    }
    return &row;
}

// The look a row was made with, kept for updating it later; rows without an entry keep nothing.
void RememberRowLook(std::vector<main::menuItem>& items, int id, int style, int width, int pos)
{
    if (id < 0 || static_cast<size_t>(id) >= items.size()) {
        return;
    }
    main::menuItem& item = items[static_cast<size_t>(id)];
    item.style = style;
    item.width = width;
    item.pos = pos;
}

} // namespace

Object* main::ItemButtonCreate(
    Object& list, const std::string& text, int style, int id, Action fun, int width, int pos)
{
    Object* row = InstantiateRow(list, uiButtonPrefab, id, true);
    if (!row) {
        return nullptr;
    }
    RememberRowLook(menuItems, id, style, width, pos);
    UIButtonCreate(*row, text, style, std::move(fun));
    return row;
}

Object* main::ItemTextCreate(Object& list, const std::string& text, int style, int id, int width, int pos)
{
    Object* row = InstantiateRow(list, uiTextPrefab, id, true);
    if (!row) {
        return nullptr;
    }
    RememberRowLook(menuItems, id, style, width, pos);
    UITextCreate(*row, text, style);
    return row;
}

Object* main::ItemImageCreate(
    Object& list, PictureRef image, int style, int id, Action fun, int width, int pos)
{
    Object* row = InstantiateRow(list, uiButtonImagePrefab, id, true);
    if (!row) {
        return nullptr;
    }
    RememberRowLook(menuItems, id, style, width, pos);
    if (platform::Image* picture = ChildImage(*row, "Image")) {
        // Set here even when image is null. UIButtonImageCreate below gets nullptr, so it leaves
        // the picture alone and just tints it and binds the action.
        picture->SetPicture(std::move(image));
    }
    UIButtonImageCreate(*row, ButtonStyleAt(style).fontColor, std::move(fun), nullptr);
    return row;
}

Object* main::ItemEditCreate(Object& list, const std::string& text, int style, int id,
    const std::string& bgtext, int max, int type, int width, int pos)
{
    Object* row = InstantiateRow(list, uiEditPrefab, id, true);
    if (!row) {
        return nullptr;
    }
    RememberRowLook(menuItems, id, style, width, pos);
    UIEditCreate(*row, text, style, bgtext, max, type);
    return row;
}

// --- Selectors ---

Object* main::ItemSelectCreate(Object& list, int style, int id, int width, int pos)
{
    // The selector template already hangs from the top-left corner.
    Object* row = InstantiateRow(list, itemSelectPrefab, id, false);
    if (!row) {
        return nullptr;
    }
    RememberRowLook(menuItems, id, style, width, pos);
    if (Object* title = row->Child("Title")) {
        // The numbers tell the row's actionFun what was pressed: 1 the title, 2 the left arrow, 3
        // the right one. The row is captured by id, not by pointer, since an action may rebuild
        // the menu. The title's text stays empty until ItemSelectUpdate.
        UIButtonCreate(*title, "", style, [this, id] { ItemSelectAction(id, 1); });
    }
    if (Object* left = row->Child("Left")) {
        UIButtonImageCreate(
            *left, {0, 0, 0, 1}, [this, id] { ItemSelectAction(id, 2); }, nullptr);
    }
    if (Object* right = row->Child("Right")) {
        UIButtonImageCreate(
            *right, {0, 0, 0, 1}, [this, id] { ItemSelectAction(id, 3); }, nullptr);
    }
    return row;
}

// Finds the row container of the open menu, for example Menu_3/Area/ItemsArea/Viewport/Content
// when stateMenu is 3. Null when no menu is open or its layer does not exist.
platform::Object* main::MenuItemsContent() const
{
    if (!interfaceMenuObj || stateMenu == 0) {
        return nullptr;
    }
    Object* layer = interfaceMenuObj->Child("Menu_" + std::to_string(stateMenu));
    return layer ? layer->Find("Area/ItemsArea/Viewport/Content") : nullptr;
}

// Runs the row's value function with act and redraws the selector with the value it returns, or
// with 0 when there is no function.
platform::RectTransform* main::ItemSelectAction(int id, int act)
{
    int value = 0;
    if (id >= 0 && static_cast<size_t>(id) < menuItems.size()) {
        // Copied: the value function may rebuild the menu and its rows.
        ActionFun fun = menuItems[static_cast<size_t>(id)].actionFun;
        if (fun) {
            value = fun(act);
        }
    }
    // Read after the function, so a skin changed by it is used at once. ItemSelectUpdate checks id
    // again, as the rows may have changed as well.
    const screenSkin skin = CurrentSkin();
    return ItemSelectUpdate(id, value, skin.menuSelectTitleStyle, skin.menuSelectArrowStyle);
}

// Shows the option for val and sizes the selector. Without names, val is the position in items,
// whose entries go to InterfaceText. With names, val is looked up among items and the name at the
// same position is shown: items 10, 20, 30 with val 20 give position 1 and so names[1]. A value
// not found there falls back to position 0.
platform::RectTransform* main::ItemSelectUpdate(int id, int val, int style, int styleArrow)
{
    if (id < 0 || static_cast<size_t>(id) >= menuItems.size()) {
        return nullptr;
    }
    Object* content = MenuItemsContent();
    Object* selector = content ? content->Child("Item_" + std::to_string(id)) : nullptr;
    Object* title = selector ? selector->Child("Title") : nullptr;
    Text* label = title ? ChildText(*title, "Text") : nullptr;
    if (!label) {
        return selector ? &selector->rectTransform() : nullptr;
    }
    const menuItem& row = menuItems[static_cast<size_t>(id)];
    const buttonStyle s = ButtonStyleAt(style);
    const buttonStyle arrowStyle = ButtonStyleAt(styleArrow);
    label->SetFontSize(FontPixels(s.fontSize));

    const int n = static_cast<int>(row.items.size());
    auto labelOf = [&](int i) -> std::string {
        if (!row.names.empty()) {
            return static_cast<size_t>(i) < row.names.size() ? row.names[static_cast<size_t>(i)]
                                                             : std::string();
        }
        return InterfaceText(row.items[static_cast<size_t>(i)]);
    };

    // One width for every option, so the arrows do not move as the value changes.
    float widest = 0;
    // The label itself does the measuring, so it passes through the text of every option; the
    // chosen one is set afterwards.
    for (int i = 0; i < n; ++i) {
        label->SetText(labelOf(i));
        widest = std::max(widest, label->preferredWidth());
    }

    int p = 0;
    if (row.names.empty()) {
        p = val;
    } else {
        auto found = std::find(row.items.begin(), row.items.end(), val);
        p = found == row.items.end() ? 0 : static_cast<int>(found - row.items.begin());
    }
    // Without names val has not been checked yet, so a position outside the options ends here with
    // an empty label.
    label->SetText(p >= 0 && p < n ? labelOf(p) : std::string());
    const float c = CurrentSkin().menuSelectArrowSize * baseUnit;
    const Vec4 arrowSize {c + arrowStyle.padding.x * baseUnit, c + arrowStyle.padding.y * baseUnit, c, c};
    // The padding is added because UIButtonUpdate takes it off again, which leaves the label the
    // width of the widest option.
    RectTransform& titleRect = UIButtonUpdate(*title, style, widest + s.padding.x * baseUnit);
    float arrowWidth = 0;
    for (const char* side : {"Left", "Right"}) {
        Object* arrow = selector->Child(side);
        if (!arrow) {
            continue;
        }
        arrowWidth = UIButtonImageUpdate(*arrow, arrowSize).size().x;
        // At either end the arrow just changes colour. Its press still reaches actionFun, which
        // has to cope with a step past the end.
        const bool atEnd = std::string(side) == "Left" ? p == 0 : p == n - 1;
        if (platform::Image* picture = ChildImage(*arrow, "Image")) {
            picture->SetColor(atEnd ? arrowStyle.fontColorFail : arrowStyle.fontColor);
        }
    }

    RectTransform& rect = selector->rectTransform();
    const Vec2 titleSize = titleRect.size();
    // BuildSelect anchors the arrows to the left and right edges and the title to the centre, so
    // this total puts them side by side: a title of 200 and arrows of 40 make 280.
    rect.SetSize({titleSize.x + 2 * arrowWidth, titleSize.y});
    return &rect;
}

} // namespace wordvane
