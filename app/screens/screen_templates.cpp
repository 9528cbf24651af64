// The row templates of the navigation screens, their pictures, and the fixed objects of the list
// and intro screens that the screens fill in.
//
// Sections:
//   --- Template builders ---
//   --- Registration ---
//   --- Preparation ---

#include "screens/screen_templates.h"

#include "platform/render.h"
#include "platform/resources.h"
#include "ui/behaviours/action_color.h"
#include "ui/behaviours/action_move.h"
#include "ui/behaviours/action_rotate.h"
#include "ui/widgets_templates.h"

#include <memory>

namespace wordvane {

namespace {

using platform::Object;
using platform::Vec2;
using PictureRef = std::shared_ptr<platform::Picture>;

// Registers the row templates with the scene and fills in the fixed parts of the list and intro
// screens. ScreensPrepare leads the way: it finds the resource root, registers missing templates,
// hands the controller its prefabs and icons, then adds the header and intro objects that are not
// there yet. Calling it again adds nothing twice. The builders settle structure, pivots and
// drawing order, while sizes and texts come later from code such as ProgressRowShow, which reaches
// the parts by path, so child names must match on both sides.
PictureRef LoadPicture(const std::string& resourcesRoot, const std::string& name)
{
    // Without a root there is nothing to load from, and joining the strings would give a path from
    // the top of the file system.
    if (resourcesRoot.empty()) {
        return nullptr;
    }
    return platform::Picture::Load(resourcesRoot + "/Pictures/" + name);
}

// --- Template builders ---

void Hang(Object& object, Vec2 pivot)
{
    // Both anchors sit on the parent's top left corner, so positions count from there and the size
    // delta is the size itself, whatever the parent measures. The pivot is the point that gets
    // placed: with {0, 0} a y offset gives the bottom edge, with {0, 1} the top edge.
    platform::RectTransform& rect = object.rectTransform();
    rect.SetAnchorMin({0, 1});
    rect.SetAnchorMax({0, 1});
    rect.SetPivot(pivot);
    rect.SetAnchoredPosition({0, 0});
    rect.SetSizeDelta({0, 0});
}

// A stretched group shares its parent's corner, so parts hung inside it take the same offsets as
// parts hung on the row directly.
Object& Stretched(Object& parent, const char* name)
{
    Object& child = parent.CreateChild(name);
    child.rectTransform().StretchToParent();
    return child;
}

platform::Text& RowText(Object& parent, const char* name, Vec2 pivot)
{
    Object& child = parent.CreateChild(name);
    Hang(child, pivot);
    platform::Text& text = child.AddComponent<platform::Text>();
    text.SetAlignment(platform::TextAlignment::LowerLeft);
    // With wrapping off the preferred width is that of the whole line, which FitText and
    // FitTextWithin measure.
    text.SetWrap(false);
    return text;
}

platform::Image& RowImage(Object& parent, const char* name, Vec2 pivot, PictureRef picture)
{
    Object& child = parent.CreateChild(name);
    Hang(child, pivot);
    platform::Image& image = child.AddComponent<platform::Image>();
    image.SetPicture(std::move(picture));
    // Otherwise the picture would catch presses meant for the row's button.
    image.raycastTarget = false;
    return image;
}

// The row itself takes the press over its whole rectangle.
void RowRoot(Object& root)
{
    Hang(root, {0, 0});
    // This image gives the button its area to press and doubles as the row's background; it stays
    // invisible until a screen colours it.
    root.AddComponent<platform::Image>().SetColor({0, 0, 0, 0});
    root.AddComponent<platform::Button>();
}

// Copies of this struct share the same pictures and keep them alive for as long as a template
// holds one. Both pointers are null when there is no resource root.
struct RingPictures {
    PictureRef disc;
    PictureRef mask;
};

// Builds the tree that FillProgress and ProgressRowShow address by paths such as
// Progress/Bar/Segment. They pass over a path they cannot find, so a renamed child would go
// unstyled without any error.
void BuildPartRow(Object& root, const RingPictures& ring)
{
    RowRoot(root);
    RowText(root, "Title", {0, 0});
    RowText(root, "Description", {0, 0});
    RowImage(root, "State", {1, 0}, nullptr);

    Object& progress = Stretched(root, "Progress");
    Object& total = progress.CreateChild("Total");
    Hang(total, {0.5f, 0.5f});
    // Total keeps a zero size, so its texts are placed around one point, the centre of the ring.
    // Percent hangs by its left edge so that it can follow directly after the digits.
    auto centred = [&total](const char* name, Vec2 pivot) {
        Object& child = total.CreateChild(name);
        platform::RectTransform& rect = child.rectTransform();
        rect.SetPivot(pivot);
        rect.SetAnchoredPosition({0, 0});
        platform::Text& text = child.AddComponent<platform::Text>();
        text.SetAlignment(platform::TextAlignment::MiddleCenter);
        text.SetWrap(false);
    };
    centred("Digits", {0.5f, 0.5f});
    centred("Percent", {0, 0.5f});

    Object& bar = progress.CreateChild("Bar");
    Hang(bar, {0.5f, 0.5f});
    auto layer = [&bar](const char* name, PictureRef picture, bool radial) {
        Object& child = bar.CreateChild(name);
        child.rectTransform().SetAnchoredPosition({0, 0});
        platform::Image& image = child.AddComponent<platform::Image>();
        image.SetPicture(std::move(picture));
        image.raycastTarget = false;
        // Radial layers fill clockwise from the top, so an amount of 0.25 covers the upper right
        // quarter.
        if (radial) {
            image.SetFillMethod(platform::FillMethod::Radial360);
            image.SetFillOrigin(platform::FillOrigin::Top);
            image.SetFillClockwise(true);
        }
    };
    // The voice segment shows through beyond the text segment; the foreground punches the hole
    // and the mask hides the discs' rough outer edge.
    layer("Background", ring.disc, false);
    layer("SegmentVoice", ring.disc, true);
    layer("Segment", ring.disc, true);
    layer("Foreground", ring.disc, false);
    layer("Mask", ring.mask, false);
    // Total is drawn above the ring.
    total.SetAsLastSibling();
}

// Both progress groups have the same two parts. Bar hangs by its lower left corner and widens to
// the right, Background by its lower right corner and widens to the left, so the two can share a
// line from opposite ends. The picture is used four times and is therefore copied, not moved.
void BuildLevelRow(Object& root, PictureRef blank)
{
    RowRoot(root);
    RowText(root, "Title", {0, 0});
    for (const char* name : {"Progress", "ProgressVoice"}) {
        Object& group = Stretched(root, name);
        RowImage(group, "Bar", {0, 0}, blank);
        RowImage(group, "Background", {1, 0}, blank);
    }
    platform::Text& total = RowText(root, "Total", {1, 0});
    total.SetAlignment(platform::TextAlignment::LowerRight);
    RowImage(root, "State", {1, 0}, nullptr);
}

void BuildModeRow(Object& root, PictureRef disc)
{
    RowRoot(root);
    platform::Image& icon = RowImage(root, "Icon", {0, 0}, std::move(disc));
    Object& image = icon.object().CreateChild("Image");
    image.rectTransform().SetAnchoredPosition({0, 0});
    image.AddComponent<platform::Image>().raycastTarget = false;
    RowText(root, "Title", {0, 0});
    RowText(root, "Description", {0, 0});
}

// Unlike the other row texts this one wraps, and it hangs by its top left corner so that it grows
// downwards. PartButtonAdShow and PartButtonAppShow depend on that: they set the width first and
// then read the wrapped height.
void BuildListButton(Object& root)
{
    RowRoot(root);
    platform::Text& text = RowText(root, "Text", {0, 1});
    text.SetAlignment(platform::TextAlignment::UpperLeft);
    text.SetWrap(true);
}

void BuildLoad(Object& root, PictureRef picture)
{
    Hang(root, {0.5f, 0.5f});
    // Transparent, so the indicator never hides what lies under it but still takes presses.
    root.AddComponent<platform::Image>().SetColor({0, 0, 0, 0});
    root.AddComponent<platform::Button>();
    Object& image = root.CreateChild("Image");
    image.rectTransform().SetAnchoredPosition({0, 0});
    platform::Image& spinner = image.AddComponent<platform::Image>();
    spinner.SetPicture(std::move(picture));
    spinner.raycastTarget = false;
    // The rotation sits on the child, so the root that takes the presses does not turn with it.
    image.AddComponent<ActionRotate>();
}

} // namespace

// --- Registration ---

void RegisterScreenTemplates(platform::Scene& scene, const std::string& resourcesRoot)
{
    // The builders below capture these pictures by value, because they can run long after the
    // locals here are gone.
    RingPictures ring {LoadPicture(resourcesRoot, "disc.svg"), LoadPicture(resourcesRoot, "ringMask.svg")};
    PictureRef load = LoadPicture(resourcesRoot, "load.svg");
    scene.RegisterTemplate(kPartTemplate, [ring](Object& root) { BuildPartRow(root, ring); });
    scene.RegisterTemplate(kLevelTemplate, [](Object& root) { BuildLevelRow(root, nullptr); });
    PictureRef disc = ring.disc;
    scene.RegisterTemplate(kModeTemplate, [disc](Object& root) { BuildModeRow(root, disc); });
    scene.RegisterTemplate(kListButtonTemplate, BuildListButton);
    scene.RegisterTemplate(kLoadTemplate, [load](Object& root) { BuildLoad(root, load); });
}

// kPartTemplate stands for the whole set: when it is found, the other four are taken as registered
// too, so RegisterScreenTemplates must go on registering all five together. The prefab pointers
// are read afresh on each call.
void AttachScreenTemplates(main& controller, const std::string& resourcesRoot)
{
    platform::Scene& scene = controller.object().scene();
    if (!scene.FindTemplate(kPartTemplate)) {
        RegisterScreenTemplates(scene, resourcesRoot);
    }
    controller.partPrefab = scene.FindTemplate(kPartTemplate);
    controller.levelPrefab = scene.FindTemplate(kLevelTemplate);
    controller.modePrefab = scene.FindTemplate(kModeTemplate);
    controller.listButtonPrefab = scene.FindTemplate(kListButtonTemplate);
    controller.loadPrefab = scene.FindTemplate(kLoadTemplate);

    // A picture already in the field is kept, so repeated calls do not load it again; a field that
    // is still empty is tried once more.
    auto icon = [&resourcesRoot](main::PictureRef& field, const char* file) {
        if (!field) {
            field = LoadPicture(resourcesRoot, file);
        }
    };
    icon(controller.iconLock, "iconLock.svg");
    icon(controller.iconLearn, "iconLearn.svg");
    icon(controller.iconListen, "iconListen.svg");
    icon(controller.iconWriting, "iconWriting.svg");
    icon(controller.iconReading, "iconReading.svg");
    icon(controller.iconDown, "iconDown.svg");
    icon(controller.iconComplete, "iconComplete.svg");
    icon(controller.iconBack, "iconBack.svg");
    icon(controller.iconMenu, "iconMenu.svg");
    icon(controller.iconGlyphkin, "iconGlyphkin.svg");
    icon(controller.iconTallymoor, "iconTallymoor.svg");
}

// --- Preparation ---

void main::ScreensPrepare()
{
    std::string root;
    if (services.resources) {
        root = services.resources->Root();
    } else {
        root = platform::Resources::FindRoot();
    }
    platform::Scene& scene = object().scene();
    // Registering has to come before attaching, which looks the templates up in the scene.
    if (!scene.FindTemplate(kUiButtonImageTemplate)) {
        RegisterWidgetTemplates(scene, root);
    }
    if (!scene.FindTemplate(kPartTemplate)) {
        RegisterScreenTemplates(scene, root);
    }
    // Cheap, and picks up what a scene set-up registered or loaded since the last call.
    AttachWidgetTemplates(*this, root);
    AttachScreenTemplates(*this, root);

    // The header of the list screens: a picture button and a title over the scroll view.
    if (interfaceListObj) {
        Object* head = interfaceListObj->Child("Head");
        if (!head) {
            head = &interfaceListObj->CreateChild("Head");
            head->rectTransform().StretchToParent();
        }
        // Checked apart from the creation above, since a Head that was already in the scene may
        // have no mover.
        if (!head->GetComponent<ActionMove>()) {
            head->AddComponent<ActionMove>();
        }
        // Positions count from the middle of the header and name the child's lower left corner, so
        // a child 100 wide is centred at x -50.
        auto place = [](Object& child) {
            RectTransform& rect = child.rectTransform();
            rect.SetAnchorMin({0.5f, 0.5f});
            rect.SetAnchorMax({0.5f, 0.5f});
            rect.SetPivot({0, 0});
        };
        // While the prefab is missing the icon is left out, and the check by name lets a later
        // call add it.
        if (!head->Child("ButtonTitleIcon") && uiButtonImagePrefab) {
            Object& icon = object().scene().Instantiate(*uiButtonImagePrefab, head);
            icon.SetName("ButtonTitleIcon");
            place(icon);
        }
        if (!head->Child("Title") && uiTextPrefab) {
            Object& title = object().scene().Instantiate(*uiTextPrefab, head);
            title.SetName("Title");
            place(title);
            if (auto* text = title.GetComponent<platform::Text>()) {
                text->SetAlignment(platform::TextAlignment::MiddleLeft);
                text->SetWrap(false);
            }
        }
    }

    // The intro: the maker's logo under a full-screen layer that fades.
    if (interfaceIntroObj) {
        // The same anchoring as in the header: a layer of W by H covers the screen when placed at
        // -W/2, -H/2.
        auto centre = [](Object& child) {
            RectTransform& rect = child.rectTransform();
            rect.SetAnchorMin({0.5f, 0.5f});
            rect.SetAnchorMax({0.5f, 0.5f});
            rect.SetPivot({0, 0});
        };
        if (!interfaceIntroObj->Child("LogoCompany") && uiButtonImagePrefab) {
            Object& logo = object().scene().Instantiate(*uiButtonImagePrefab, interfaceIntroObj);
            logo.SetName("LogoCompany");
            centre(logo);
            if (Object* image = logo.Child("Image")) {
                if (auto* picture = image->GetComponent<platform::Image>()) {
                    // Loaded only when the logo is first made, so later calls do not read the file
                    // again.
                    picture->SetPicture(LoadPicture(root, "logoCompany.svg"));
                }
            }
        }
        // Made after the logo so that it is drawn over it. It starts opaque black, which hides the
        // logo until the fade, and lets presses through.
        if (!interfaceIntroObj->Child("TopLayer")) {
            Object& top = interfaceIntroObj->CreateChild("TopLayer");
            centre(top);
            platform::Image& image = top.AddComponent<platform::Image>();
            image.SetColor({0, 0, 0, 1});
            image.raycastTarget = false;
            ActionColor& fade = top.AddComponent<ActionColor>();
            // The fade runs on its own timing also when animations are off (see IntroShow).
            fade.alwaysAnimate = true;
        }
    }
}

} // namespace wordvane
