/*
 * Passes a link to SDL and reports a failure on stderr with SDL's reason; an empty link is refused
 * silently before SDL is asked.
 */
#include "platform/url_opener.h"

#include <SDL.h>
#include <cstdio>

namespace wordvane::platform {
namespace {

class SdlUrlOpener final : public UrlOpener {
public:
    bool Open(const std::string& url) override
    {
        if (url.empty())
            return false;
        // Zero means the request was handed over, not that a page has loaded.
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
