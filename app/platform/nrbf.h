#pragma once
// Reader and writer of the binary object stream the level records are stored in: a list of phrase
// records, each holding two lists of bytes, laid out byte for byte as the reference formatter does.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/dotnet_list.h"

namespace wordvane::platform {

struct NrbfPhraseRecord {
    int32_t questionIter = 0;
    int32_t answerIter = 0;
    DotNetList<uint8_t> learn;
    DotNetList<uint8_t> listen;
    uint8_t state = 0;
    int32_t btime = 0;
};

using NrbfPhraseList = DotNetList<NrbfPhraseRecord>;

// The library and type names written; the reader accepts any names with the same structure.
inline constexpr std::string_view kNrbfLibraryName = "Wordvane";
inline constexpr std::string_view kNrbfRecordTypeName = "main+phraseState2";

// The serialised message exactly as written (no trailing padding).
std::vector<uint8_t> NrbfWritePhraseList(const NrbfPhraseList& list);

// The stream's whole backing buffer: the message followed by zeros, grown the way an in-memory
// stream grows it (at least 256 bytes, doubling).
std::vector<uint8_t> NrbfWritePhraseListBuffer(const NrbfPhraseList& list);

// Reads one message from the start of bytes; anything after its end record is ignored.
// Returns nothing for input that is not exactly the expected object graph.
std::optional<NrbfPhraseList> NrbfReadPhraseList(const uint8_t* bytes, size_t size);

} // namespace wordvane::platform
