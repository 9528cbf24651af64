/*
 * Hands links to the desktop through SDL and reports a non-empty one it cannot pass on to stderr.
 * Open refuses an empty link first, then looks for xdg-open along PATH on Linux and FreeBSD, and
 * calls SDL_OpenURL last. True means that SDL took the link, not that a page appeared.
 */
#include "platform/url_opener.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <unistd.h>

namespace wordvane::platform {
namespace {

// SDL hands links to xdg-open in a detached process and so never learns that it is missing.
bool DesktopOpenerExists()
{
#if defined(__linux__) || defined(__FreeBSD__)
    const char* path = std::getenv("PATH");
    std::string_view folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (!folders.empty()) {
        const size_t end = folders.find(':');
        const std::string folder(folders.substr(0, end));
        if (!folder.empty() && access((folder + "/xdg-open").c_str(), X_OK) == 0) {
            return true;
        }
        // The last folder has no colon after it: npos + 1 would wrap to 0 and search the same
        // folder forever.
        folders = end == std::string_view::npos ? std::string_view() : folders.substr(end + 1);
    }
    return false;
#else
    return true;
#endif
}

class SdlUrlOpener final : public UrlOpener {
public:
    bool Open(const std::string& url) override
    {
        if (url.empty())
            return false;
        if (!DesktopOpenerExists()) {
            std::fprintf(
                stderr, "wordvane: cannot open %s: no xdg-open to hand it to a browser\n", url.c_str());
            return false;
        }
        if (SDL_OpenURL(url.c_str()) != 0) {
            std::fprintf(stderr, "wordvane: cannot open %s: %s\n", url.c_str(), SDL_GetError());
            return false;
        }
        return true;
    }
};

} // namespace

std::unique_ptr<UrlOpener> MakeSystemUrlOpener()
{
    return std::make_unique<SdlUrlOpener>();
}

} // namespace wordvane::platform
