// One-time hints: which ones the profile has seen is a bit mask stored at once, so a hint shows at
// most once even when the app stops while it is on screen.

#include "core/controller.h"
#include "storage/settings_keys.h"

#include <cstdint>

namespace wordvane {

bool main::Help(int id, int check)
{
    const int bit = ((id % 32) + 32) % 32;
    const uint32_t mask = uint32_t {1} << bit;
    const bool unseen = (static_cast<uint32_t>(gameHelp) & mask) == 0;
    if (!unseen || check == 1) {
        return unseen;
    }
    gameHelp = static_cast<int>(static_cast<uint32_t>(gameHelp) | mask);
    SavesSave(std::string(storage::kNameHelp), gameHelp, true);

    auto close = [this] { MessageOff(); };
    switch (id) {
    case 0:
        Message(InterfaceText(62), InterfaceText(54), close, "", nullptr);
        return true;
    case 1:
        Message(InterfaceText(137), InterfaceText(54), close, "", nullptr);
        return true;
    case 2:
        Message(
            InterfaceText(57), InterfaceText(8), [this] { MenuFromMessage(130); }, InterfaceText(54), close);
        return true;
    case 3:
        Message(InterfaceText(172), InterfaceText(54), close, "", nullptr);
        return true;
    default:
        return false;
    }
}

} // namespace wordvane
