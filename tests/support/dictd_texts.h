#pragma once
// Small dictd dictionaries written by hand: the index text and the dictionary text beside it.

#include <string>

namespace wordvane::test {

struct DictdTexts {
    std::string index;
    std::string dict;

    // Appends the entry to the dictionary text and an index line pointing at it under key.
    void Add(const std::string& key, const std::string& entry)
    {
        index += key + "\t" + Number(dict.size()) + "\t" + Number(entry.size()) + "\n";
        dict += entry;
    }

    // An offset or length in the index's base-64 digits, most significant first.
    static std::string Number(size_t value)
    {
        static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string text;
        do {
            text.insert(text.begin(), digits[value % 64]);
            value /= 64;
        } while (value != 0);
        return text;
    }
};

} // namespace wordvane::test
