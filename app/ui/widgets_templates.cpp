/*
 * Builds the object trees behind the widgets: builder functions turn a bare root object into a
 * button, text, edit field or selector by adding components and named children.
 * RegisterWidgetTemplates hands these builders to the scene; AttachWidgetTemplates registers them
 * if needed and then stores the scene's templates in the controller, from which rows are
 * instantiated. The trees start without a real size: the widget layer's create functions fill in
 * texts and colours, its update functions the sizes. Both find the parts by child name and
 * component, so a change to either has to be made on both sides.
 */
#include "ui/widgets_templates.h"

#include "platform/focus.h"
#include "platform/render.h"

#include <memory>

namespace wordvane {

namespace {

using platform::Object;
using platform::Vec2;

std::shared_ptr<platform::Picture> LoadPicture(const std::string& resourcesRoot, const std::string& name)
{
    if (resourcesRoot.empty()) {
        return nullptr;
    }
    return platform::Picture::Load(resourcesRoot + "/Pictures/" + name);
}

// Rows hang from the top-left corner of their parent with their lower-left corner as reference.
void RowRect(Object& object)
{
    platform::RectTransform& rect = object.rectTransform();
    rect.SetAnchorMin({0, 1});
    rect.SetAnchorMax({0, 1});
    rect.SetPivot({0, 0});
    rect.SetAnchoredPosition({0, 0});
    // Both anchors are the same point, so the size delta is the size itself: zero until an update
    // function sets it.
    rect.SetSizeDelta({0, 0});
}

// Centred is the default, which stays unless a style's align is 3 or 7.
platform::Text& CentredText(Object& object)
{
    platform::Text& text = object.AddComponent<platform::Text>();
    text.SetAlignment(platform::TextAlignment::MiddleCenter);
    text.SetColor({0, 0, 0, 1});
    return text;
}

void BuildTextButton(Object& root)
{
    RowRect(root);
    root.AddComponent<platform::Image>().SetColor({0, 0, 0, 0});
    root.AddComponent<platform::Button>();
    Object& label = root.CreateChild("Text");
    label.rectTransform().SetSizeDelta({0, 0});
    CentredText(label);
}

void BuildPictureButton(Object& root, std::shared_ptr<platform::Picture> picture)
{
    RowRect(root);
    // A transparent picture, so that the padding around the image takes the press too.
    root.AddComponent<platform::Image>().SetColor({0, 0, 0, 0});
    root.AddComponent<platform::Button>();
    Object& image = root.CreateChild("Image");
    image.rectTransform().SetSizeDelta({0, 0});
    platform::Image& picturePart = image.AddComponent<platform::Image>();
    picturePart.SetPicture(std::move(picture));
    // The press has to go to the root, which carries the button.
    picturePart.raycastTarget = false;
}

void BuildText(Object& root)
{
    RowRect(root);
    CentredText(root);
}

void BuildEdit(Object& root)
{
    RowRect(root);
    // The field takes the press anywhere inside its rectangle.
    root.AddComponent<platform::Image>().SetColor({0, 0, 0, 0});
    platform::InputField& field = root.AddComponent<platform::InputField>();

    auto inset = [&root](const char* name) -> platform::Text& {
        Object& child = root.CreateChild(name);
        child.rectTransform().StretchToParent();
        platform::Text& text = child.AddComponent<platform::Text>();
        text.SetAlignment(platform::TextAlignment::MiddleLeft);
        text.SetWrap(false);
        return text;
    };
    field.SetTextComponent(&inset("Text"));
    field.SetPlaceholder(&inset("Placeholder"));
    // The placeholder can be reached once it has been set above. UIEditCreate gives the style's
    // font to the typed text but not to the placeholder, so this italic stays.
    field.placeholder()->SetFontStyle(platform::FontStyle::Italic);

    Object& bottom = root.CreateChild("Bottom");
    platform::RectTransform& line = bottom.rectTransform();
    // Anchored along the whole bottom edge, the line follows the field's width. Its upper offset
    // is its height, 1 until UIEditUpdate sets it.
    line.SetAnchorMin({0, 0});
    line.SetAnchorMax({1, 0});
    line.SetPivot({0.5f, 0});
    line.SetOffsetMin({0, 0});
    line.SetOffsetMax({0, 1});
    bottom.AddComponent<platform::Image>().raycastTarget = false;
    field.Refresh();
}

void BuildSelect(
    Object& root, std::shared_ptr<platform::Picture> left, std::shared_ptr<platform::Picture> right)
{
    RowRect(root);
    // Anchor and pivot at the same point put the child flush against that edge or on the centre.
    // This has to run after the child's builder, whose RowRect would otherwise move it back to the
    // top-left corner.
    auto place = [](Object& child, Vec2 anchor) {
        platform::RectTransform& rect = child.rectTransform();
        rect.SetAnchorMin(anchor);
        rect.SetAnchorMax(anchor);
        rect.SetPivot(anchor);
        rect.SetAnchoredPosition({0, 0});
    };
    Object& title = root.CreateChild("Title");
    BuildTextButton(title);
    place(title, {0.5f, 0.5f});
    Object& leftArrow = root.CreateChild("Left");
    BuildPictureButton(leftArrow, std::move(left));
    place(leftArrow, {0, 0.5f});
    Object& rightArrow = root.CreateChild("Right");
    BuildPictureButton(rightArrow, std::move(right));
    place(rightArrow, {1, 0.5f});
    // Left and Right on the row's focus press its arrows.
    auto& stepper = root.AddComponent<platform::FocusStepper>();
    stepper.decrease = leftArrow.ref();
    stepper.increase = rightArrow.ref();
}

} // namespace

void RegisterWidgetTemplates(platform::Scene& scene, const std::string& resourcesRoot)
{
    // Loaded once and captured by the selector's builder, so the selectors share these two
    // pictures.
    auto left = LoadPicture(resourcesRoot, "selectLeft.svg");
    auto right = LoadPicture(resourcesRoot, "selectRight.svg");
    scene.RegisterTemplate(kUiButtonTemplate, BuildTextButton);
    scene.RegisterTemplate(kUiButtonImageTemplate, [](Object& root) { BuildPictureButton(root, nullptr); });
    scene.RegisterTemplate(kUiTextTemplate, BuildText);
    scene.RegisterTemplate(kUiEditTemplate, BuildEdit);
    scene.RegisterTemplate(
        kItemSelectTemplate, [left, right](Object& root) { BuildSelect(root, left, right); });
}

void AttachWidgetTemplates(main& controller, const std::string& resourcesRoot)
{
    platform::Scene& scene = controller.object().scene();
    // The button template stands for all five, which RegisterWidgetTemplates registers together.
    if (!scene.FindTemplate(kUiButtonTemplate)) {
        RegisterWidgetTemplates(scene, resourcesRoot);
    }
    controller.uiButtonPrefab = scene.FindTemplate(kUiButtonTemplate);
    controller.uiButtonImagePrefab = scene.FindTemplate(kUiButtonImageTemplate);
    controller.uiTextPrefab = scene.FindTemplate(kUiTextTemplate);
    controller.uiEditPrefab = scene.FindTemplate(kUiEditTemplate);
    controller.itemSelectPrefab = scene.FindTemplate(kItemSelectTemplate);
}

} // namespace wordvane
