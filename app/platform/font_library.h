#pragma once
// Fonts and text measurement: the DejaVu Sans family through SDL2_ttf.

#include "platform/scene.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

typedef struct _TTF_Font TTF_Font;

namespace wordvane::platform {

struct TtfApi;

class FontLibrary {
public:
    // Fonts come from WORDVANE_FONT_DIR when set, else from the distribution's DejaVu folder when
    // it holds them, else from fontconfig (loaded only then).
    FontLibrary();
    explicit FontLibrary(std::string fontDirectory);
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // False when no font file could be opened; measuring then reports zero sizes.
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }

    // The font at this pixel size, opened once and kept; null when unavailable.
    TTF_Font* Get(FontStyle style, int pixelSize);

    float LineHeight(FontStyle style, int pixelSize);
    float Width(std::string_view text, FontStyle style, int pixelSize);
    // Breaks at spaces to fit maxWidth (0 or less: no wrapping); a word wider than the line is
    // broken between characters so that every line holds at least one character.
    std::vector<std::string> Wrap(std::string_view text, FontStyle style, int pixelSize, float maxWidth);

    const std::string& path(FontStyle style) const { return paths_[static_cast<int>(style)]; }

private:
    void Locate(const std::string& directory);
    bool ok_ = false;
    std::string error_;
    // Set with the first font opened.
    const TtfApi* ttf_ = nullptr;
    std::string paths_[4];
    std::map<std::pair<int, int>, TTF_Font*> open_;
    std::map<std::tuple<int, int, std::string>, float> widthCache_;
};

} // namespace wordvane::platform
