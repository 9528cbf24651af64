// The rows of every menu and the actions behind them: the main menu, the profile menus, the
// language menu, the settings with their value functions, the about and information pages, and
// the links.
//
// Sections:
//   --- Row helpers ---
//   --- Menus ---
//   --- Settings value functions ---
//   --- Profiles selector ---
//   --- Links ---

#include "core/controller.h"
#include "online/languages.h"
#include "online/voice_player.h"
#include "platform/resources.h"
#include "platform/url_opener.h"
#include "storage/settings_keys.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace wordvane {

namespace {

using platform::Object;

// The build's version (the project's version in CMake).
constexpr std::string_view kAppVersion = WORDVANE_VERSION;
// Worded to read the same in every interface language.
constexpr std::string_view kMakerMark = "© Fernquill Games";

// These values go in as the kind of an edit row, so each field of the profile form has its own
// number. They must stay distinct.
constexpr int kEditName = 101;
constexpr int kEditPassword = 102;
constexpr int kEditLogin = 103;

// Splits at every separator; empty pieces are kept.
std::vector<std::string> Split(const std::string& text, char separator)
{
    // The result holds one piece more than there are separators, so it is never empty: "a||b"
    // gives "a", "" and "b", an empty text gives one empty piece, and a separator at the end adds
    // an empty last piece.
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        pieces.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            return pieces;
        }
        start = end + 1;
    }
}

std::string WithoutCarriageReturns(std::string text)
{
    // Lines ending in "\r\n" would otherwise keep the '\r' at the end of each piece after a split
    // at '\n'. The remove call moves the kept characters forward, and erase cuts off the leftover
    // tail.
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// How a row sits: its column rule, alignment and padding.
struct Place {
    int col = 0;
    int align = 0;
    platform::Vec2 padding;
};

} // namespace

// --- Row helpers ---
// Each appends the row with its placement, then lets the row builder make the widget and write the
// row's style, width and pos.

namespace {

// Lives for one menu-building call and holds only references. Row actions outlive it, so they must
// capture the controller and never the builder or its content reference.
struct RowBuilder {
    main& app;
    Object& content;

    // Returns the index of the new row in menuItems, which serves as its id. The record has to
    // exist before the widget is made, because the create calls take that id. Keep the id rather
    // than a reference to the row: the next push_back may move the whole vector.
    int Append(const Place& place, int type)
    {
        main::menuItem row;
        row.type = type;
        row.col = place.col;
        row.align = place.align;
        row.padding = place.padding;
        app.menuItems.push_back(row);
        return static_cast<int>(app.menuItems.size()) - 1;
    }

    void Button(
        const Place& place, const std::string& text, int style, main::Action fun, int width = 0, int pos = 0)
    {
        // Type 0 is a button, 1 a label, 2 a selector, 3 a picture and 4 an edit field. Each
        // helper must pass the type that matches the create call it makes.
        const int id = Append(place, 0);
        app.ItemButtonCreate(content, text, style, id, std::move(fun), width, pos);
    }

    platform::Object* Label(const Place& place, const std::string& text, int style, int width = 0, int pos = 0)
    {
        const int id = Append(place, 1);
        // Callers have to allow for a null result, as MenuItemsInformation does before it changes
        // the alignment.
        return app.ItemTextCreate(content, text, style, id, width, pos);
    }

    void Select(const Place& place, std::vector<int> items, std::vector<std::string> names,
        main::ActionFun fun, int pos = 0)
    {
        const int id = Append(place, 2);
        // The options and the value function are stored in the row before the widget is created,
        // so they are in place when ItemSelectCreate runs. The reference is valid only until
        // another row is appended. Names may be empty, as in the settings menu; otherwise names[i]
        // belongs to items[i].
        main::menuItem& row = app.menuItems[static_cast<size_t>(id)];
        row.items = std::move(items);
        row.names = std::move(names);
        row.actionFun = std::move(fun);
        app.ItemSelectCreate(content, app.CurrentSkin().menuSelectTitleStyle, id, 0, pos);
    }

    void Picture(const Place& place, main::PictureRef image, int style, int pos = 0)
    {
        const int id = Append(place, 3);
        app.ItemImageCreate(content, std::move(image), style, id, nullptr, 0, pos);
    }

