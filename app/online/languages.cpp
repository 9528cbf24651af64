// The language pair: the interface texts of the native language and the two language selectors.

#include "online/languages.h"

#include "core/controller.h"
#include "platform/product_settings.h"
#include "platform/resources.h"
#include "platform/url_opener.h"

#include <algorithm>
#include <array>

namespace wordvane {

namespace languages {

namespace {

// The range test comes first, so an index outside the table is refused before the table is read.
bool Allowed(const std::vector<int>& levelsMax, long long index, int minEntry)
{
    return index >= 0 && index < static_cast<long long>(levelsMax.size())
        && levelsMax[static_cast<size_t>(index)] >= minEntry;
}

} // namespace

int StepLanguage(const std::vector<int>& levelsMax, int current, int act, int minEntry)
{
    const long long count = static_cast<long long>(levelsMax.size());
    // An empty table must leave here, because the title walk divides by count.
    if (count == 0) {
        return current;
    }
    switch (static_cast<Act>(act)) {
    case Act::Title: {
        // From outside the table the walk starts at index 0.
        long long from = current >= 0 && current < count ? current : -1;
        // With 7 entries and current 6, step 1 gives 7 % 7 = 0. The last step lands on the
        // starting index again, so a sole allowed language selects itself.
        for (long long step = 1; step <= count; ++step) {
            long long candidate = (from + step) % count;
            if (Allowed(levelsMax, candidate, minEntry)) {
                return static_cast<int>(candidate);
            }
        }
        return current;
    }
    case Act::Left:
        // A current index past the end is pulled back to count: 9 in a table of 7 starts at 6, the
        // last entry.
        for (long long candidate = std::min<long long>(current, count) - 1; candidate >= 0; --candidate) {
            if (Allowed(levelsMax, candidate, minEntry)) {
                return static_cast<int>(candidate);
            }
        }
        return current;
    case Act::Right:
        // The mirror case: a current of -5 is raised to -1, so the walk starts at 0. The wide type
        // keeps the + 1 from overflowing for the largest int.
        for (long long candidate = std::max<long long>(current, -1) + 1; candidate < count; ++candidate) {
            if (Allowed(levelsMax, candidate, minEntry)) {
                return static_cast<int>(candidate);
            }
        }
        return current;
    // Reporting moves nothing. Both selectors see candidate equal to current and return before
    // they save or reload, and an act outside the enum ends the same way.
    case Act::Report:
        break;
    }
    return current;
}

std::vector<int> AllowedLanguages(const std::vector<int>& levelsMax, int minEntry)
{
    std::vector<int> allowed;
    for (size_t i = 0; i < levelsMax.size(); ++i) {
        if (levelsMax[i] >= minEntry) {
            allowed.push_back(static_cast<int>(i));
        }
    }
    return allowed;
}

std::vector<std::string> ResourceLines(std::string_view text)
{
    // One line exists from the start, so empty text gives a single empty line, and a final line
    // feed leaves an empty last line. Blank lines are kept because the name resource is read by
    // line number.
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '\r') {
            continue;
        }
        if (c == '\n') {
            lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    return lines;
}

} // namespace languages

namespace {

// Indexed by language number. The empty codes hold their places so that "pt" stays at 6.
constexpr std::array<const char*, 7> kLanguageCodes {"en", "ru", "es", "fr", "", "", "pt"};

// Without resources, or when the file cannot be read, the result is empty text, which callers
// split into one empty line instead of handling a failure.
std::string LanguageResource(const platform::Resources* resources, int language, const char* file)
{
    if (resources == nullptr) {
        return {};
    }
    std::optional<std::string> text
        = resources->ReadText("Languages/" + std::to_string(language) + "/" + file);
    return text ? std::move(*text) : std::string();
}

} // namespace

// --- Interface texts ---

void main::InterfaceLoad()
{
    phrasesInterface.clear();
    // Entry 0 is kept even when the name resource lacks the line, so that text N stays entry N.
    std::vector<std::string> names
        = languages::ResourceLines(LanguageResource(services.resources, gameLangDest, "name"));
    if (gameLangSrc >= 0 && static_cast<size_t>(gameLangSrc) < names.size()) {
        phrasesInterface.push_back(names[static_cast<size_t>(gameLangSrc)]);
    } else {
        phrasesInterface.emplace_back();
    }
    for (std::string& line :
        languages::ResourceLines(LanguageResource(services.resources, gameLangSrc, "interface"))) {
        // Blank lines take no number here: "A", "", "B" become entries 1 and 2.
        if (!line.empty()) {
            phrasesInterface.push_back(std::move(line));
        }
    }
}

std::string main::GetLanguagePref(int id)
{
    if (id < 0 || static_cast<size_t>(id) >= kLanguageCodes.size()) {
        return {};
    }
    return kLanguageCodes[static_cast<size_t>(id)];
}

// --- Language selectors ---

int main::MenuLanguagesNative(int act)
{
    const int current = gameLangSrc;
    const int candidate = languages::StepLanguage(gameLevelsMax, current, act, languages::kMayBeNative);
    if (candidate == current) {
        return current;
    }
    if (candidate == gameLangDest) {
        // Both languages may never be the same: the learned one moves away, if it can.
        std::vector<int> learnable = languages::AllowedLanguages(gameLevelsMax, languages::kMayBeLearned);
        // Leaving before the first save keeps the old pair whole, in memory and in the store.
        if (learnable.size() <= 1) {
            return current;
        }
        // The list is in index order, so this takes the lowest learnable index other than the
        // candidate: from 0, 1, 2, candidate 0 gives 1 and candidate 1 gives 0.
        gameLangDest = learnable[0] == candidate ? learnable[1] : learnable[0];
        SavesSave("dest", gameLangDest, true);
    }
    gameLangSrc = candidate;
    SavesSave("src", gameLangSrc, true);
    // Both fields must be final by now, since the texts are loaded from their current values.
    InterfaceLoad();
    // The open menu's own texts switch language at once.
    MenuCreate(0);
    return candidate;
}

int main::MenuLanguagesLearn(int act)
{
    const int current = gameLangDest;
    // With more than one course the native language is one of them, and is never learned.
    std::vector<int> others = gameLevelsMax;
    if (gameLangSrc >= 0 && static_cast<size_t>(gameLangSrc) < others.size()) {
        others[static_cast<size_t>(gameLangSrc)] = std::min(others[static_cast<size_t>(gameLangSrc)], 0);
    }
    const int candidate = languages::StepLanguage(others, current, act, languages::kMayBeLearned);
    if (candidate == current) {
        return current;
    }
    gameLangDest = candidate;
    SavesSave("dest", gameLangDest, true);
    InterfaceLoad();
    return candidate;
}

void main::GameUpdateApp()
{
    // Through the menus' link opener, which says so when nothing can open it.
    MenuOpenUrl("market://details?id=" + std::string(platform::kDefaultApplicationId));
}

} // namespace wordvane
