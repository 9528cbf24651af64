// The sync screen's panel: a title and a progress bar in the middle of the list screen.

#include "online/sync_panel.h"

#include "core/controller.h"
#include "ui/behaviours/game_progress.h"

#include <algorithm>

namespace wordvane {

namespace {

using platform::Object;

// Children hang from the panel's top centre; each is placed by its own pivot.
void HangFromTop(Object& object, platform::Vec2 pivot)
{
    // All children share one origin, the middle of the panel's top edge, so the offsets
    // DownloadShow sets are measured from there, with negative y going down. The zero size lasts
    // until that layout.
    platform::RectTransform& rect = object.rectTransform();
    rect.SetAnchorMin({0.5f, 1});
    rect.SetAnchorMax({0.5f, 1});
    rect.SetPivot(pivot);
    rect.SetSizeDelta({0, 0});
}

// Builds only the skeleton; DownloadCreate adds texts and colours, DownloadShow sizes and
// positions. Both look the children up by the names given here, so a rename must be made in all
// three places.
void BuildDownloadPanel(Object& root)
{
    platform::RectTransform& rect = root.rectTransform();
    // Placed from the content's top-left corner by its centre.
    rect.SetAnchorMin({0, 1});
    rect.SetAnchorMax({0, 1});
    rect.SetPivot({0.5f, 0.5f});
    rect.SetSizeDelta({0, 0});

    Object& title = root.CreateChild("Title");
    HangFromTop(title, {0.5f, 0});
    platform::Text& text = title.AddComponent<platform::Text>();
    text.SetAlignment(platform::TextAlignment::MiddleCenter);
    text.SetWrap(false);

    Object& progress = root.CreateChild("Progress");
    // Stays at zero size on the panel's top centre, so Bar and Background use the same origin as
    // Title.
    HangFromTop(progress, {0.5f, 1});
    Object& bar = progress.CreateChild("Bar");
    HangFromTop(bar, {0, 0});
    bar.AddComponent<platform::Image>().raycastTarget = false;
    // Anchored at its right end, so shrinking it uncovers the bar from the left.
    Object& background = progress.CreateChild("Background");
    HangFromTop(background, {1, 0});
    background.AddComponent<platform::Image>().raycastTarget = false;
}

// Any number other than 1 or 2 gives the normal style, so 3 does not combine bold and italic.
platform::FontStyle FontStyleOf(int style)
{
    return style == 1 ? platform::FontStyle::Bold
        : style == 2  ? platform::FontStyle::Italic
                      : platform::FontStyle::Normal;
}

} // namespace

void RegisterDownloadTemplate(platform::Scene& scene)
{
    // Makes repeated calls harmless: the template registered first is kept.
    if (!scene.FindTemplate(kDownloadTemplate)) {
        scene.RegisterTemplate(kDownloadTemplate, BuildDownloadPanel);
    }
}

void main::DownloadCreate()
{
    // Cleared before the early return, so without a list SyncProgress does nothing instead of
    // reaching the bar of an earlier panel.
    downloadprogressscript = nullptr;
    if (listButtonsObj == nullptr) {
        return;
    }
    platform::Scene& scene = object().scene();
    // A prefab that is set wins over the template built in code, which is registered only when
    // needed.
    const platform::Template* source = downloadPrefab;
    if (source == nullptr) {
        RegisterDownloadTemplate(scene);
        source = scene.FindTemplate(kDownloadTemplate);
    }
    Object& panel = scene.Instantiate(*source, listButtonsObj);
    // DownloadShow and SyncShowDone find the panel by this name.
    panel.SetName("Button_download");

    const screenSkin skin = CurrentSkin();
    const buttonStyle style = ButtonStyleAt(skin.downloadTitleStyle);
    if (Object* title = panel.Find("Title")) {
        if (auto* text = title->GetComponent<platform::Text>()) {
            text->SetFontStyle(FontStyleOf(style.fontStyle));
            text->SetColor(style.fontColor);
            // The title depends on the state at the time of the call: GameSyncInit creates the
            // panel while state is still 60 and moves to 65 afterwards. In any other state the
            // title starts empty.
            text->SetText(state == 60 ? InterfaceText(159) : std::string());
        }
    }
    if (Object* bar = panel.Find("Progress/Bar")) {
        if (auto* image = bar->GetComponent<platform::Image>()) {
            image->SetColor(skin.downloadBarColor);
        }
        bar->rectTransform().SetLocalScale({1, 1, 1});
    }
    if (Object* background = panel.Find("Progress/Background")) {
        if (auto* image = background->GetComponent<platform::Image>()) {
            image->SetColor(skin.downloadBarBackground);
        }
        background->rectTransform().SetLocalScale({1, 1, 1});
        // A template may bring its own GameProgress; the one built above has none, so it is added
        // here.
        downloadprogressscript = background->GetComponent<GameProgress>();
        if (downloadprogressscript == nullptr) {
            downloadprogressscript = &background->AddComponent<GameProgress>();
        }
    }
}

// Lays out an existing panel from the current screen size and base unit. It can run again whenever
// these or the title change.
void main::DownloadShow(bool)
{
    const float u = baseUnit;
    const platform::Vec2 screen = object().scene().screenSize();
    const float w = screen.x;
    const float h = screen.y;
    if (interfaceListObj != nullptr) {
        if (Object* area = interfaceListObj->Find("ButtonsArea")) {
            platform::RectTransform& rect = area->rectTransform();
            rect.SetAnchorMin({0.5f, 0.5f});
            rect.SetAnchorMax({0.5f, 0.5f});
            rect.SetPivot({0, 0});
            rect.SetAnchoredPosition({-w / 2, -h / 2});
            rect.SetSize({w, h});
            if (auto* scroll = area->GetComponent<platform::ScrollView>()) {
                scroll->SetScrollbarWidth(CurrentSkin().sliderSize * u);
                scroll->ScrollToTop();
            }
        }
    }
    Object* panel = listButtonsObj != nullptr ? listButtonsObj->Find("Button_download") : nullptr;
    if (panel == nullptr) {
        return;
    }
    const screenSkin skin = CurrentSkin();
    const buttonStyle style = ButtonStyleAt(skin.downloadTitleStyle);

    float titleWidth = 0;
    float t = 0;
    if (Object* title = panel->Find("Title")) {
        if (auto* text = title->GetComponent<platform::Text>()) {
            // The font size must be set before measuring, as the preferred width and height depend
            // on it.
            text->SetFontSize(FontPixels(style.fontSize));
            titleWidth = text->preferredWidth();
            t = text->preferredHeight();
        }
        title->rectTransform().SetSize({titleWidth, t});
        // The pivot is at the title's bottom, so moving down by its height puts its top on the
        // panel's top edge.
        title->rectTransform().SetAnchoredPosition({0, -t});
    }
    const float a = skin.downloadBarSize.x * u;
    const float g = skin.downloadBarSize.y * u;
    // The panel becomes twice as wide as the wider of bar and title: a bar of 300 and a title of
    // 200 give 600, with the bar spanning -150 to 150 around the centre.
    const float halfWidth = std::max(a, titleWidth);
    // Title, gap and bar stacked: 40 + 10 + 20 gives 70, so the bar runs from -50 down to -70, the
    // panel's bottom edge. Without a title, its height counts as 0.
    const float e = t + style.padding.y * u + g;
    if (Object* bar = panel->Find("Progress/Bar")) {
        bar->rectTransform().SetSize({a, g});
        bar->rectTransform().SetAnchoredPosition({-a / 2, -e});
    }
    if (Object* background = panel->Find("Progress/Background")) {
        background->rectTransform().SetSize({a, g});
        background->rectTransform().SetAnchoredPosition({a / 2, -e});
    }
    panel->rectTransform().SetSize({2 * halfWidth, e});
    panel->rectTransform().SetAnchoredPosition({w / 2, -h / 2});
}

void main::SyncShowDone()
{
    SyncProgress(1);
    Object* title = listButtonsObj != nullptr ? listButtonsObj->Find("Button_download/Title") : nullptr;
    if (auto* text = title ? title->GetComponent<platform::Text>() : nullptr) {
        text->SetText(InterfaceText(196));
        // The new text has another width, so title and panel are measured again.
        DownloadShow(false);
    }
}

void main::SyncProgress(float value)
{
    // SyncStep passes finished items over the total: with three downloads and one upload, the
    // second download gives 0.5. With nothing to move it passes 1 directly, avoiding a division by
    // zero.
    if (downloadprogressscript != nullptr) {
        downloadprogressscript->SetVal(value);
    }
}

} // namespace wordvane
