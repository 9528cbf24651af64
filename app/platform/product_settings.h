#pragma once
// The product's built-in identifiers. They are settings with defaults rather than literals scattered
// through the code, so the app, the service and the course builder agree on them and each program can
// still be pointed at other values (command-line options, tests).

#include <string>
#include <string_view>

namespace wordvane::platform {

// The fixed text that, followed by the application id, seeds every pack key. Packs scrambled with
// one value cannot be read with another, so the course builder and the app must use the same one.
inline constexpr std::string_view kDefaultPackKeyConstant = "WvMultiPackKey";
static_assert(kDefaultPackKeyConstant.size() == 14);

// What the device bridge reports as the app's identifier; part of every pack URL and pack key.
inline constexpr std::string_view kDefaultApplicationId = "com.FernquillGames.WordvaneMulti";

struct ProductSettings {
    std::string packKeyConstant {kDefaultPackKeyConstant};
    std::string applicationId {kDefaultApplicationId};
};

} // namespace wordvane::platform