    void Edit(const Place& place, const std::string& text, int style, const std::string& bgtext, int max,
        int kind, int width)
    {
        const int id = Append(place, 4);
        app.ItemEditCreate(content, text, style, id, bgtext, max, kind, width, 0);
    }
};

} // namespace

// --- Menus ---

void main::MenuItemsCreate()
{
    Object* content = MenuItemsContent();
    // Cleared before the check for content, so a menu without a content object keeps no rows from
    // the previous one. New ids start again at 0.
    menuItems.clear();
    if (!content) {
        return;
    }
    // The children are gathered first so that the removal loop does not walk a list it may be
    // changing. Those already being destroyed are left out, which avoids removing them twice.
    std::vector<Object*> old;
    for (const auto& child : content->children()) {
        if (!child->beingDestroyed()) {
            old.push_back(child.get());
        }
    }
    for (Object* child : old) {
        ObjectRemove(child);
    }

    // The old rows are already gone here, so a state that is not listed leaves the menu empty. A
    // new menu needs its case here as well as a button that passes the same number to MenuOpen.
    switch (stateMenu) {
    case 100:
        MenuItemsMain(*content);
        break;
    case 110:
        MenuItemsProfiles(*content);
        break;
    case 111:
        MenuItemsProfileEdit(*content, true);
        break;
    case 112:
        MenuItemsProfileEdit(*content, false);
        break;
    case 120:
        MenuItemsLanguages(*content);
        break;
    case 130:
        MenuItemsSettings(*content);
        break;
    case 140:
        MenuItemsAbout(*content);
        break;
    case 160:
        MenuItemsInformation(*content);
        break;
    default:
        break;
    }
}

void main::MenuItemsMain(Object& content)
{
    const screenSkin skin = CurrentSkin();
    RowBuilder rows {*this, content};
    const Place place {1, 0, skin.menuItemMargin};
    // Captures the local rows, place and skin by reference, which is fine only because it is
    // called within this function. The actions handed to it are kept by the rows and capture just
    // the controller.
    auto button = [&](int text, Action fun) {
        rows.Button(place, InterfaceText(text), skin.menuButtonStyle, std::move(fun));
    };

    // In these states the menu is cut down to the actions of the running game and returns early.
    // With gameMode 2 and an ordinary level the rows are 41, 70 and 42; with a gameMode outside 1
    // to 4 only row 42 remains.
    if (state >= 130 && state <= 139) {
        if (gameMode >= 1 && gameMode <= 4) {
            button(41, [this] { GameReplay(); });
            // The favourites level offers clearing the favourites in the place where other levels
            // offer GameRestore.
            if (gameLevel == kFavouritesLevel) {
                button(170, [this] { FavClear(); });
            } else {
                button(70, [this] { GameRestore(); });
            }
        }
        button(42, [this] { GameBreak(); });
        return;
    }
    button(43, [this] { MenuOpen(110, 0); });
    button(44, [this] { MenuOpen(120, 0); });
    button(8, [this] { MenuOpen(130, 0); });
    button(158, [this] { GameSyncUser(); });
    if (gameLangSrc == 1) {
        button(81, [this] { MenuOpen(160, 0); });
    }
    button(45, [this] { MenuOpen(140, 0); });
}

void main::MenuItemsProfiles(Object& content)
{
    const screenSkin skin = CurrentSkin();
    RowBuilder rows {*this, content};
    const Vec2 margin = skin.menuItemMargin;

    // The list is loaded afresh before anything uses it: the names, the delete button and the
    // limit on new profiles all depend on it.
    UserIdsLoad();
    std::vector<std::string> names;
    for (int id : userIds) {
        names.push_back(UserName(id));
    }
    // The row receives copies of the ids and names, while MenuUsersName steps through the live
    // userIds. After a change to the list the rows have to be built again, or the two no longer
    // agree.
    rows.Select({1, 1, margin}, userIds, names, [this](int act) { return MenuUsersName(act); });
    rows.Button({3, 1, margin}, InterfaceText(90), skin.menuButtonStyle, [this] { MenuOpen(112, 0); });
    // The last profile cannot be deleted. The button stays in place with the inactive style and no
    // action, so the layout is the same in both cases.
    if (userIds.size() > 1) {
        rows.Button({2, 1, margin}, InterfaceText(91), skin.menuButtonStyle, [this] { UserDelete(); });
    } else {
        rows.Button({2, 1, margin}, InterfaceText(91), skin.menuButtonInactiveStyle, nullptr);
    }
    const Place below {0, 1, {margin.x, 3 * margin.y}};
    // A new profile is offered only while the count is below maxUsers; at the limit the button
    // turns inactive in the same way as the delete button.
    if (static_cast<int>(userIds.size()) < maxUsers) {
        rows.Button(below, InterfaceText(92), skin.menuButtonStyle, [this] { MenuOpen(111, 0); });
    } else {
        rows.Button(below, InterfaceText(92), skin.menuButtonInactiveStyle, nullptr);
    }
}

