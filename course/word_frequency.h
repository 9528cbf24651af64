#pragma once
// How often each English word is used, from the sense-tagged counts of WordNet's "cntlist.rev".

#include <optional>
#include <string>
#include <unordered_map>

namespace wordvane::course {

struct WordFrequency {
    int count = 0; // tagged uses over all senses
    // The word class of the most used sense: 'n' noun, 'v' verb, 'a' adjective, 'r' adverb.
    char wordClass = 'n';
    int topic = 0; // the lexicographer file of the most used sense ("noun.food", "verb.motion", ...)
};

// By lemma, lower case, blanks for underscores. nullopt and error set when the file cannot be read.
std::optional<std::unordered_map<std::string, WordFrequency>> LoadWordFrequencies(
    const std::string& path, std::string& error);
// The same from the file's text; lines that do not parse are skipped.
std::unordered_map<std::string, WordFrequency> ParseWordFrequencies(const std::string& text);

} // namespace wordvane::course
