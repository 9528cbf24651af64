// The stored favourites text is read tolerantly: any text leaves well-formed lists.

#include "learning/favourites_text.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

// Feeds arbitrary bytes to FavouritesRead, with both outer lists sized to 186 beforehand, and
// aborts when the two inner lists of a level differ in length. Contents of the lists are not
// checked.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::vector<int>> levels(186);
    std::vector<std::vector<wordvane::platform::Vec2>> states(186);
    wordvane::learning::FavouritesRead(text, levels, states);
    for (size_t level = 0; level < levels.size(); ++level) {
        if (levels[level].size() != states[level].size()) {
            std::abort();
        }
    }
    return 0;
}