void main::MenuItemsProfileEdit(Object& content, bool newProfile)
{
    const screenSkin skin = CurrentSkin();
    RowBuilder rows {*this, content};
    const Vec2 margin = skin.menuItemMargin;
    // Scales only the vertical margin, so gap(5) sets a row five normal margins apart while its
    // sides stay aligned with the others.
    auto gap = [&](float k) { return Place {0, 1, {margin.x, k * margin.y}}; };

    const std::string name = newProfile ? std::string() : UserName(gameUser);
    const std::string login
        = newProfile ? std::string() : SavesLoadString(std::string(storage::kNameLogin), true);
    // A stored credential shows as a masked mark that keeps the credential when left as it is.
    const std::string password = newProfile ? std::string() : UserPasswordField();

    // The three arguments after the hint text are the maximum length, the kind and the width. The
    // login may be longer, 50 against 15 for the name and the password.
    rows.Edit({0, 1, margin}, name, skin.menuEditStyle, InterfaceText(95), 15, kEditName, 2);
    rows.Edit(gap(3.7f), login, skin.menuEditStyle, InterfaceText(156), 50, kEditLogin, 2);
    rows.Edit(gap(3.7f), password, skin.menuEditStyle, InterfaceText(155), 15, kEditPassword, 2);
    rows.Button(
        gap(5), InterfaceText(94), skin.resultButtonContinueStyle, [this] { UserSave(); }, 2);
    // A quiet note under the form that the account's login is kept, which its fields alone do not tell.
    if (!login.empty() && !password.empty()) {
        rows.Label(gap(1.5f), InterfaceText(195), skin.menuTextStyle);
    }
}

