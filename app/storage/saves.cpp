// The settings store as the controller uses it: integer accessors by scope and the profile's
// settings mirrored in fields.

#include "core/controller.h"
#include "platform/settings_store.h"
#include "storage/settings_keys.h"

namespace wordvane {

std::string main::SavesKey(const std::string& key, bool personal) const
{
    return personal ? storage::ProfileKey(gameUser, key) : key;
}

int main::SavesLoad(const std::string& key, int def, bool personal)
{
    if (!services.store) {
        return def;
    }
    return services.store->GetInt(SavesKey(key, personal), def);
}

void main::SavesSave(const std::string& key, int val, bool personal)
{
    if (services.store) {
        services.store->SetInt(SavesKey(key, personal), val);
    }
}

std::string main::SavesLoadString(const std::string& key, bool personal) const
{
    if (!services.store) {
        return {};
    }
    return services.store->GetString(SavesKey(key, personal));
}

void main::SavesSaveString(const std::string& key, const std::string& val, bool personal)
{
    if (services.store) {
        services.store->SetString(SavesKey(key, personal), val);
    }
}

bool main::SavesHasKey(const std::string& key, bool personal) const
{
    return services.store && services.store->HasKey(SavesKey(key, personal));
}

void main::SavesDelete(const std::string& key, bool personal)
{
    if (services.store) {
        services.store->DeleteKey(SavesKey(key, personal));
    }
}

void main::SavesLoadAll()
{
    using namespace storage;
    gameLangSrc = SavesLoad(std::string(kNameSrc), 0, true);
    gameLangDest = SavesLoad(std::string(kNameDest), 0, true);
    gameSkin = SavesLoad(std::string(kNameSkin), 0, true);
    gameScale = SavesLoad(std::string(kNameScale), 3, true);
    gameLessonSize = SavesLoad(std::string(kNameLesson), 1, true);
    gameVoiceVolume = SavesLoad(std::string(kNameVoice), 5, true);
    gameSoundVolume = SavesLoad(std::string(kNameSound), 2, true);
    gameReverseTask = SavesLoad(std::string(kNameReverse), 2, true);
    gameAnimation = SavesLoad(std::string(kNameAnim), 1, true);
    gameIter = SavesLoad(std::string(kNameIter), 0, true);
    gameHelp = SavesLoad(std::string(kNameHelp), 0, true);
}

} // namespace wordvane
