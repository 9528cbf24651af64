// Local profiles: adding, saving the name and account of, and deleting a profile.

#include <algorithm>

#include "core/controller.h"
#include "platform/crypto.h"
#include "platform/settings_store.h"
#include "platform/text_utils.h"
#include "storage/settings_keys.h"

namespace wordvane {

namespace {

std::string JoinIds(const std::vector<int>& ids)
{
    std::string text;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i > 0) {
            text += ',';
        }
        text += std::to_string(ids[i]);
    }
    return text;
}

} // namespace

const std::string& main::UserStoredCredentialMark()
{
    // Control characters cannot be typed into the field, so the mark never collides with a password.
    static const std::string mark(8, '\x1f');
    return mark;
}

std::string main::UserPasswordField() const
{
    return SavesHasKey(std::string(storage::kNamePass), true) ? UserStoredCredentialMark() : std::string();
}

void main::UserIdsLoad()
{
    userIds = ParseUserIds(SavesLoadString(std::string(storage::kKeyUids), false));
    if (userIds.empty()) {
        userIds.push_back(gameUser);
    }
}

std::string main::UserName(int id) const
{
    const std::string key = storage::ProfileKey(id, storage::kNameName);
    if (services.store && services.store->HasKey(key)) {
        std::string name = services.store->GetString(key);
        // Only a name the menu could have taken is shown; anything else reads as the default name.
        if (!name.empty() && platform::text::CharacterCount(name) <= storage::kProfileNameMaxChars) {
            return name;
        }
    }
    return InterfaceText(89) + " " + std::to_string(id + 1);
}

void main::UserAdd()
{
    const int newId = (userIds.empty() ? gameUser : userIds.back()) + 1;
    userIds.push_back(newId);
    gameUser = newId;
    // The menu compares the profile it opened with against the current one when it closes.
    if (!menuSettingsPrimary.empty() && menuSettingsPrimary[0] == newId) {
        menuSettingsPrimary[0] = -1;
    }
    SavesSave(std::string(storage::kKeyUser), newId, false);
    SavesSaveString(std::string(storage::kKeyUids), JoinIds(userIds), false);
}

void main::UserSaveFields(
    bool newProfile, const std::string& name, const std::string& login, const std::string& password)
{
    using namespace storage;
    if (newProfile) {
        if (userIds.empty() || static_cast<int>(userIds.size()) >= maxUsers) {
            MenuClose();
            return;
        }
        UserAdd();
    }

    if (name.empty()) {
        SavesDelete(std::string(kNameName), true);
    } else {
        SavesSaveString(std::string(kNameName), name, true);
    }

    // One account belongs to one profile of the device.
    if (!login.empty() && SavesHasKey(std::string(kKeyUids), false)) {
        for (int id : ParseUserIds(SavesLoadString(std::string(kKeyUids), false))) {
            if (id == gameUser || !services.store) {
                continue;
            }
            if (services.store->GetString(ProfileKey(id, kNameLogin)) == login) {
                Message(
                    InterfaceText(166), InterfaceText(54), [this] { MessageOff(); }, "", nullptr);
                return;
            }
        }
    }

    if (login.empty()) {
        SavesDelete(std::string(kNameLogin), true);
    } else {
        SavesSaveString(std::string(kNameLogin), login, true);
    }
    // Only the account token is kept; the password itself never reaches the store.
    if (password == UserStoredCredentialMark()) {
        // Left unchanged: the stored token stays.
    } else if (password.empty()) {
        SavesDelete(std::string(kNamePass), true);
    } else {
        SavesSaveString(std::string(kNamePass), platform::Md5Hex(password), true);
    }

    SavesSave(std::string(kKeyInfoTime), 0, false);
    MenuClose();
}

void main::UserDelete()
{
    if (userIds.size() < 2) {
        return;
    }
    std::string text = InterfaceText(96);
    const std::string quoted = "\"" + UserName(gameUser) + "\"";
    for (size_t at = text.find('#'); at != std::string::npos; at = text.find('#', at + quoted.size())) {
        text.replace(at, 1, quoted);
    }
    Message(
        text, InterfaceText(91), [this] { UserDeleteOk(); }, InterfaceText(51), [this] { MessageOff(); });
}

void main::UserDeleteOk()
{
    using namespace storage;
    MessageOff();

    for (std::string_view name : kProfileSettingNames) {
        SavesDelete(std::string(name), true);
    }
    for (size_t lang = 0; lang < gameLevelsMax.size(); ++lang) {
        if (gameLevelsMax[lang] <= 0) {
            continue;
        }
        const int l = static_cast<int>(lang);
        SavesDelete(FavouritesName(l), true);
        // Level keys run without gaps from level 0 on; a missing level 0 alone does not end them.
        for (int k = 0; k <= 999; ++k) {
            if (!SavesHasKey(LevelRecordsName(l, k), true)) {
                if (k > 0) {
                    break;
                }
                continue;
            }
            SavesDelete(LevelRecordsName(l, k), true);
            SavesDelete(LevelIterName(l, k), true);
            SavesDelete(LevelStateName(l, k), true);
        }
    }

    const auto found = std::find(userIds.begin(), userIds.end(), gameUser);
    const size_t position = static_cast<size_t>(found - userIds.begin());
    if (found != userIds.end()) {
        userIds.erase(found);
    }
    SavesSaveString(std::string(kKeyUids), JoinIds(userIds), false);

    if (userIds.empty()) {
        gameUser = 0;
    } else {
        gameUser = position < userIds.size() ? userIds[position] : userIds.back();
    }
    SavesSave(std::string(kKeyUser), gameUser, false);

    // The open profiles menu still names the deleted profile until it is rebuilt.
    MenuCreate(0);
}

} // namespace wordvane