void main::MenuItemsLanguages(Object& content)
{
    const screenSkin skin = CurrentSkin();
    RowBuilder rows {*this, content};
    const Vec2 margin = skin.menuItemMargin;

    // Pass 1: the options, each language named in its own tongue (native) or in the user's (learned).
    std::vector<int> nativeIds;
    std::vector<std::string> nativeNames;
    std::vector<int> learnIds;
    std::vector<std::string> learnNames;
    // The index n is the language's id and also the name of its resource folder. A negative level
    // leaves the language out, 0 offers it as native only, and 1 or more offers it for learning
    // too unless it is the current native one. With levels {-1, 0, 12} and gameLangSrc 1, the
    // native options are 1 and 2 and the learnable one is 2.
    for (size_t n = 0; n < gameLevelsMax.size(); ++n) {
        if (gameLevelsMax[n] < 0) {
            continue;
        }
        std::vector<std::string> lines;
        if (services.resources) {
            if (auto text = services.resources->ReadText("Languages/" + std::to_string(n) + "/name")) {
                lines = Split(WithoutCarriageReturns(*text), '\n');
            }
        }
        // Line k of a language's file is its name as written in language k, so line(n) is its name
        // for itself. A missing file or a short one gives an empty name, but the option is still
        // added, which keeps ids and names in step.
        auto line = [&lines](size_t k) { return k < lines.size() ? lines[k] : std::string(); };
        nativeIds.push_back(static_cast<int>(n));
        nativeNames.push_back(line(n));
        if (gameLevelsMax[n] >= 1 && static_cast<int>(n) != gameLangSrc) {
            learnIds.push_back(static_cast<int>(n));
            learnNames.push_back(line(static_cast<size_t>(std::max(gameLangSrc, 0))));
        }
    }
    // The only learnable language cannot also be the native one. With two courses either may be
    // native (the other is then learned), so the native options keep both.
    if (learnIds.size() == 1
        && languages::AllowedLanguages(gameLevelsMax, languages::kMayBeLearned).size() == 1) {
        // learnIds also has one entry when two languages can be learned and one of them is the
        // current native one. The count from AllowedLanguages does not depend on gameLangSrc and
        // tells the two cases apart. The id and its name are erased at the same index, and the
        // loop stops at once because the positions have shifted.
        for (size_t i = 0; i < nativeIds.size(); ++i) {
            if (nativeIds[i] == learnIds[0]) {
                nativeIds.erase(nativeIds.begin() + static_cast<std::ptrdiff_t>(i));
                nativeNames.erase(nativeNames.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
    }

    // Pass 2: at first start the choice is centred and a continue button spans the bottom.
    const bool firstStart = state < 90;
    // Passed as pos to every row of the choice, while the continue button below uses width 1 and
    // pos 2.
    const int p = firstStart ? 1 : 0;
    rows.Label({1, 1, margin}, InterfaceText(63), skin.menuTextStyle, 0, p);
    rows.Select(
        {3, 1, margin}, nativeIds, nativeNames, [this](int act) { return MenuLanguagesNative(act); }, p);
    rows.Picture({0, 1, {margin.x, 1.5f * margin.y}}, iconDown, skin.menuImageDownStyle, p);
    rows.Label({1, 1, margin}, InterfaceText(64), skin.menuTextStyle, 0, p);
    rows.Select(
        {3, 1, margin}, learnIds, learnNames, [this](int act) { return MenuLanguagesLearn(act); }, p);
    if (firstStart) {
        rows.Button(
            {0, 1, margin}, InterfaceText(7), skin.resultButtonContinueStyle, [this] { MenuClose(); }, 1, 2);
    }
}

void main::MenuItemsSettings(Object& content)
{
    const screenSkin skin = CurrentSkin();
    RowBuilder rows {*this, content};
    const Vec2 margin = skin.menuItemMargin;
    // The value functions return a position counted from 0, so the number of options must be one
    // more than the function's maximum: six scale options go with a maximum of 5. For the skin,
    // lesson and reverse rows the maximum comes from an array's size, so the array and the options
    // have to grow together.
    struct Setting {
        int label;
        std::vector<int> options;
        int (main::*fun)(int);
    };
    const std::vector<Setting> settings {
        {9, {10, 11}, &main::MenuSettingsSkin},
        {12, {13, 14, 15, 16, 17, 18}, &main::MenuSettingsScale},
        {24, {25, 26, 27, 28, 29, 30}, &main::MenuSettingsVoice},
        {31, {25, 26, 27, 28, 29, 30}, &main::MenuSettingsSound},
        {19, {20, 21, 22}, &main::MenuSettingsLesson},
        {117, {25, 118, 119, 120, 121, 122, 123}, &main::MenuSettingsReverse},
        {87, {25, 88}, &main::MenuSettingsAnimation},
    };
    for (const Setting& setting : settings) {
        rows.Label({1, 1, margin}, InterfaceText(setting.label), skin.menuTextStyle);
        // Copied so that the lambda owns the member pointer. A reference to setting would dangle,
        // because the list is gone once this function returns while the row keeps the lambda.
        auto fun = setting.fun;
        rows.Select({3, 1, margin}, setting.options, {}, [this, fun](int act) { return (this->*fun)(act); });
    }
}

void main::MenuItemsAbout(Object& content)
{
    const screenSkin skin = CurrentSkin();
    RowBuilder rows {*this, content};
    const Vec2 margin = skin.menuItemMargin;
    auto gap = [&](float k) { return Place {0, 1, {margin.x, k * margin.y}}; };

    rows.Label(
        {0, 1, margin}, BgPlayer::GetAppName() + " " + std::string(kAppVersion), skin.messageTitleStyle);
    rows.Label(gap(3.5f), std::string(kMakerMark), skin.messageTextStyle);
    // This row and the three below are buttons in the message text style, so they look like lines
    // of text but open links.
    rows.Button(gap(1.5f), contactEmail, skin.messageTextStyle, [this] { MenuSendEmail(); });
    rows.Button(gap(3.5f), InterfaceText(4), skin.messageTextStyle, [this] { MenuHomePage(); });
    rows.Button(gap(1.5f), InterfaceText(184), skin.messageTextStyle, [this] { MenuPrivacyPolicy(); });
    rows.Button(gap(1.5f), InterfaceText(157), skin.messageTextStyle, [this] { MenuDataManagement(); });
}

void main::MenuItemsInformation(Object& content)
{
    const screenSkin skin = CurrentSkin();
    RowBuilder rows {*this, content};
    const Place place {0, 0, skin.menuItemMargin};
    // One interface text holds the whole page, with '|' between rows and "[B]" in front of a
    // heading. "[B]Rules|Play daily" becomes a bold row "Rules" and a plain row "Play daily". Two
    // separators in a row give an empty row.
    for (const std::string& piece : Split(InterfaceText(82), '|')) {
        const bool heading = piece.size() > 2 && piece.compare(0, 3, "[B]") == 0;
        platform::Object* row = heading ? rows.Label(place, piece.substr(3), skin.messageTextBoldStyle, 1)
                                        : rows.Label(place, piece, skin.messageTextStyle, 1);
        // Paragraphs read from the start of their lines; centred long paragraphs are hard to follow.
        if (platform::Text* text = row ? row->GetComponent<platform::Text>() : nullptr) {
            text->SetAlignment(platform::TextAlignment::MiddleLeft);
        }
    }
}

// --- Settings value functions ---

int main::MenuSettingsStep(int act, int& field, int max, const std::string& key)
{
    // Act 1 moves on and wraps, 2 goes down and 3 goes up, both stopping at the ends; any other
    // act only asks for the value. With a maximum of 5 and a value of 5, act 1 gives 0, act 2
    // gives 4 and act 3 stays at 5.
    const int v = field;
    // A damaged store may hold a value outside the options; it shows, and moves, from the nearest end.
    const int shown = std::clamp(v, 0, std::max(max, 0));
    int next = shown;
    switch (act) {
    case 1:
        // Tests the raw value, not the clamped one, so a stored 9 with a maximum of 5 starts again
        // at 0.
        next = v >= max || v < 0 ? 0 : v + 1;
        break;
    case 2:
        next = std::max(shown - 1, 0);
        break;
    case 3:
        next = std::min(shown + 1, max);
        break;
    default:
        // A plain query returns the clamped value but leaves the field and the store untouched,
        // even when the stored value is out of range.
        return shown;
    }
    // Compared with the raw value, so pressing on at an end saves nothing, whereas a stored 9 with
    // a maximum of 5 is corrected to 5 by act 3 and saved.
    if (next != v) {
        field = next;
        SavesSave(key, next, true);
    }
    return next;
}

int main::MenuSettingsSkin(int act)
{
    // The field is compared before and after, because the returned value alone does not tell a
    // query from a change, and only a change may rebuild the menu.
    const int before = gameSkin;
    // The highest skin index, held at 0 when there are no skins so that the step never gets a
    // negative maximum.
    const int max = std::max(static_cast<int>(screenSkins.size()) - 1, 0);
    const int value = MenuSettingsStep(act, gameSkin, max, std::string(storage::kNameSkin));
    if (gameSkin != before) {
        // The settings menu shows itself in the new skin at once; the screens behind follow on close.
        MenuCreate(0);
    }
    return value;
}

int main::MenuSettingsScale(int act)
{
    const int before = gameScale;
    const int value = MenuSettingsStep(act, gameScale, 5, std::string(storage::kNameScale));
    // Unlike a new skin, a new scale refits the open menu, its items and its scrollbar in place
    // instead of calling MenuCreate.
    if (gameScale != before) {
        ScreenInit();
        MenuAreaUpdate(false);
        ItemsAreaUpdate();
        MenuScrollbarFit();
    }
    return value;
}

int main::MenuSettingsLesson(int act)
{
    // The setting runs over positions in the array, not the sizes themselves: three entries give a
    // maximum of 2, and an empty array gives 0.
    const int max = std::max(static_cast<int>(gameLessonSizeArray.size()) - 1, 0);
    return MenuSettingsStep(act, gameLessonSize, max, std::string(storage::kNameLesson));
}

int main::MenuSettingsVoice(int act)
{
    return MenuSettingsStep(act, gameVoiceVolume, 5, std::string(storage::kNameVoice));
}

int main::MenuSettingsSound(int act)
{
    return MenuSettingsStep(act, gameSoundVolume, 5, std::string(storage::kNameSound));
}

int main::MenuSettingsReverse(int act)
{
    const int max = std::max(static_cast<int>(gameReverseTaskArray.size()) - 1, 0);
    return MenuSettingsStep(act, gameReverseTask, max, std::string(storage::kNameReverse));
}

int main::MenuSettingsAnimation(int act)
{
    // With only the values 0 and 1, act 1 works as a toggle.
    return MenuSettingsStep(act, gameAnimation, 1, std::string(storage::kNameAnim));
}

// --- Profiles selector ---

int main::MenuUsersName(int act)
{
    // Steps like MenuSettingsStep, but through the list of ids, and returns an id instead of a
    // position. With userIds {2, 5, 7} and gameUser 7, act 1 gives 2 and act 3 stays at 7.
    const auto found = std::find(userIds.begin(), userIds.end(), gameUser);
    const int count = static_cast<int>(userIds.size());
    int position = found == userIds.end() ? 0 : static_cast<int>(found - userIds.begin());
    switch (act) {
    case 3:
        position = std::min(position + 1, count - 1);
        break;
    case 2:
        position = std::max(position - 1, 0);
        break;
    case 1:
        position = position + 1 >= count ? 0 : position + 1;
        break;
    default:
        break;
    }
    // An empty list gives id 0 instead of being indexed. A gameUser that is not in the list counts
    // as position 0, so even a plain query switches to the first profile.
    const int chosen = count == 0 ? 0 : userIds[static_cast<size_t>(std::max(position, 0))];
    if (chosen != gameUser) {
        // Set before the menu is rebuilt, so that the new rows already show the chosen profile.
        gameUser = chosen;
        // The profile's own settings load when the menu closes.
        SavesSave(std::string(storage::kKeyUser), gameUser, false);
        MenuCreate(0);
    }
    return gameUser;
}

// --- Links ---

void main::MenuOpenUrl(const std::string& url)
{
    // Without an opener or with an empty address nothing happens and no message appears; only a
    // failed Open gets as far as the message.
    if (services.urls && !url.empty() && !services.urls->Open(url)) {
        // Nothing opened it: the user learns why nothing happened, and where the link goes.
        std::string text = InterfaceText(197);
        // Only the first '#' is replaced by the link. A translation without the mark gets the link
        // added at its end, so the user sees it either way.
        const size_t mark = text.find('#');
        if (mark != std::string::npos) {
            text.replace(mark, 1, url);
        } else {
            text += " " + url;
        }
        Message(text, InterfaceText(54), [this] { MessageOff(); }, "", nullptr);
    }
}

void main::MenuHomePage()
{
    MenuOpenUrl(siteUrl);
}

void main::MenuPrivacyPolicy()
{
    MenuOpenUrl(privacyUrl);
}

void main::MenuDataManagement()
{
    MenuOpenUrl(dataUrl);
}

void main::MenuSendEmail()
{
    // Mail goes through the same opener as the web links, so a failure shows the same message,
    // with the scheme as part of the link.
    MenuOpenUrl("mailto:" + contactEmail);
}

std::string main::MenuAppUrl(int id) const
{
    // Ids count from 1, so id 2 takes paths[1]. A further entry also needs the upper bound in the
    // check below raised.
    static const char* const paths[]
        = {"/wordvane/", "/glyphkin/", "/tallymoor/", "/wordvanemulti/", "/fablewick/"};
    if (id < 1 || id > 5) {
        // MenuOpenUrl ignores an empty address, so an unknown id does nothing.
        return {};
    }
    // The product site's base: the home page's address without this app's own path.
    std::string base = siteUrl;
    static const std::string ownPath = "/wordvanemulti/";
    // The length is checked first, because the subtraction would wrap around for a base shorter
    // than the path.
    if (base.size() >= ownPath.size()
        && base.compare(base.size() - ownPath.size(), ownPath.size(), ownPath) == 0) {
        base.erase(base.size() - ownPath.size());
    }
    // Each path begins with a slash, so those at the end of the base are dropped to avoid a double
    // one.
    while (!base.empty() && base.back() == '/') {
        base.pop_back();
    }
    // English and an unknown language use the plain path. For id 2 and the code "de" the base is
    // followed by "/glyphkin/de/".
    const std::string code = GetLanguagePref(gameLangSrc);
    const std::string suffix = code == "en" || code.empty() ? std::string() : code + "/";
    return base + paths[id - 1] + suffix;
}

void main::MenuApp(int id)
{
    MenuOpenUrl(MenuAppUrl(id));
}

} // namespace wordvane
