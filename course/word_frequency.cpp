/*
 * Adds up WordNet's sense counts into one record per lemma. ParseWordFrequencies reads line by
 * line into a tally that also remembers the count of the strongest sense so far, then copies the
 * records out without that helper value. LoadWordFrequencies only adds reading the file.
 */
#include "word_frequency.h"

#include "source_text.h"

#include <charconv>
#include <sstream>

namespace wordvane::course {
namespace {

bool ParseInt(const std::string& text, int& value)
{
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fill the whole text, so "12x" and an empty string are refused.
    return error == std::errc() && end == text.data() + text.size();
}

} // namespace

std::unordered_map<std::string, WordFrequency> ParseWordFrequencies(const std::string& text)
{
    struct Tally {
        WordFrequency frequency;
        // Starts below zero so that even a sense with count 0 sets the class and topic.
        int bestSense = -1;
    };
    std::unordered_map<std::string, Tally> tallies;
    std::istringstream in(text);
    std::string senseKey, senseNumber, countText;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        int count = 0;
        if (!(fields >> senseKey >> senseNumber >> countText) || !ParseInt(countText, count) || count < 0)
            continue;
        // "lemma%ss_type:lex_filenum:lex_id:head_word:head_id"
        size_t percent = senseKey.find('%');
        if (percent == std::string::npos || percent == 0 || senseKey.size() < percent + 5)
            continue;
        int synsetType = senseKey[percent + 1] - '0';
        // In "food%1:13:00::" the percent sign is at 4 and this colon at 9, so the two characters
        // from 7 give topic 13.
        size_t colon = senseKey.find(':', percent + 3);
        int topic = 0;
        if (synsetType < 1 || synsetType > 5 || senseKey[percent + 2] != ':' || colon == std::string::npos
            || !ParseInt(senseKey.substr(percent + 3, colon - percent - 3), topic))
            continue;
        std::string lemma = senseKey.substr(0, percent);
        for (char& c : lemma) {
            if (c == '_')
                c = ' ';
        }
        // Indexed by synset type minus one; type 5, the satellite adjective, also counts as 'a'.
        static const char kClasses[] = {'n', 'v', 'a', 'r', 'a'};
        Tally& tally = tallies[lemma];
        tally.frequency.count += count;
        // On a tie the earlier line wins. Counts 5 and 9 add up to 14, with class and topic from
        // the 9.
        if (count > tally.bestSense) {
            tally.bestSense = count;
            tally.frequency.wordClass = kClasses[synsetType - 1];
            tally.frequency.topic = topic;
        }
    }
    std::unordered_map<std::string, WordFrequency> frequencies;
    frequencies.reserve(tallies.size());
    for (auto& [lemma, tally] : tallies)
        frequencies.emplace(lemma, tally.frequency);
    return frequencies;
}

std::optional<std::unordered_map<std::string, WordFrequency>> LoadWordFrequencies(
    const std::string& path, std::string& error)
{
    std::string text;
    if (!ReadWholeFile(path, text)) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    return ParseWordFrequencies(text);
}

} // namespace wordvane::course
