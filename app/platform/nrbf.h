#pragma once
// Reader and writer of the binary object stream the level records are stored in: a list of phrase
// records, each holding two lists of bytes, laid out byte for byte as the reference formatter does.

#include "platform/dotnet_list.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The largest capacity of the record list and of each byte list that is read or written. A level
// holds at most a thousand records and a history at most a few dozen answers; every list within the
// bound written can be read back.
inline constexpr int32_t kNrbfMaxCapacity = 4096;

// Why a message was refused, and the offset of the byte where reading stopped.
struct NrbfError {
    std::string what;
    size_t offset = 0;
};

// The serialised message exactly as written (no trailing padding).
std::vector<uint8_t> NrbfWritePhraseList(const NrbfPhraseList& list);

// The stream's whole backing buffer: the message followed by zeros, grown the way an in-memory
// stream grows it (at least 256 bytes, doubling).
std::vector<uint8_t> NrbfWritePhraseListBuffer(const NrbfPhraseList& list);

// Reads one message from the start of bytes; anything after its end record is ignored.
// Returns nothing for input that is not exactly the expected object graph, saying why in error.
std::optional<NrbfPhraseList> NrbfReadPhraseList(
    const uint8_t* bytes, size_t size, NrbfError* error = nullptr);

} // namespace wordvane::platform
