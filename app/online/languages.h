#pragma once
// The language table's rules: which indices may be native or learned, and how a selector steps
// between them.

#include <string>
#include <string_view>
#include <vector>

namespace wordvane::languages {

// A gameLevelsMax entry of at least this lets the language be native; of at least kMayBeLearned,
// learned as well.
inline constexpr int kMayBeNative = 0;
inline constexpr int kMayBeLearned = 1;

enum class Act { Report = 0, Title = 1, Left = 2, Right = 3 };

// The index a selector act reaches from current over the indices whose entry is at least minEntry:
// the title wraps around, the arrows stop at the ends (current is kept when nothing lies that way).
// A current index outside the table (a damaged setting) still steps to an allowed one, and every
// walk is bounded by the table's length.
int StepLanguage(const std::vector<int>& levelsMax, int current, int act, int minEntry);

// The indices whose entry is at least minEntry, in order.
std::vector<int> AllowedLanguages(const std::vector<int>& levelsMax, int minEntry);

// The lines of a resource text: carriage returns deleted, split at line feeds.
std::vector<std::string> ResourceLines(std::string_view text);

} // namespace wordvane::languages
