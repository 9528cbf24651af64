#pragma once
// The app's packaged text resources ("Languages/0/interface", "Sounds/levelok.wav"), read by a
// path relative to the resources root.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wordvane::platform {

class Resources {
public:
    // The root is $WORDVANE_RESOURCES when set, else "resources" beside the executable, else (installed)
    // "../share/wordvane/resources" from it, when that folder exists; else configuredRoot (a setting).
    // Empty when none of them is available.
    static std::string FindRoot(std::string_view configuredRoot = {});
    static Resources Find(std::string_view configuredRoot = {})
    {
        return Resources(FindRoot(configuredRoot));
    }

    explicit Resources(std::string root);

    const std::string& Root() const { return root_; }
    bool Exists(std::string_view relativePath) const;
    // None when the path is absent, not relative, or climbs out of the root with "..".
    std::optional<std::string> ReadText(std::string_view relativePath) const;
    std::optional<std::vector<uint8_t>> ReadBytes(std::string_view relativePath) const;

    // The full path of a resource, or none for a path that would leave the root.
    std::optional<std::string> PathOf(std::string_view relativePath) const;

private:
    std::string root_;
};

} // namespace wordvane::platform
