#pragma once
// Every key the app keeps in the settings store. Global keys stand alone; profile keys are the
// profile id, "_" and a name, and the progress names begin with the learned language's index.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wordvane::storage {

// Global keys.
inline constexpr std::string_view kKeyUser = "user";
inline constexpr std::string_view kKeyUids = "uids";
inline constexpr std::string_view kKeyInfoTime = "info_time";
inline constexpr std::string_view kKeyBaseVer = "base_ver";

// Profile key names.
inline constexpr std::string_view kNameSrc = "src";
inline constexpr std::string_view kNameDest = "dest";
inline constexpr std::string_view kNameSkin = "skin";
inline constexpr std::string_view kNameScale = "scale";
inline constexpr std::string_view kNameLesson = "lesson";
inline constexpr std::string_view kNameVoice = "voice";
inline constexpr std::string_view kNameSound = "sound";
inline constexpr std::string_view kNameReverse = "reverse";
inline constexpr std::string_view kNameAnim = "anim";
inline constexpr std::string_view kNameIter = "iter";
inline constexpr std::string_view kNameHelp = "help";
inline constexpr std::string_view kNameName = "name";
inline constexpr std::string_view kNameLogin = "login";
inline constexpr std::string_view kNamePass = "pass";
inline constexpr std::string_view kNameSync = "sync";

// The profile keys removed with a profile, besides its progress keys.
inline constexpr std::array<std::string_view, 15> kProfileSettingNames
    = {kNameSrc, kNameDest, kNameSkin, kNameScale, kNameLesson, kNameVoice, kNameSound, kNameAnim,
        kNameReverse, kNameIter, kNameHelp, kNameName, kNameLogin, kNamePass, kNameSync};

// The question counter stops here, far below the 32-bit limit that counters and the sums made
// of them must never reach; a stored counter above it is damaged.
inline constexpr int32_t kIterMax = 2000000000;

// The profile menu's name field takes at most this many characters; a longer stored name is damaged.
inline constexpr size_t kProfileNameMaxChars = 15;

// The login field takes at most this many characters.
inline constexpr size_t kLoginMaxChars = 50;

// Whether text is an account token as the app stores it: 32 lower-case hexadecimal digits.
bool IsAccountToken(std::string_view text);

// "<user>_<name>".
std::string ProfileKey(int user, std::string_view name);

// Profile key names of the progress keys.
std::string LevelRecordsName(int lang, int level); // "<l>_level_<k>"
std::string LevelIterName(int lang, int level); // "<l>_level_<k>_iter"
std::string LevelStateName(int lang, int level); // "<l>_level_<k>_state"
std::string FavouritesName(int lang); // "<l>_fav"

// Global keys of a level pack (id = level * 100 + learned language).
int LevelPackId(int level, int lang);
std::string LevelPackMarkerKey(int packId); // "level_<c>"
std::string TranslationKey(int packId, int nativeLang); // "level_<c>_<n>"

// The integer of a decimal text as stored keys hold them: optional blanks around an optionally
// signed run of digits that fits 32 bits.
std::optional<int32_t> ParseDecimalInt(std::string_view text);

} // namespace wordvane::storage
