// The menu layers: opening, building and laying out a layer's frame, the slide and fade, and the
// closing logic that brings the screens up to date with what a profile, language or settings menu
// changed.
//
// Sections:
//   --- Helpers ---
//   --- Opening and building ---
//   --- Frame layout ---
//   --- Closing ---

#include "core/controller.h"
#include "platform/resources.h"
#include "storage/settings_keys.h"
#include "ui/behaviours/action_color.h"
#include "ui/behaviours/action_move.h"
#include "ui/menu_template.h"

#include <charconv>
#include <string>

namespace wordvane {

namespace {

using platform::Object;

// The one layer whose panel takes its area from entry 1 of screenAreasMenu; the others use entry
// 0.
constexpr int kMainMenu = 100;
constexpr float kSlideTime = 0.3f;

// Closing one of these layers makes MenuClose compare the settings with the baseline. 112 is left
// out although it shares its title with 111.
bool IsSettingsMenu(int id)
{
    return id == 110 || id == 111 || id == 120 || id == 130;
}

// Only alpha changes, so a fade to or from this colour does not shift the hue on the way.
platform::Color Transparent(platform::Color colour)
{
    colour.a = 0;
    return colour;
}

// Lower-left corner and size, relative to the centre of the parent.
void PlaceCorner(Object& object, float x, float y, float width, float height)
{
    platform::RectTransform& rect = object.rectTransform();
    rect.SetAnchorMin({0.5f, 0.5f});
    rect.SetAnchorMax({0.5f, 0.5f});
    rect.SetPivot({0, 0});
    rect.SetSize({width, height});
    rect.SetAnchoredPosition({x, y});
}

} // namespace

// --- Helpers ---

int main::MenuLayerId(const std::string& name)
{
    static const std::string prefix = "Menu_";
    if (name.compare(0, prefix.size(), prefix) != 0) {
        return 0;
    }
    const char* begin = name.data() + prefix.size();
    const char* end = name.data() + name.size();
    int id = 0;
    // The digits must reach the end of the name: "Menu_110" gives 110, while "Menu_", "Menu_110x"
    // and a number too large for int give 0, which callers read as no layer.
    auto [rest, error] = std::from_chars(begin, end, id);
    if (error != std::errc() || rest != end || begin == end) {
        return 0;
    }
    return id;
}

// Finds the layer by the name built from stateMenu, topmost first, skipping layers already being
// destroyed. The build and layout methods get their layer from here, so changing stateMenu
// redirects them all; MenuClose relies on this to rebuild the menu below.
platform::Object* main::MenuLayer() const
{
    const std::string name = "Menu_" + std::to_string(stateMenu);
    for (auto it = menuLayers.rbegin(); it != menuLayers.rend(); ++it) {
        if (*it && (*it)->name() == name && !(*it)->beingDestroyed()) {
            return *it;
        }
    }
    return nullptr;
}

platform::Vec4 main::MenuPanelArea() const
{
    const size_t entry = stateMenu == kMainMenu ? 1 : 0;
    return entry < screenAreasMenu.size() ? screenAreasMenu[entry] : Vec4 {};
}

std::string main::MenuTitle(int id) const
{
    switch (id) {
    case 100:
        return InterfaceText(state >= 130 && state <= 139 ? 40 : 6);
    case 110:
        return InterfaceText(43);
    case 111:
    case 112:
        return InterfaceText(93);
    case 120:
        // An empty title also hides the close icon in the head, and MenuCloseBg ignores clicks
        // below state 100, so menu 120 then cannot be closed through its frame.
        return state >= 100 ? InterfaceText(44) : std::string();
    case 130:
        return InterfaceText(8);
    case 140:
        return InterfaceText(45);
    case 160:
        return InterfaceText(81);
    default:
        return {};
    }
}

// MenuClose addresses these values by position (0 user, 1 and 2 languages, 3 skin, 4 scale), so a
// change of order here must be made there too.
std::vector<int> main::MenuSettingsSnapshot() const
{
    return {gameUser, gameLangSrc, gameLangDest, gameSkin, gameScale};
}

// --- Opening and building ---

void main::MenuOpen(int id, int instant)
{
    if (!interfaceMenuObj) {
        return;
    }
    // A scene set up without the menu templates still gets working menus.
    const std::string resourcesRoot = services.resources ? services.resources->Root() : std::string();
    if (!menuPrefab || !uiButtonPrefab) {
        AttachMenuTemplates(*this, resourcesRoot);
    }
    if (!menuPrefab) {
        return;
    }

    // Must be set before MenuCreate, which looks the new layer up by this id.
    stateMenu = id;
    // Done for the first layer only; MenuCloseOk calls AudioResume and InterfaceSwitch again when
    // the last layer goes.
    if (menuLayers.empty()) {
        AudioPause();
        ScreenInit();
        InterfaceSwitch();
    }
    menuSettingsPrimary = MenuSettingsSnapshot();

    Object& layer = object().scene().Instantiate(*menuPrefab, interfaceMenuObj);
    layer.SetName("Menu_" + std::to_string(id));
    layer.rectTransform().SetLocalPosition({0, 0, 0});
    menuLayers.push_back(&layer);

    // An instant of 0 becomes first = 1 and the panel slides in; an instant of 1 becomes 0 and it
    // stands in place at once.
    MenuCreate(1 - instant);
}

// The order matters. MenuAreaUpdate needs to know whether the head is shown, which MenuAreaCreate
// decides, and it stores the height of the rows' view that ItemsAreaUpdate reads. The scrollbar is
// fitted last because the content height is known only after the rows are placed.
void main::MenuCreate(int first)
{
    MenuAreaCreate();
    MenuItemsCreate();
    MenuAreaUpdate(first == 1);
    ItemsAreaUpdate();
    MenuScrollbarFit();
}

void main::MenuScrollbarFit()
{
    Object* layer = MenuLayer();
    Object* items = layer ? layer->Find("Area/ItemsArea") : nullptr;
    auto* view = items ? items->GetComponent<platform::ScrollView>() : nullptr;
    if (!view || !view->verticalScrollbar || !view->content) {
        return;
    }
    const float contentHeight = view->content->rectTransform().size().y;
    // The half unit absorbs rounding: in a view 600 high, content of 600.4 shows no scrollbar and
    // content of 601 does.
    view->verticalScrollbar->SetActive(contentHeight > items->rectTransform().size().y + 0.5f);
}

void main::MenuAreaCreate()
{
    Object* layer = MenuLayer();
    if (!layer) {
        return;
    }
    const screenSkin skin = CurrentSkin();

    if (Object* bg = layer->Child("Bg")) {
        if (auto* button = bg->GetComponent<platform::Button>()) {
            // A layer is built again when the menu above it closes; without this, listeners would
            // pile up and one click would call MenuCloseBg several times.
            button->RemoveAllListeners();
            button->AddListener([this] { MenuCloseBg(); });
        }
        if (auto* image = bg->GetComponent<platform::Image>()) {
            image->SetColor(skin.menuColorMask);
        }
    }
    if (Object* panel = layer->Find("Area/Bg")) {
        if (auto* image = panel->GetComponent<platform::Image>()) {
            image->SetColor(skin.menuColorBg);
        }
    }

    const std::string title = MenuTitle(stateMenu);
    if (Object* head = layer->Find("Area/Head")) {
        for (const auto& child : head->children()) {
            // The children are switched rather than the head itself, because MenuAreaUpdate tests
            // the icon's and the title's own active flags.
            child->SetActive(!title.empty());
        }
    }
    if (!title.empty()) {
        if (Object* icon = layer->Find("Area/Head/ButtonTitleIcon")) {
            UIButtonImageCreate(
                *icon, skin.headIconMenuColor, [this] { MenuClose(); }, nullptr);
        }
        if (Object* titleObject = layer->Find("Area/Head/Title")) {
            UITextCreate(*titleObject, title, skin.headButtonTitleStyle);
        }
    }

    if (Object* items = layer->Find("Area/ItemsArea")) {
        auto* view = items->GetComponent<platform::ScrollView>();
        if (view && view->handle) {
            if (auto* image = view->handle->GetComponent<platform::Image>()) {
                image->SetColor(skin.sliderColor);
            }
        }
    }
}

// --- Frame layout ---

void main::MenuAreaUpdate(bool first)
{
    Object* layer = MenuLayer();
    if (!layer || screenAreasMenu.size() < 7) {
        return;
    }
    const screenSkin skin = CurrentSkin();
    const Vec4 whole = screenAreasMenu[0];
    const Vec4 panel = MenuPanelArea();

    // Pass 1: the dimmer over the screen, the panel background over its part.
    if (Object* bg = layer->Child("Bg")) {
        PlaceCorner(*bg, whole.x, whole.y, whole.z, whole.w);
    }
    if (Object* panelBg = layer->Find("Area/Bg")) {
        PlaceCorner(*panelBg, panel.x, panel.y, panel.z, panel.w);
    }

    // Pass 2: the head icon hangs from the head line; the title is centred on it.
    Object* icon = layer->Find("Area/Head/ButtonTitleIcon");
    float buttonHeight = 0;
    if (icon && icon->activeSelf()) {
        const Vec4 size {skin.headIconButtonSize.x * baseUnit, skin.headIconButtonSize.y * baseUnit,
            skin.headIconSize.x * baseUnit, skin.headIconSize.y * baseUnit};
        RectTransform& rect = UIButtonImageUpdate(*icon, size);
        buttonHeight = size.y;
        rect.SetAnchorMin({0.5f, 0.5f});
        rect.SetAnchorMax({0.5f, 0.5f});
        rect.SetPivot({0, 0});
        rect.SetSize({size.x, size.y});
        // The pivot is the lower-left corner, so the height is subtracted to make the top edge
        // meet the head line: a line at 400 and a height of 80 put the corner at 320.
        rect.SetAnchoredPosition({screenAreasMenu[2].x, screenAreasMenu[2].y - buttonHeight});
        screenAreasMenu[2].w = buttonHeight;
    } else {
        // Without an icon the head takes no height, so a value left by an earlier layer must not
        // push the rows down.
        screenAreasMenu[2].w = 0;
    }
    Object* title = layer->Find("Area/Head/Title");
    if (title && title->activeSelf()) {
        RectTransform& rect = UITextUpdate(*title, skin.headButtonTitleStyle, 0);
        const Vec2 size = rect.size();
        rect.SetAnchorMin({0.5f, 0.5f});
        rect.SetAnchorMax({0.5f, 0.5f});
        rect.SetPivot({0, 0});
        rect.SetSize(size);
        // The title shares the icon's vertical centre: with the line at 400, an icon 80 high and a
        // title 30 high, the corner is at 345 and both centres are at 360.
        rect.SetAnchoredPosition(
            {screenAreasMenu[3].x, screenAreasMenu[2].y - buttonHeight / 2 - size.y / 2});
    }

    // Pass 3: the rows' scroll view fills the panel from below the head to the bottom edge.
    if (Object* items = layer->Find("Area/ItemsArea")) {
        const Vec4 head = screenAreasMenu[2];
        const Vec4 gap = screenAreasMenu[4];
        const Vec4 bottom = screenAreasMenu[5];
        const float bottomY = bottom.y + bottom.w;
        // With the head line at 400, a head of 80, a gap of 10 and the bottom edge at -400, the
        // view is 710 high. A screen too low for its head and gap gives 0 instead of a negative
        // size.
        const float height = std::max(0.0f, head.y - head.w - gap.y - bottomY);
        PlaceCorner(*items, gap.x, bottomY, panel.z, height);
        if (auto* view = items->GetComponent<platform::ScrollView>()) {
            view->SetScrollbarWidth(skin.sliderSize * baseUnit);
            view->ScrollToTop();
        }
        // ItemsAreaUpdate uses this height to centre its middle group and to hold the last one at
        // the bottom.
        screenAreasMenu[4].w = height;
    }
    // The rows keep their height until they are laid out again; a rotation settles on the next build.
    MenuScrollbarFit();

    // Pass 4: the panel slides in from the left edge while the dimmer fades in.
    if (first) {
        if (Object* area = layer->Child("Area")) {
            // ActionMove measures from the current local position, so the resting place has to be
            // set before the slide starts.
            area->rectTransform().SetLocalPosition({0, 0, 0});
            if (auto* move = area->GetComponent<ActionMove>()) {
                // With reverse, a panel 600 wide is put at x = -600 at once and slides back to 0.
                move->Action({-1, 0, 0}, true, 0, kSlideTime, panel.z);
            }
        }
        if (Object* bg = layer->Child("Bg")) {
            if (auto* fade = bg->GetComponent<ActionColor>()) {
                fade->Action(Transparent(skin.menuColorMask), true, 0, kSlideTime);
            }
        }
    }
}

// --- Closing ---

void main::MenuClose()
{
    if (menuLayers.empty()) {
        return;
    }
    Object* top = menuLayers.back();
    // A second close while the panel is already sliding out would take two layers at its end.
    if (Object* area = top ? top->Child("Area") : nullptr) {
        auto* move = area->GetComponent<ActionMove>();
        // A panel still sliding in has reverse set, so it may be closed before it has arrived.
        if (move && move->state != 0 && !move->reverse) {
            return;
        }
    }

    // Step 1: what the closing menu changed decides which screens are brought up to date.
    if (IsSettingsMenu(stateMenu)) {
        const std::vector<int> now = MenuSettingsSnapshot();
        // A baseline too short to hold the entry counts as changed, so an update is done rather
        // than missed.
        auto changed
            = [&](size_t i) { return i >= menuSettingsPrimary.size() || menuSettingsPrimary[i] != now[i]; };
        const int infoTime = SavesLoad(std::string(storage::kKeyInfoTime), 0, false);
        // The tests run from the widest effect to the narrowest and the first match wins. A new
        // language together with a new skin gives 3, whose steps include those of levels 2 and 1.
        int level = 0;
        if (state < 90) {
            level = 5;
        } else if (changed(0) || infoTime == 0) {
            level = 4;
        } else if (changed(1) || changed(2)) {
            level = 3;
        } else if (changed(3)) {
            level = 2;
        } else if (changed(4)) {
            level = 1;
        }

        if (level == 5) {
            // Levels 5 and 4 drop every layer without a slide and return before ScreenBlock, so no
            // block is left behind.
            state = 30;
            MenuRemove();
            return;
        }
        if (level == 4) {
            SavesLoadAll();
            InterfaceLoad();
            state = 30;
            MenuRemove();
            return;
        }
        if (level == 3) {
            InterfaceLoad();
            ScreenInit();
            GamePartInit(true);
            ScreenUpdate(true);
            // The baseline moves to the values just applied; otherwise a settings menu below would
            // find the same difference on its own close and repeat the work.
            menuSettingsPrimary = MenuSettingsSnapshot();
        } else if (state >= 130 && state <= 139) {
            // A lesson goes on under the menu (opened from its hint or its header): the screen
            // only follows a new skin or scale.
            if (level >= 1) {
                ScreenInit();
                ScreenUpdate(true);
                menuSettingsPrimary = MenuSettingsSnapshot();
            }
        } else if (state != 105) {
            MenuRemove();
            GamePartInit(false);
            return;
        } else if (level == 2) {
            ScreenInit();
            GamePartInit(true);
            ScreenUpdate(true);
            menuSettingsPrimary = MenuSettingsSnapshot();
        } else if (level == 1) {
            ScreenInit();
            ScreenUpdate(true);
            menuSettingsPrimary = MenuSettingsSnapshot();
        }
    }

    // Step 2: no input while the panel slides out.
    ScreenBlock(1);

    // Step 3: the menu below shows what the closing one changed.
    if (menuLayers.size() >= 2) {
        const int below = MenuLayerId(menuLayers[menuLayers.size() - 2]->name());
        if (below != 0) {
            const int closing = stateMenu;
            // MenuCreate works on the layer stateMenu names, so the id is lent to the menu below
            // and then restored, because the slide distance further down depends on the closing
            // menu. The argument 0 keeps the lower panel from sliding in.
            stateMenu = below;
            MenuCreate(0);
            stateMenu = closing;
        }
    }

    // Step 4: slide out and fade the dimmer; the layer goes at the end.
    top = menuLayers.back();
    const screenSkin skin = CurrentSkin();
    const size_t entry = stateMenu == kMainMenu ? 1 : 0;
    const float distance = entry < screenAreasMenu.size() ? screenAreasMenu[entry].z : 0;
    ActionMove* move = nullptr;
    if (Object* area = top->Child("Area")) {
        move = area->GetComponent<ActionMove>();
    }
    // The fade has to start before the slide: with animations off, the slide's callback removes
    // this layer before Action returns.
    if (Object* bg = top->Child("Bg")) {
        if (auto* fade = bg->GetComponent<ActionColor>()) {
            fade->Action(Transparent(skin.menuColorMask), false, 0, kSlideTime);
        }
    }
    if (move) {
        // MenuCloseOk may already have run when this returns, so the top layer must not be used
        // after it.
        move->Action({-1, 0, 0}, false, 0, kSlideTime, distance, [this] { MenuCloseOk(); });
    } else {
        // With no mover to call back, the close is finished here; otherwise the screen would stay
        // blocked.
        MenuCloseOk();
    }
}

void main::MenuCloseOk()
{
    ScreenBlock(0);
    if (!menuLayers.empty()) {
        ObjectRemove(menuLayers.back());
        menuLayers.pop_back();
    }
    stateMenu = 0;
    if (!menuLayers.empty()) {
        const int below = MenuLayerId(menuLayers.back()->name());
        if (below != 0) {
            stateMenu = below;
            // Returning here keeps the audio paused while another menu is still open.
            return;
        }
    }
    AudioResume();
    InterfaceSwitch();
}

void main::MenuCloseBg()
{
    // Below state 100 a click on the dimmer does nothing, while the head icon, where shown, still
    // closes the menu.
    if (stateMenu != 0 && state >= 100) {
        MenuClose();
    }
}

// Drops the whole stack at once, with no slide. Unlike MenuCloseOk it calls neither AudioResume
// nor InterfaceSwitch, so a new caller has to take that into account.
void main::MenuRemove()
{
    stateMenu = 0;
    for (Object* layer : menuLayers) {
        ObjectRemove(layer);
    }
    menuLayers.clear();
}

void main::MenuFromMessage(int id)
{
    MessageOff();
    // The 0 asks for the slide; Help passes 130 here from the button of one of its hints.
    MenuOpen(id, 0);
}

} // namespace wordvane
