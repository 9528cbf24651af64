#pragma once
// The dictionary service's answers and the translation cache they fill.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wordvane::translation {

// What an answer may hold, with room to spare over real ones (a translation of a few words, some
// alternatives): the request stops at kMaxAnswerBytes, and a longer translation or phrase is
// damaged and not used, so its phrase caches "#" and falls back like an unknown one.
inline constexpr size_t kMaxAnswerBytes = 2 * 1024 * 1024;
inline constexpr size_t kMaxTranslationBytes = 1024;
inline constexpr size_t kMaxPhraseBytes = 1024;

struct Pair {
    std::string phrase;
    std::string translation;
    friend bool operator==(const Pair&, const Pair&) = default;
};

// The usable pairs of an answer, in answer order: lines of the form phrase=translation with a
// non-empty translation and no further "=", neither part longer than its bound above; at most
// maxPairs of them (a real answer has one per phrase asked), the rest is not read.
std::vector<Pair> ParseAnswer(std::string_view answer, size_t maxPairs = SIZE_MAX);

// How many pairs an answer to a request for this many phrases is read for, with room to spare.
inline size_t AnswerPairsFor(size_t phrasesAsked)
{
    return 2 * phrasesAsked + 16;
}

// One line per phrase, each followed by CR LF: the translation of the first pair whose phrase
// equals the line ignoring case, or "#" when none does (or the translation is longer than its bound).
std::string CacheText(const std::vector<std::string>& phraseLines, const std::vector<Pair>& pairs);

// The global setting that caches the translations of a pack into a native language.
std::string CacheKey(int packId, int nativeLanguage);

// The "phrases" form value: over the levels, "," followed by the level's lines joined with ",".
std::string PhrasesField(const std::vector<std::vector<std::string>>& levelsLines);

} // namespace wordvane::translation
