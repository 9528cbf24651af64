#pragma once
// Reader for the dictd dictionaries (a tab-separated index and a gzip'd text file) that give
// the demo course its phrases and translations.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace wordvane::course {

struct DictdEntry {
    std::string headword; // as the entry writes it, e.g. "Bucharest", "good morning"
    std::string pronunciation; // between the slashes; may be empty
    std::vector<std::string> senses; // one line per sense, without the "1. " numbering
    std::string body; // every line after the headword's, as written
};

class DictdDictionary {
public:
    // Reads "<stem>.index" and "<stem>.dict.dz" (or "<stem>.dict"). Returns nullopt and sets
    // error when either cannot be read.
    static std::optional<DictdDictionary> Load(const std::string& stem, std::string& error);
    // For tests: the same from the index text and the uncompressed dictionary text.
    static DictdDictionary Parse(const std::string& indexText, const std::string& dictText);

    // Entries by lower-case headword, as the index keys them; the database's own "00database…"
    // entries are left out.
    const std::map<std::string, std::vector<DictdEntry>>& entries() const { return entries_; }

    // The entries of a headword that are believable. Some dictionaries file a multi-word entry
    // under its first word alone ("go" for "go back"); the pronunciation then gives it away.
    std::vector<const DictdEntry*> Lookup(const std::string& lowerHeadword) const;

    // The translation alternatives of a headword, main one first, at most maxAlternatives;
    // pieces that cannot travel in a "phrase=translation" line or are notes are dropped.
    std::vector<std::string> Translations(const std::string& lowerHeadword, size_t maxAlternatives) const;

private:
    std::map<std::string, std::vector<DictdEntry>> entries_;
};

// The dictd index's number notation: base64 digits, most significant first. nullopt when a
// character is not a digit or the value overflows.
std::optional<size_t> DecodeDictdNumber(const std::string& text);

// Length of a pronunciation in sounds, not counting stress marks, blanks and length marks.
size_t PronunciationLength(const std::string& pronunciation);

} // namespace wordvane::course
