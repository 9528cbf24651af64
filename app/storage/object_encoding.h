#pragma once
// A level's phrase records as one stored text: the record stream's whole backing buffer in Base64.

#include "platform/nrbf.h"

#include <cstddef> // before the list header, which needs size_t
#include <optional>
#include <string>
#include <string_view>

namespace wordvane::storage {

std::string ObjectToString(const platform::NrbfPhraseList& item);

// Nothing for a text that is not Base64 or whose bytes are not a stored list of phrase records;
// callers treat that as a level without records.
std::optional<platform::NrbfPhraseList> StringToObject(std::string_view text);
// The same, saying in error what was wrong and at which offset of the text or of its bytes.
std::optional<platform::NrbfPhraseList> StringToObject(std::string_view text, std::string& error);

} // namespace wordvane::storage
