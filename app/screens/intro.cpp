// The intro (the maker's logo fading in and out while the info request runs) and the loading
// indicator of the loading and lesson-loading screens.
//
// Sections:
//   --- Intro ---
//   --- Loading indicator ---

#include "core/controller.h"
#include "screens/row_support.h"
#include "ui/behaviours/action_color.h"

namespace wordvane {

namespace {

using platform::Object;

Object* IntroPart(main& app, const char* name)
{
    return app.interfaceIntroObj ? app.interfaceIntroObj->Child(name) : nullptr;
}

ActionColor* IntroFade(main& app)
{
    Object* top = IntroPart(app, "TopLayer");
    return top ? top->GetComponent<ActionColor>() : nullptr;
}

// With animations off the fades take no time, but still end on the frames after the intro was
// built: ending inside the build would come before the state machine enters the intro's waiting
// state, and the intro would then wait for an end that had already passed.
float IntroTime(const main& app, float seconds)
{
    return app.gameAnimation == 0 ? 0.0f : seconds;
}

} // namespace

// --- Intro ---

void main::IntroCreate()
{
    ScreensPrepare();
    if (Object* logo = IntroPart(*this, "LogoCompany")) {
        UIButtonImageCreate(*logo, screens::kWhite, nullptr, nullptr);
    }
    if (Object* top = IntroPart(*this, "TopLayer")) {
        // Opaque black, so that the first fade reveals the logo.
        if (auto* image = top->GetComponent<platform::Image>()) {
            image->SetColor({0, 0, 0, 1});
        }
        if (ActionColor* fade = IntroFade(*this)) {
            fade->state = 0;
            fade->alwaysAnimate = true;
        }
    }
}

void main::IntroShow(bool first)
{
    if (screenAreas.size() < 2) {
        return;
    }
    const Vec4 screen = screenAreas[0];
    const Vec4 logoBox = screenAreas[1];
    if (Object* logo = IntroPart(*this, "LogoCompany")) {
        RectTransform& rect = UIButtonImageUpdate(*logo, {screen.z, screen.w, logoBox.z, logoBox.w});
        rect.SetLocalPosition({screen.x, screen.y, 0});
    }
    if (Object* top = IntroPart(*this, "TopLayer")) {
        RectTransform& rect = top->rectTransform();
        rect.SetSize({screen.z, screen.w});
        rect.SetLocalPosition({screen.x, screen.y, 0});
    }
    if (first) {
        if (ActionColor* fade = IntroFade(*this)) {
            fade->Action(HexToColor("00000000"), false, IntroTime(*this, 0.5f), IntroTime(*this, 0.5f),
                [this] { IntroActionReady(); });
        } else {
            IntroActionOk();
        }
    }
}

void main::IntroActionReady()
{
    if (ActionColor* fade = IntroFade(*this)) {
        fade->Action(
            {0, 0, 0, 1}, false, IntroTime(*this, 1.0f), IntroTime(*this, 0.5f), [this] { IntroActionOk(); });
    } else {
        IntroActionOk();
    }
}

void main::IntroActionOk()
{
    // A fade that ends after the app has left the intro changes nothing.
    if (state < 0 || state > 9) {
        return;
    }
    state = state == 5 ? 6 : 30;
}

// --- Loading indicator ---

void main::LoadCreate(int mode)
{
    ScreensPrepare();
    Object* parent = mode == 1 ? gameButtonsObj : listButtonsObj;
    if (!loadPrefab || !parent) {
        return;
    }
    Object& item = object().scene().Instantiate(*loadPrefab, parent);
    item.SetName("Button_load");
    UIButtonImageCreate(item, CurrentSkin().loadIconColor, nullptr, nullptr);
}

void main::LoadShow(bool)
{
    const float W = screenSize.x;
    const float H = screenSize.y;
    if (Object* area = interfaceListObj ? interfaceListObj->Child("ButtonsArea") : nullptr) {
        RectTransform& rect = area->rectTransform();
        rect.SetAnchorMin({0.5f, 0.5f});
        rect.SetAnchorMax({0.5f, 0.5f});
        rect.SetPivot({0, 0});
        rect.SetSize({W, H});
        rect.SetLocalPosition({-W / 2, -H / 2, 0});
        if (auto* view = area->GetComponent<platform::ScrollView>()) {
            view->SetScrollbarWidth(CurrentSkin().sliderSize * baseUnit);
            view->ScrollToTop();
        }
    }
    Object* item = listButtonsObj ? listButtonsObj->Child("Button_load") : nullptr;
    if (!item) {
        return;
    }
    const screenSkin skin = CurrentSkin();
    RectTransform& rect
        = UIButtonImageUpdate(*item, {W, H, skin.loadIconSize.x * baseUnit, skin.loadIconSize.y * baseUnit});
    rect.SetAnchoredPosition({W / 2, -H / 2});
}

} // namespace wordvane
