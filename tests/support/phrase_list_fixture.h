#pragma once
// The hand-worked phrase list behind the stored record fixtures, and comparisons that see every stored field.

#include "platform/nrbf.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace wordvane::test {

platform::DotNetList<uint8_t> Stored(std::vector<uint8_t> slots, int32_t count, int32_t version);

// The list the fixtures under nrbf/ were worked out from by hand.
platform::NrbfPhraseList HandList();

#ifdef WORDVANE_FIXTURES_DIR
// The bytes of a file under the fixtures' nrbf/ folder (inline: the folder is known to test programs only).
inline std::vector<uint8_t> ReadNrbfFixture(const std::string& name)
{
    std::ifstream in(std::string(WORDVANE_FIXTURES_DIR) + "/nrbf/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
#endif

void ExpectSameBytes(const platform::DotNetList<uint8_t>& a, const platform::DotNetList<uint8_t>& b);
void ExpectSameList(const platform::NrbfPhraseList& a, const platform::NrbfPhraseList& b);

} // namespace wordvane::test
