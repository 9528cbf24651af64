#pragma once
// The info service's answer: lines "base|<version>|<pack id>,<pack id>,..." among lines of other kinds.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace wordvane::online {

// What an answer may hold, with room to spare over a real one (one line naming at most the few
// hundred packs of a course); anything larger is damaged. The request stops at this many bytes.
inline constexpr size_t kInfoMaxAnswerBytes = 256 * 1024;
inline constexpr size_t kInfoMaxLines = 1000;
inline constexpr size_t kInfoMaxLineBytes = 128 * 1024;
inline constexpr size_t kInfoMaxPackIds = 20000;
// The collection's version is a counter like the question counter and stops where it does: a
// version above this is damaged, and the next request, asking from it, would miss every change.
inline constexpr int32_t kInfoMaxVersion = 2000000000;

struct InfoVersionLine {
    int version = 0;
    // The pack ids to fetch again, in the order given; pieces that are not integers of 0 or more
    // are left out.
    std::vector<int> packIds;
};

// Every well-formed version line in order. Carriage returns are ignored, empty lines skipped; a
// line is a version line when it has exactly three parts, the first "base" and the second an
// integer of 0 or more. Nothing when the answer is damaged: more than kInfoMaxLines lines, a line
// longer than kInfoMaxLineBytes, more than kInfoMaxPackIds ids in all, or a version line whose
// version is above kInfoMaxVersion.
std::optional<std::vector<InfoVersionLine>> ParseInfoAnswer(std::string_view answer);

} // namespace wordvane::online
