#pragma once
// The info service's answer: lines "base|<version>|<pack id>,<pack id>,..." among lines of other kinds.

#include <string_view>
#include <vector>

namespace wordvane::online {

struct InfoVersionLine {
    int version = 0;
    // The pack ids to fetch again, in the order given; pieces that are not integers of 0 or more
    // are left out.
    std::vector<int> packIds;
};

// Every well-formed version line in order. Carriage returns are ignored, empty lines skipped; a
// line is a version line when it has exactly three parts, the first "base" and the second an integer.
std::vector<InfoVersionLine> ParseInfoAnswer(std::string_view answer);

} // namespace wordvane::online
