#pragma once
// The packed payloads account sync moves: one archive entry, named as below.

#include "platform/http_client.h"

#include <string>
#include <string_view>
#include <vector>

namespace wordvane::online {

inline constexpr std::string_view kPackedPayloadEntry = "packed.dat";

// A request whose form (name, value, ...) carries the account's login or token is never redirected:
// the credentials go only where the app itself sends them.
inline platform::Redirects RedirectsFor(const std::vector<std::string>& vals)
{
    for (size_t i = 0; i < vals.size(); i += 2) {
        if (vals[i] == "login" || vals[i] == "token") {
            return platform::Redirects::None;
        }
    }
    return platform::Redirects::SameHost;
}

} // namespace wordvane::online
