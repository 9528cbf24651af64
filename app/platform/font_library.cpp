/*
 * Finds the DejaVu Sans faces on disk, opens them through SDL2_ttf when first asked for, and
 * measures and wraps text with them. Construction only settles the four paths and ok_; Get opens a
 * face at a size, keeps it in open_ and starts the engine on first use. LineHeight and Width go
 * through Get, and Wrap goes through Width, so a missing font shows up as zero sizes and unwrapped
 * text. Both caches are plain maps changed without a lock, so one instance must not be used from
 * two threads at once.
 */
#include "platform/font_library.h"

#include "platform/late_libraries.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <memory>
#include <optional>
#include <type_traits>

namespace wordvane::platform {

namespace {

// Indexed, like kStyleNames and paths_, by the integer value of FontStyle, so all three must keep
// the same order. Entry 0 is the regular face, which Locate insists on and uses to fill gaps.
const char* const kFileNames[4]
    = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf"};
const char* const kStyleNames[4] = {"Book", "Bold", "Oblique", "Bold Oblique"};
// Where the distribution's DejaVu package puts the faces: found there, they need no fontconfig.
const char* const kKnownFontDirectory = "/usr/share/fonts/truetype/dejavu";
// A rectangle sized to a measured width comes back from float arithmetic a hair narrower; that
// must not wrap the text it was sized for.
constexpr float kFitTolerance = 0.05f;

// Opens the file instead of only looking it up, so one that exists but may not be read counts as
// missing.
bool Readable(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        return false;
    }
    std::fclose(file);
    return true;
}

// Fontconfig, loaded only when the faces are not where they are known to be: reading its
// configuration and font lists costs a start-up more than the rest of finding the fonts.
struct Fontconfig {
    // Null also after a failed bind, which is what ok() tests; the pointers below may be called
    // only while it is set.
    void* library = nullptr;
    FcConfig* (*InitLoadConfigAndFonts)() = nullptr;
    void (*ConfigDestroy)(FcConfig*) = nullptr;
    FcPattern* (*PatternCreate)() = nullptr;
    void (*PatternDestroy)(FcPattern*) = nullptr;
    FcBool (*PatternAddString)(FcPattern*, const char*, const FcChar8*) = nullptr;
    FcBool (*ConfigSubstitute)(FcConfig*, FcPattern*, FcMatchKind) = nullptr;
    void (*DefaultSubstitute)(FcPattern*) = nullptr;
    FcPattern* (*FontMatch)(FcConfig*, FcPattern*, FcResult*) = nullptr;
    FcResult (*PatternGetString)(const FcPattern*, const char*, int, FcChar8**) = nullptr;

    Fontconfig()
    {
        library = dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            return;
        }
        bool found = true;
        // Takes the pointer type from the member it fills, so the casts cannot drift from the
        // declarations above. One missing symbol turns found false for good, and the library is
        // then given up as a whole.
        auto bind = [&](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
            found = found && function != nullptr;
        };
        bind(InitLoadConfigAndFonts, "FcInitLoadConfigAndFonts");
        bind(ConfigDestroy, "FcConfigDestroy");
        bind(PatternCreate, "FcPatternCreate");
        bind(PatternDestroy, "FcPatternDestroy");
        bind(PatternAddString, "FcPatternAddString");
        bind(ConfigSubstitute, "FcConfigSubstitute");
        bind(DefaultSubstitute, "FcDefaultSubstitute");
        bind(FontMatch, "FcFontMatch");
        bind(PatternGetString, "FcPatternGetString");
        if (!found) {
            dlclose(library);
            library = nullptr;
        }
    }
    // Kept loaded: fontconfig registers nothing that outlives its configuration, but unloading a
    // library some other part may have loaded too gains nothing.
    bool ok() const { return library != nullptr; }
};

// A private configuration, released afterwards, leaves no global fontconfig state behind.
std::string FontconfigPath(const Fontconfig& fc, FcConfig* config, const char* style)
{
    auto freePattern = [&fc](FcPattern* pattern) {
        if (pattern) {
            fc.PatternDestroy(pattern);
        }
    };
    std::unique_ptr<FcPattern, decltype(freePattern)> pattern(fc.PatternCreate(), freePattern);
    if (!pattern) {
        return {};
    }
    fc.PatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>("DejaVu Sans"));
    fc.PatternAddString(pattern.get(), FC_STYLE, reinterpret_cast<const FcChar8*>(style));
    fc.PatternAddString(pattern.get(), FC_FONTFORMAT, reinterpret_cast<const FcChar8*>("TrueType"));
    // FcFontMatch expects a pattern that has been through both substitutions, the configuration's
    // rules first and the defaults after them.
    fc.ConfigSubstitute(config, pattern.get(), FcMatchPattern);
    fc.DefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    // Fontconfig answers with the nearest font it has, even when the wanted family is not
    // installed, which is why the match is checked below.
    std::unique_ptr<FcPattern, decltype(freePattern)> match(fc.FontMatch(config, pattern.get(), &result), freePattern);
    if (!match) {
        return {};
    }
    FcChar8* file = nullptr;
    FcChar8* family = nullptr;
    if (fc.PatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch) {
        return {};
    }
    // Another family would change every measured size; only DejaVu Sans is accepted.
    if (fc.PatternGetString(match.get(), FC_FAMILY, 0, &family) != FcResultMatch
        || std::string(reinterpret_cast<const char*>(family)).rfind("DejaVu Sans", 0) != 0) {
        return {};
    }
    // The text belongs to match, so it is copied into the result before match is released on
    // return.
    return reinterpret_cast<const char*>(file);
}

} // namespace

