#pragma once
// Opening links with the device: web pages, "mailto:" addresses, the store page.

#include <memory>
#include <string>
#include <vector>

namespace wordvane::platform {

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // True when the device accepted the link.
    virtual bool Open(const std::string& url) = 0;
};

// Hands links to the desktop through SDL (no shell is involved).
std::unique_ptr<UrlOpener> MakeSystemUrlOpener();

// Headless runs: remembers the links instead of opening them.
class RecordingUrlOpener final : public UrlOpener {
public:
    bool Open(const std::string& url) override
    {
        opened.push_back(url);
        return !url.empty() && !refuse;
    }
    std::vector<std::string> opened;
    // Plays a desktop with no browser: every link is refused.
    bool refuse = false;
};

} // namespace wordvane::platform
