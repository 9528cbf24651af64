// The settings store as the controller uses it: integer accessors by scope, the profile's
// settings mirrored in fields and checked as they are loaded, and the one message for a store
// that cannot be written.
//
// Sections:
//   --- Accessors ---
//   --- Loading the profile ---
//   --- Storage faults ---

#include "core/controller.h"
#include "platform/settings_store.h"
#include "storage/settings_keys.h"

#include <algorithm>
#include <climits>

namespace wordvane {

namespace {

constexpr int kScaleSteps = 6;
constexpr int kVolumeSteps = 6;
// Clocks of two devices of one account may differ; a stored time this far ahead is still believed.
constexpr int kClockSlack = 86400;

// The stored value when the app could have written it, else the default.
int Checked(int value, int low, int high, int def)
{
    return InRange(value, low, high) ? value : def;
}

} // namespace

// --- Accessors ---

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

bool main::SavesSave(const std::string& key, int val, bool personal)
{
    if (services.store && !services.store->SetInt(SavesKey(key, personal), val)) {
        SavesFault();
        return false;
    }
    return true;
}

std::string main::SavesLoadString(const std::string& key, bool personal) const
{
    if (!services.store) {
        return {};
    }
    return services.store->GetString(SavesKey(key, personal));
}

bool main::SavesSaveString(const std::string& key, const std::string& val, bool personal)
{
    if (services.store && !services.store->SetString(SavesKey(key, personal), val)) {
        SavesFault();
        return false;
    }
    return true;
}

bool main::SavesHasKey(const std::string& key, bool personal) const
{
    return services.store && services.store->HasKey(SavesKey(key, personal));
}

bool main::SavesDelete(const std::string& key, bool personal)
{
    if (services.store && !services.store->DeleteKey(SavesKey(key, personal))) {
        SavesFault();
        return false;
    }
    return true;
}

bool main::SavesCommit(platform::SettingsBatch& batch)
{
    if (!services.store) {
        return true;
    }
    if (!batch.Commit()) {
        SavesFault();
        return false;
    }
    return true;
}

bool main::SavesPending() const
{
    return services.store && services.store->Pending();
}

void main::SavesFlush()
{
    if (!services.store || !services.store->Pending()) {
        return;
    }
    if (services.store->Flush() == platform::SettingsStore::FlushResult::Failed) {
        summariesStale = true;
        SavesFault();
    }
}

int main::SavesLoadTime(const std::string& key, bool personal)
{
    const int stored = SavesLoad(key, 0, personal);
    const long long latest = static_cast<long long>(AppTime()) + kClockSlack;
    return stored < 0 || stored > latest ? 0 : stored;
}

// --- Loading the profile ---

std::vector<int> main::ParseUserIds(const std::string& text)
{
    std::vector<int> ids;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::optional<int32_t> id
            = storage::ParseDecimalInt(std::string_view(text).substr(start, end - start));
        // A new id is the last one plus one, so the largest integer is no id the app makes.
        if (id && *id >= 0 && *id < INT32_MAX) {
            ids.push_back(*id);
        }
        start = end + 1;
    }
    // The app writes them increasing; a damaged list keeps every profile it names, once.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

void main::SavesLoadUser()
{
    const int stored = SavesLoad(std::string(storage::kKeyUser), 0, false);
    if (!SavesHasKey(std::string(storage::kKeyUids), false)) {
        // Without a list only the first profile exists.
        gameUser = 0;
        return;
    }
    const std::vector<int> ids = ParseUserIds(SavesLoadString(std::string(storage::kKeyUids), false));
    if (ids.empty() || std::find(ids.begin(), ids.end(), stored) != ids.end()) {
        gameUser = ids.empty() ? 0 : stored;
        return;
    }
    // A current profile that the list does not name would be a profile nobody can see.
    gameUser = ids.front();
}

int main::SavesHighestIter()
{
    int highest = 0;
    for (size_t lang = 0; lang < gameLevelsMax.size(); ++lang) {
        const int levels = gameLevelsMax[lang];
        if (levels < 1) {
            continue;
        }
        const int l = static_cast<int>(lang);
        for (int level = 0; level < levels; ++level) {
            const int iter = SavesLoad(storage::LevelIterName(l, level), 0, true);
            if (iter <= storage::kIterMax) {
                highest = std::max(highest, iter);
            }
        }
        const int favourites = FavIter(kFavouritesLevel * 100 + l);
        if (favourites <= storage::kIterMax) {
            highest = std::max(highest, favourites);
        }
    }
    return highest;
}

void main::IterNext()
{
    gameIter = gameIter < storage::kIterMax ? std::max(gameIter + 1, 1) : storage::kIterMax;
}

void main::SavesLoadAll()
{
    using namespace storage;
    const int languages = static_cast<int>(gameLevelsMax.size());
    auto language = [&](std::string_view name, int minimumLevels) {
        const int stored = SavesLoad(std::string(name), 0, true);
        return InRange(stored, 0, languages - 1)
                && gameLevelsMax[static_cast<size_t>(stored)] >= minimumLevels
            ? stored
            : 0;
    };
    auto setting = [&](std::string_view name, int def, int high) {
        return Checked(SavesLoad(std::string(name), def, true), 0, high, def);
    };
    // A native language may be any language with texts (0 or more levels), a learned one needs levels.
    gameLangSrc = language(kNameSrc, 0);
    gameLangDest = language(kNameDest, 1);
    gameSkin = setting(kNameSkin, 0, std::max(static_cast<int>(screenSkins.size()), 1) - 1);
    gameScale = setting(kNameScale, 3, kScaleSteps - 1);
    gameLessonSize = setting(kNameLesson, 1, std::max(static_cast<int>(gameLessonSizeArray.size()), 1) - 1);
    gameVoiceVolume = setting(kNameVoice, 5, kVolumeSteps - 1);
    gameSoundVolume = setting(kNameSound, 2, kVolumeSteps - 1);
    gameReverseTask
        = setting(kNameReverse, 2, std::max(static_cast<int>(gameReverseTaskArray.size()), 1) - 1);
    gameAnimation = setting(kNameAnim, 1, 1);
    // Every bit pattern is a set of hints seen.
    gameHelp = SavesLoad(std::string(kNameHelp), 0, true);

    // A counter below what the stored levels were answered at would make every phrase look just asked.
    gameIter = setting(kNameIter, 0, kIterMax);
    const int highest = SavesHighestIter();
    if (gameIter < highest) {
        gameIter = std::min(highest + 1, kIterMax);
    }
}

// --- Storage faults ---

void main::SavesFault()
{
    ++storageFaults;
    if (!storageMessageOpen) {
        storageMessagePending = true;
    }
}

bool main::StorageUnwritable() const
{
    return services.store && !services.store->Lasting() && !services.store->Path().empty();
}

namespace {

// An interface text with its "#" replaced by a path, or the path after it when it has none.
std::string WithPath(std::string text, const std::string& path)
{
    const size_t mark = text.find('#');
    if (mark != std::string::npos) {
        text.replace(mark, 1, path);
    } else {
        text += " " + path;
    }
    return text;
}

} // namespace

void main::StorageMessage(Action then)
{
    storageMessagePending = false;
    storageMessageOpen = true;
    std::string folder = services.folders.dataPath;
    if (folder.empty() && services.store) {
        folder = services.store->Path();
    }
    Message(
        WithPath(InterfaceText(189), folder), InterfaceText(54),
        [this, then] {
            StorageMessageOk();
            if (then) {
                then();
            }
        },
        "", nullptr);
}

void main::StoreDamagedMessage()
{
    if (!services.store || services.store->DamagedCopy().empty() || storeDamageTold) {
        return;
    }
    storeDamageTold = true;
    storageMessageOpen = true;
    Message(
        WithPath(InterfaceText(190), services.store->DamagedCopy()), InterfaceText(54),
        [this] { StorageMessageOk(); }, "", nullptr);
}

void main::StorageMessageOk()
{
    storageMessageOpen = false;
    MessageOff();
}

void main::StorageMessageDue()
{
    if (stateMessage == 0) {
        storageMessageOpen = false;
    }
    // Build states make their screen in this frame; the message waits for the screen to stand.
    if (storageMessagePending && stateMessage == 0 && state % 10 != 0) {
        StorageMessage();
    }
}

} // namespace wordvane