FontLibrary::FontLibrary()
    : FontLibrary(std::string())
{
}

// An explicit directory wins over the environment variable. When both are empty, Locate gets an
// empty string and searches by itself.
FontLibrary::FontLibrary(std::string fontDirectory)
{
    if (fontDirectory.empty()) {
        if (const char* env = std::getenv("WORDVANE_FONT_DIR")) {
            fontDirectory = env;
        }
    }
    Locate(fontDirectory);
}

FontLibrary::~FontLibrary()
{
    // Fonts enter open_ only after ttf_ is set, so ttf_ is valid whenever this loop has something
    // to close.
    for (auto& [key, font] : open_) {
        ttf_->CloseFont(font);
    }
}

// Fills paths_ from a single source: the given directory, the known folder or fontconfig. A given
// directory is final: without the regular face there, the search fails and does not go on
// elsewhere.
void FontLibrary::Locate(const std::string& directory)
{
    // Only the regular face is probed, so a known folder that lacks the bold file is still chosen,
    // and bold then falls back to regular. With directory "/f", style 1 becomes
    // "/f/DejaVuSans-Bold.ttf".
    const std::string known = directory.empty() && Readable(std::string(kKnownFontDirectory) + "/" + kFileNames[0])
        ? kKnownFontDirectory
        : directory;
    std::optional<Fontconfig> fc;
    FcConfig* config = nullptr;
    if (known.empty()) {
        fc.emplace();
        config = fc->ok() ? fc->InitLoadConfigAndFonts() : nullptr;
    }
    for (int style = 0; style < 4; ++style) {
        std::string path;
        if (!known.empty()) {
            path = known + "/" + kFileNames[style];
        } else if (config) {
            path = FontconfigPath(*fc, config, kStyleNames[style]);
        }
        if (!path.empty() && Readable(path)) {
            paths_[style] = path;
        }
    }
    if (config) {
        fc->ConfigDestroy(config);
    }
    if (paths_[0].empty()) {
        error_ = "DejaVu Sans not found"
            + (directory.empty() ? std::string(" through fontconfig") : " in " + directory);
        return;
    }
    // A missing style falls back to the regular face, made bold or slanted by the engine.
    for (auto& path : paths_) {
        if (path.empty()) {
            path = paths_[0];
        }
    }
    ok_ = true;
}

// The font stays owned by open_ and is closed by the destructor, so callers must not close it. An
// engine that fails to load or start clears ok_, and later calls return null at once; a face that
// fails to open leaves ok_ alone and is tried again next time.
TTF_Font* FontLibrary::Get(FontStyle style, int pixelSize)
{
    if (!ok_ || pixelSize <= 0) {
        return nullptr;
    }
    // Clamped before the key is built, so sizes 1200 and 1000 share one open font.
    pixelSize = std::min(pixelSize, 1000);
    auto key = std::make_pair(static_cast<int>(style), pixelSize);
    if (auto it = open_.find(key); it != open_.end()) {
        return it->second;
    }
    // The engine starts with the first font, not with the library: the first frame shows no text.
    if (!ttf_) {
        const TtfApi* ttf = LoadedTtf();
        if (!ttf) {
            ok_ = false;
            error_ = "font engine: SDL2_ttf could not be loaded";
            return nullptr;
        }
        if (!ttf->WasInit() && ttf->Init() != 0) {
            ok_ = false;
            error_ = std::string("font engine: ") + SDL_GetError();
            return nullptr;
        }
        ttf_ = ttf;
    }
    const std::string& path = paths_[static_cast<int>(style)];
    TTF_Font* font = ttf_->OpenFont(path.c_str(), pixelSize);
    if (!font) {
        return nullptr;
    }
    int synthetic = TTF_STYLE_NORMAL;
    // An equal path means the regular file, either by request or because Locate filled a gap. A
    // missing bold italic gets both bits; a real bold file gets none, or it would be thickened
    // twice.
    if (path == paths_[0]) {
        if (style == FontStyle::Bold || style == FontStyle::BoldItalic) {
            synthetic |= TTF_STYLE_BOLD;
        }
        if (style == FontStyle::Italic || style == FontStyle::BoldItalic) {
            synthetic |= TTF_STYLE_ITALIC;
        }
    }
    ttf_->SetFontStyle(font, synthetic);
    ttf_->SetFontHinting(font, TTF_HINTING_LIGHT);
    open_[key] = font;
    return font;
}

