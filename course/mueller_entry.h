#pragma once
// Reads the main sense of an entry of the Mueller English-Russian dictionary: pronunciation in
// brackets, word-class labels ("_n.", "_a."), numbered senses with examples after the words.

#include <string>
#include <vector>

namespace wordvane::course {

struct MuellerSense {
    std::vector<std::string> words; // the first sense's first words, at most three, cleaned
    std::vector<std::string> labels; // the usage labels in front of them, e.g. "_уст.", "_груб."
    std::string seeAlso; // "= colour": the entry only points at another spelling
};

// The main sense of the entry body for a word class ('n', 'v', 'a', 'r'; any other value takes
// the first block).
MuellerSense MuellerMainSense(const std::string& body, char wordClass);

// Every word or short phrase the entry lists as a Russian sense of the headword, in any word
// class or homonym, as written; examples and their translations are left out.
std::vector<std::string> MuellerListedWords(const std::string& body);

// Whether a usage label marks a sense a learner should not meet first: archaic, poetic,
// coarse, slang, dialect or rare.
bool AvoidedUsageLabel(const std::string& label);

} // namespace wordvane::course
