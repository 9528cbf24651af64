/*
 * Trims text by searching from both ends and reads files in binary mode, so line ends arrive
 * unchanged.
 */
#include "source_text.h"

#include <fstream>
#include <sstream>

namespace wordvane::course {

std::string TrimBlanks(const std::string& text)
{
    size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return {};
    // For " a b " begin is 1 and the last match 3, so three characters remain.
    return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

bool ReadWholeFile(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return true;
}

} // namespace wordvane::course
