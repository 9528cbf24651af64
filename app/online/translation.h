#pragma once
// The dictionary service's answers and the translation cache they fill.

#include <string>
#include <string_view>
#include <vector>

namespace wordvane::translation {

struct Pair {
    std::string phrase;
    std::string translation;
    friend bool operator==(const Pair&, const Pair&) = default;
};

// The usable pairs of an answer, in answer order: lines of the form phrase=translation with a
// non-empty translation and no further "=".
std::vector<Pair> ParseAnswer(std::string_view answer);

// One line per phrase, each followed by CR LF: the translation of the first pair whose phrase
// equals the line ignoring case, or "#" when none does.
std::string CacheText(const std::vector<std::string>& phraseLines, const std::vector<Pair>& pairs);

// The global setting that caches the translations of a pack into a native language.
std::string CacheKey(int packId, int nativeLanguage);

// The "phrases" form value: over the levels, "," followed by the level's lines joined with ",".
std::string PhrasesField(const std::vector<std::vector<std::string>>& levelsLines);

} // namespace wordvane::translation