float FontLibrary::LineHeight(FontStyle style, int pixelSize)
{
    TTF_Font* font = Get(style, pixelSize);
    return font ? static_cast<float>(ttf_->FontLineSkip(font)) : 0.0f;
}

// Empty text returns before Get, so it does not start the engine. A missing font gives 0 without
// caching it, while a failed measurement is cached as 0.
float FontLibrary::Width(std::string_view text, FontStyle style, int pixelSize)
{
    if (text.empty()) {
        return 0;
    }
    TTF_Font* font = Get(style, pixelSize);
    if (!font) {
        return 0;
    }
    auto key = std::make_tuple(static_cast<int>(style), pixelSize, std::string(text));
    if (auto it = widthCache_.find(key); it != widthCache_.end()) {
        return it->second;
    }
    // Dropped whole, not by age. The test comes before the insertion, so the cache holds at most
    // 50001 entries.
    if (widthCache_.size() > 50000) {
        widthCache_.clear();
    }
    int width = 0;
    int height = 0;
    // SizeUTF8 needs a terminated string, which a string_view does not promise; the copy inside
    // the key provides one.
    if (ttf_->SizeUTF8(font, std::get<2>(key).c_str(), &width, &height) != 0) {
        width = 0;
    }
    widthCache_[key] = static_cast<float>(width);
    return static_cast<float>(width);
}

// Splits at newlines, then breaks the paragraphs that are too wide. Whatever follows the last
// newline counts as a paragraph even when empty, so empty text gives one empty line, and text
// ending in a newline gives an empty last line.
std::vector<std::string> FontLibrary::Wrap(
    std::string_view text, FontStyle style, int pixelSize, float maxWidth)
{
    std::vector<std::string> lines;
    // A rectangle of 119.97 for text measured at 120 becomes 120.02 and still fits. Zero is left
    // alone, since adding the tolerance would turn "no wrapping" into a real limit.
    if (maxWidth > 0) {
        maxWidth += kFitTolerance;
    }
    size_t start = 0;
    while (true) {
        size_t end = text.find('\n', start);
        std::string_view paragraph
            = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!paragraph.empty() && paragraph.back() == '\r') {
            paragraph.remove_suffix(1);
        }
        // A paragraph that fits is kept as it is, runs of spaces included; one that gets wrapped
        // loses its leading, trailing and doubled spaces.
        if (maxWidth <= 0 || Width(paragraph, style, pixelSize) <= maxWidth) {
            lines.emplace_back(paragraph);
        } else {
            // Pass 1: split into words at spaces. Pass 2: fill lines greedily; a word wider than a
            // line is cut between characters, at least one character per line, so this always ends.
            std::vector<std::string_view> words;
            size_t at = 0;
            while (at < paragraph.size()) {
                size_t space = paragraph.find(' ', at);
                size_t wordEnd = space == std::string_view::npos ? paragraph.size() : space;
                if (wordEnd > at) {
                    words.push_back(paragraph.substr(at, wordEnd - at));
                }
                at = wordEnd + 1;
            }
            std::string line;
            for (std::string_view word : words) {
                // The joined line is measured as a whole, so the space between the words counts
                // too.
                std::string candidate = line.empty() ? std::string(word) : line + " " + std::string(word);
                if (Width(candidate, style, pixelSize) <= maxWidth) {
                    line = std::move(candidate);
                    continue;
                }
                if (!line.empty()) {
                    lines.push_back(line);
                    line.clear();
                }
                if (Width(word, style, pixelSize) <= maxWidth) {
                    line = std::string(word);
                    continue;
                }
                // Cutting works on decoded characters, so a multi-byte UTF-8 sequence is not
                // split. At 10 pixels per character and a maxWidth of 45, "abcdefghij" gives the
                // lines "abcd" and "efgh", and "ij" stays in line, where a following "k" still
                // fits as "ij k".
                std::u32string rest = DecodeUtf8(word);
                while (!rest.empty()) {
                    size_t take = 1;
                    while (take < rest.size()
                        && Width(EncodeUtf8(std::u32string_view(rest).substr(0, take + 1)), style, pixelSize)
                            <= maxWidth) {
                        ++take;
                    }
                    std::string piece = EncodeUtf8(std::u32string_view(rest).substr(0, take));
                    rest.erase(0, take);
                    if (rest.empty()) {
                        line = piece;
                    } else {
                        lines.push_back(piece);
                    }
                }
            }
            // A paragraph made only of spaces yields no words but must still take up one line.
            if (!line.empty() || words.empty()) {
                lines.push_back(line);
            }
        }
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    return lines;
}

} // namespace wordvane::platform
