#pragma once
// The everyday words that open the course, translated by hand: the dictionaries list their
// senses in no order a beginner needs ("bank" as the river bank, "fast" as firm).

#include <map>
#include <string>

namespace wordvane::course {

// By English word, the translation by native-language code ("ru", "es", "fr", "pt"):
// alternatives joined with "|", main one first.
const std::map<std::string, std::map<std::string, std::string>>& CoreTranslations();

} // namespace wordvane::course
