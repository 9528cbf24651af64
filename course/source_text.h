#pragma once
// Small text helpers shared by the readers of the course's sources.

#include <string>
#include <vector>

namespace wordvane::course {

// text without blanks, tabs and line ends at either end.
std::string TrimBlanks(const std::string& text);

// The pieces of text between separators, empty ones included.
std::vector<std::string> SplitOn(const std::string& text, char separator);

// The whole file into out; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& out);

} // namespace wordvane::course
