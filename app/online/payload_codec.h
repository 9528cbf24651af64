#pragma once
// The packed payloads account sync moves: one archive entry, named as below.

#include <string_view>

namespace wordvane::online {

inline constexpr std::string_view kPackedPayloadEntry = "packed.dat";

} // namespace wordvane::online
