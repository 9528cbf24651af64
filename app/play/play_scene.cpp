/*
 * Builds the object trees of the lesson and results screens, leaving most texts, colours and sizes
 * to the controller's create and show methods. Those methods find the objects by name and path, so
 * a name changed here must change there too. AttachPlayTemplates has to run before
 * EnsureResultObjects, which makes the continue button from the template. Both Ensure functions
 * take an existing "Head" child as proof that the whole tree is there, which makes repeated calls
 * harmless. The pivots chosen here decide which corner the layout code positions.
 */
#include "play/play_scene.h"

#include "platform/render.h"
#include "platform/resources.h"
#include "ui/behaviours/action_count.h"
#include "ui/behaviours/action_move.h"
#include "ui/behaviours/game_button.h"
#include "ui/behaviours/game_progress.h"
#include "ui/widgets_templates.h"

namespace wordvane {

namespace {

using platform::Object;

// Positions of these objects are offsets from the screen centre: their parents span the screen.
void CentreAnchored(Object& object, platform::Vec2 pivot)
{
    // Equal anchors keep the size independent of the parent. The pivot names the point that later
    // positions refer to: {0, 0} is the lower left corner, {1, 0} the lower right, {0, 1} the
    // upper left.
    platform::RectTransform& rect = object.rectTransform();
    rect.SetAnchorMin({0.5f, 0.5f});
    rect.SetAnchorMax({0.5f, 0.5f});
    rect.SetPivot(pivot);
    rect.SetAnchoredPosition({0, 0});
}

Object& Stretched(Object& parent, const char* name)
{
    Object& child = parent.CreateChild(name);
    child.rectTransform().StretchToParent();
    return child;
}

void BuildPlayButton(Object& root)
{
    CentreAnchored(root, {0, 0});
    root.AddComponent<platform::Image>().SetColor({1, 1, 1, 1});
    root.AddComponent<platform::Button>();
    Object& label = root.CreateChild("Text");
    label.rectTransform().SetSizeDelta({0, 0});
    platform::Text& text = label.AddComponent<platform::Text>();
    text.SetAlignment(platform::TextAlignment::MiddleCenter);
    root.AddComponent<GameButton>();
    // Slide looks for this component on the continue button; without it the button would appear in
    // place with no movement.
    root.AddComponent<ActionMove>();
}

// Gives null when there is no resource root. PictureButton accepts that and leaves the image as it
// was.
std::shared_ptr<platform::Picture> AppPicture(const main& controller, const char* name)
{
    if (!controller.services.resources || controller.services.resources->Root().empty()) {
        return nullptr;
    }
    return platform::Picture::Load(controller.services.resources->Root() + "/Pictures/" + name);
}

// A picture button; from the widget template when the scene has one.
Object& PictureButton(
    main& controller, Object& parent, const char* name, std::shared_ptr<platform::Picture> picture)
{
    Object* made = nullptr;
    if (controller.uiButtonImagePrefab) {
        made = &parent.scene().Instantiate(*controller.uiButtonImagePrefab, &parent);
        made->SetName(name);
    } else {
        made = &parent.CreateChild(name);
        // The outer image is transparent and belongs to the button; the picture is drawn by the
        // "Image" child, which is no raycast target and so leaves pointer hits to the button.
        made->AddComponent<platform::Image>().SetColor({0, 0, 0, 0});
        made->AddComponent<platform::Button>();
        Object& image = made->CreateChild("Image");
        image.AddComponent<platform::Image>().raycastTarget = false;
    }
    // Done for both origins, so a button from the template is placed by the same corner as one
    // built here.
    CentreAnchored(*made, {0, 0});
    if (Object* image = made->Child("Image")) {
        if (auto* part = image->GetComponent<platform::Image>(); part && picture) {
            part->SetPicture(std::move(picture));
        }
    }
    return *made;
}

Object& TextObject(Object& parent, const char* name, platform::Vec2 pivot)
{
    Object& made = parent.CreateChild(name);
    CentreAnchored(made, pivot);
    platform::Text& text = made.AddComponent<platform::Text>();
    text.SetAlignment(platform::TextAlignment::MiddleCenter);
    return made;
}

void BuildResultRow(main& controller, Object& details, const char* name, const char* icon)
{
    Object& row = details.CreateChild(name);
    // Rows are placed by their top-left corner.
    CentreAnchored(row, {0, 1});
    row.AddComponent<ActionMove>();
    Object& iconButton = PictureButton(controller, row, "Icon", AppPicture(controller, icon));
    // PictureButton left the icon centre-anchored with a lower left pivot. Inside a row everything
    // hangs from the upper left corner, so offsets downwards are negative.
    platform::RectTransform& iconRect = iconButton.rectTransform();
    iconRect.SetAnchorMin({0, 1});
    iconRect.SetAnchorMax({0, 1});
    iconRect.SetPivot({0, 1});
    Object& state = row.CreateChild("State");
    state.AddComponent<platform::Text>().SetAlignment(platform::TextAlignment::MiddleCenter);
    state.AddComponent<ActionCount>();
    // Centred in its padded box, which leaves half the padding between the disc and the label.
    Object& title = row.CreateChild("Title");
    title.AddComponent<platform::Text>().SetAlignment(platform::TextAlignment::MiddleCenter);
    for (Object* child : {&state, &title}) {
        platform::RectTransform& rect = child->rectTransform();
        rect.SetAnchorMin({0, 1});
        rect.SetAnchorMax({0, 1});
        rect.SetPivot({0, 1});
    }
}

} // namespace

void AttachPlayTemplates(main& controller)
{
    platform::Scene& scene = controller.object().scene();
    if (!scene.FindTemplate(kPlayButtonTemplate)) {
        scene.RegisterTemplate(kPlayButtonTemplate, BuildPlayButton);
    }
    // Read back even when the template was registered earlier, so a controller whose buttonPrefab
    // is still unset gets it too.
    controller.buttonPrefab = scene.FindTemplate(kPlayButtonTemplate);
}

void EnsurePlayHead(main& controller)
{
    Object* game = controller.interfaceGameObj;
    if (!game || game->Child("Head")) {
        return;
    }
    Object& head = Stretched(*game, "Head");
    head.AddComponent<ActionMove>();
    // Loaded once and kept by the controller; a null result is tried again the next time the
    // header has to be built.
    if (!controller.iconMenu) {
        controller.iconMenu = AppPicture(controller, "iconMenu.svg");
    }
    PictureButton(controller, head, "ButtonTitleIcon", controller.iconMenu);
    Object& progress = Stretched(head, "Progress");
    Object& bar = progress.CreateChild("Bar");
    CentreAnchored(bar, {0, 0});
    bar.AddComponent<platform::Image>().raycastTarget = false;
    Object& background = progress.CreateChild("Background");
    // Anchored at its right end, so shrinking it uncovers the bar from the left.
    CentreAnchored(background, {1, 0});
    // Created after the bar so that it lies over it.
    background.AddComponent<platform::Image>().raycastTarget = false;
    background.AddComponent<GameProgress>();
}

void EnsureResultObjects(main& controller)
{
    Object* result = controller.interfaceResultObj;
    if (!result || result->Child("Head")) {
        return;
    }
    Object& head = Stretched(*result, "Head");
    head.AddComponent<ActionMove>();
    TextObject(head, "Title", {0, 0})
        .GetComponent<platform::Text>()
        ->SetAlignment(platform::TextAlignment::MiddleLeft);

    // The template must be set before the first build: once "Head" exists, later calls return
    // before reaching this point.
    if (controller.buttonPrefab) {
        Object& button = result->scene().Instantiate(*controller.buttonPrefab, result);
        button.SetName("Continue");
    }

    Object& total = Stretched(*result, "Total");
    total.AddComponent<ActionMove>();
    TextObject(total, "Digits", {0, 0}).AddComponent<ActionCount>();
    // Held by its upper left corner, so ResultTotalShow can hang it from the upper right corner of
    // the digits.
    platform::Text* percent = TextObject(total, "Percent", {0, 1}).GetComponent<platform::Text>();
    percent->SetText("%");

    Object& details = Stretched(*result, "Details");
    // The count sits on the icon, so the icon is a solid disc in the row's colour rather than a drawing.
    BuildResultRow(controller, details, "Area", "disc.svg");
    BuildResultRow(controller, details, "AreaVoice", "disc.svg");

    Object& stateBox = Stretched(*result, "State");
    Object& description = stateBox.CreateChild("Description");
    // Placed by its top-left corner.
    CentreAnchored(description, {0, 1});
    description.AddComponent<platform::Text>().SetAlignment(platform::TextAlignment::MiddleCenter);
    // The description slides by itself, so the component sits here and not on the "State" parent.
    description.AddComponent<ActionMove>();
}

} // namespace wordvane
