#pragma once
// A stored list of phrase records as readable JSON and back, for inspecting a user's store.

#include <optional>
#include <string>
#include <string_view>

#include "platform/nrbf.h"

namespace wordvane::storage {

std::string RecordsToJson(const platform::NrbfPhraseList& list);

// Nothing, with a message in error, for text that is not the JSON RecordsToJson writes: unknown and
// repeated keys are refused by name, and so is any capacity the record reader would not take back.
// Capacities and counters may be left out: they then are those of a list built by adding the items one
// by one.
std::optional<platform::NrbfPhraseList> RecordsFromJson(std::string_view json, std::string& error);

} // namespace wordvane::storage
