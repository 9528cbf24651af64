#include "ui/menu_template.h"

#include "platform/render.h"
#include "ui/behaviours/action_color.h"
#include "ui/behaviours/action_move.h"
#include "ui/behaviours/scrollbar_hide.h"
#include "ui/widgets_templates.h"

#include <memory>

namespace wordvane {

namespace {

using platform::Object;

// Placed by its lower-left corner relative to the centre of its parent, as the menu areas give it.
void CornerPlaced(Object& object)
{
    platform::RectTransform& rect = object.rectTransform();
    rect.SetAnchorMin({0.5f, 0.5f});
    rect.SetAnchorMax({0.5f, 0.5f});
    rect.SetPivot({0, 0});
    rect.SetAnchoredPosition({0, 0});
    rect.SetSizeDelta({0, 0});
}

// Yields null for an empty root before a path is formed, since the result would otherwise start at
// the file system root.
std::shared_ptr<platform::Picture> LoadPicture(const std::string& resourcesRoot, const std::string& name)
{
    if (resourcesRoot.empty()) {
        return nullptr;
    }
    return platform::Picture::Load(resourcesRoot + "/Pictures/" + name);
}

void BuildMenuLayer(Object& root, const std::shared_ptr<platform::Picture>& headIcon)
{
    root.rectTransform().StretchToParent();

    Object& bg = root.CreateChild("Bg");
    CornerPlaced(bg);
    bg.AddComponent<platform::Image>().SetColor({0, 0, 0, 0});
    // Spanning the whole screen, it would make every row one line for Up and Down; Escape and
    // the head's close icon are the keyboard's way out.
    bg.AddComponent<platform::Button>().focusStop = false;
    bg.AddComponent<ActionColor>();

    Object& area = root.CreateChild("Area");
    area.rectTransform().StretchToParent();
    area.AddComponent<ActionMove>();

    Object& panel = area.CreateChild("Bg");
    CornerPlaced(panel);
    // The panel swallows presses that miss its rows, so they do not reach the dimmer below.
    panel.AddComponent<platform::Image>().raycastTarget = true;

    Object& head = area.CreateChild("Head");
    head.rectTransform().StretchToParent();
    Object& icon = head.CreateChild("ButtonTitleIcon");
    CornerPlaced(icon);
    icon.AddComponent<platform::Image>().SetColor({0, 0, 0, 0});
    icon.AddComponent<platform::Button>();
    Object& iconImage = icon.CreateChild("Image");
    iconImage.rectTransform().SetSizeDelta({0, 0});
    platform::Image& picture = iconImage.AddComponent<platform::Image>();
    picture.SetPicture(headIcon);
    picture.raycastTarget = false;
    Object& title = head.CreateChild("Title");
    CornerPlaced(title);
    platform::Text& titleText = title.AddComponent<platform::Text>();
    titleText.SetAlignment(platform::TextAlignment::MiddleLeft);
    titleText.SetWrap(false);

    Object& items = area.CreateChild("ItemsArea");
    CornerPlaced(items);
    platform::ScrollView& view = platform::ScrollView::Build(items);
    if (view.verticalScrollbar) {
        view.verticalScrollbar->AddComponent<ScrollbarHide>();
    }
}

} // namespace

void RegisterMenuTemplate(platform::Scene& scene, const std::string& resourcesRoot)
{
    // Loaded once here; the callback keeps its own shared_ptr copy, so the layers built from the
    // template share one picture that outlives this function.
    std::shared_ptr<platform::Picture> headIcon = LoadPicture(resourcesRoot, "iconClose.svg");
    scene.RegisterTemplate(kMenuTemplate, [headIcon](Object& root) { BuildMenuLayer(root, headIcon); });
}

void BuildMessageRoot(Object& messageRoot)
{
    // Each child is looked up before it is made, so a repeated call adds no duplicates and a
    // partly built root is completed.
    if (!messageRoot.Child("Bg")) {
        Object& bg = messageRoot.CreateChild("Bg");
        CornerPlaced(bg);
        // Covers the screen and the menus below; no action is bound to it.
        bg.AddComponent<platform::Image>().raycastTarget = true;
        // Area may already exist, so the new cover moves to the first place to stay behind it.
        bg.SetSiblingIndex(0);
    }
    Object* area = messageRoot.Child("Area");
    if (!area) {
        area = &messageRoot.CreateChild("Area");
        area->rectTransform().StretchToParent();
    }
    if (!area->Child("Items")) {
        Object& items = area->CreateChild("Items");
        CornerPlaced(items);
        items.AddComponent<platform::Image>();
    }
}

void AttachMenuTemplates(main& controller, const std::string& resourcesRoot)
{
    platform::Scene& scene = controller.object().scene();
    // Registering a template may move the ones registered before, so every pointer is taken afresh
    // once all are registered.
    if (!scene.FindTemplate(kUiButtonTemplate)) {
        RegisterWidgetTemplates(scene, resourcesRoot);
    }
    if (!scene.FindTemplate(kMenuTemplate)) {
        RegisterMenuTemplate(scene, resourcesRoot);
    }
    AttachWidgetTemplates(controller, resourcesRoot);
    controller.menuPrefab = scene.FindTemplate(kMenuTemplate);

    // The controller's own message object wins; the scene path is only a fallback, and its result
    // is not stored in the controller.
    Object* messageRoot
        = controller.interfaceMessageObj ? controller.interfaceMessageObj : scene.Find("Canvas/Message");
    if (messageRoot) {
        BuildMessageRoot(*messageRoot);
    }
    if (!controller.iconDown) {
        controller.iconDown = LoadPicture(resourcesRoot, "iconDown.svg");
    }
}

} // namespace wordvane
