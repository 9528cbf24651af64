// Checks the shipped resources: interface texts and language names in every language,
// the three interface sounds and the pictures.

#include <SDL.h>
#include <SDL_image.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The tests read the source tree, whose path the build must supply as a string in
// WORDVANE_SOURCE_DIR.
const std::string kResources = std::string(WORDVANE_SOURCE_DIR) + "/app/resources";

// Every language that may be native or learned with the default language table.
const int kLanguages[] = {0, 1, 2, 3, 6};
// Slots 0 to 6 include 4 and 5, which are not in kLanguages; their lines in the name files must
// hold kReserved.
constexpr int kLanguageSlots = 7;
constexpr int kRussian = 1;

// Lines that no screen shows keep the numbering aligned with this marker.
const std::string kReserved = "-";

// Every interface text number the app reads (entry 0 comes from the name files).
const int kUsedTexts[] = {1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 24, 25,
    26, 27, 28, 29, 30, 31, 40, 41, 42, 43, 44, 45, 48, 49, 51, 52, 54, 57, 60, 61, 62, 63, 64, 67, 69, 70,
    71, 75, 77, 81, 82, 83, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96, 98, 106, 114, 117, 118, 119, 120,
    121, 122, 123, 124, 127, 137, 155, 156, 157, 158, 159, 160, 161, 162, 163, 164, 165, 166, 167, 168, 170,
    171, 172, 174, 184, 185, 186, 187, 189, 190, 191, 192, 193, 194, 195, 196, 197};

// A file that cannot be opened gives an empty string and no error, so callers have to check for
// emptiness where later checks would pass on nothing. Binary mode keeps the bytes as stored, which
// the WAV parser and the carriage return handling rely on.
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Splits as the app does: carriage returns dropped, lines at line feeds.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\r') {
            continue;
        }
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    // The rest after the last line feed is added even when empty: "a" plus a line feed gives two
    // lines, the second empty, and empty text gives one empty line.
    lines.push_back(line);
    return lines;
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    // Starting with one piece makes n separators give n + 1 pieces. Empty ones are kept, so "a|"
    // gives "a" and an empty piece, which lets the plural test notice a form left blank.
    std::vector<std::string> pieces(1);
    for (char c : text) {
        if (c == separator) {
            pieces.emplace_back();
        } else {
            pieces.back() += c;
        }
    }
    return pieces;
}

// Checks the byte structure: each lead byte must be followed by as many continuation bytes as it
// announces. Empty text passes.
bool IsUtf8(const std::string& text)
{
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The number of continuation bytes that the lead byte calls for, or -1 for a byte that
        // cannot start a character. For 0xD0 the shift by 5 gives 6, so one byte follows; 0x80
        // matches no pattern and gives -1.
        const int extra = lead < 0x80 ? 0
            : (lead >> 5) == 0x6      ? 1
            : (lead >> 4) == 0xe      ? 2
            : (lead >> 3) == 0x1e     ? 3
                                      : -1;
        // The negative case is tested first because -1 cast to size_t would wrap. The second test
        // catches a character cut off by the end: a two-byte lead in the last position makes i + 1
        // equal to the size.
        if (extra < 0 || i + static_cast<size_t>(extra) >= text.size()) {
            return false;
        }
        for (int k = 1; k <= extra; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80) {
                return false;
            }
        }
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

// Interface text N as the app numbers them: the N-th non-empty line, 1-based.
std::map<int, std::string> InterfaceTexts(int language)
{
    std::map<int, std::string> texts;
    int number = 0;
    for (const std::string& line :
        Lines(ReadFile(kResources + "/Languages/" + std::to_string(language) + "/interface"))) {
        // Blank lines take no number, but a line holding just the reserved marker does, which
        // keeps the numbers after it in place.
        if (!line.empty()) {
            texts[++number] = line;
        }
    }
    return texts;
}

TEST(InterfaceTexts, EveryLanguageHasTheSameNumberOfTexts)
{
    const size_t expected = InterfaceTexts(0).size();
    // The lower bound is needed because missing files would all give 0 texts and so agree with
    // each other.
    EXPECT_GE(expected, 187u);
    for (int language : kLanguages) {
        EXPECT_EQ(InterfaceTexts(language).size(), expected) << "language " << language;
    }
}

TEST(InterfaceTexts, FilesAreUtf8WithoutStrayControlCharacters)
{
    for (int language : kLanguages) {
        const std::string text
            = ReadFile(kResources + "/Languages/" + std::to_string(language) + "/interface");
        // Empty text would pass both checks below, so a missing file has to stop the test here.
        ASSERT_FALSE(text.empty()) << "language " << language;
        EXPECT_TRUE(IsUtf8(text)) << "language " << language;
        for (char c : text) {
            // The cast matters where char is signed: the bytes of non-ASCII characters would be
            // negative there and count as below 0x20. Tabs are refused too.
            EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\r')
                << "language " << language;
        }
    }
}

TEST(InterfaceTexts, EveryUsedTextIsPresentAndWorded)
{
    for (int language : kLanguages) {
        const auto texts = InterfaceTexts(language);
        for (int number : kUsedTexts) {
            auto found = texts.find(number);
            // A fatal check, since the iterator is dereferenced next.
            ASSERT_NE(found, texts.end()) << "language " << language << " text " << number;
            EXPECT_NE(found->second, kReserved) << "language " << language << " text " << number;
            // Position 0 means the text starts with something other than a space. A text of spaces
            // alone gives npos and fails as well.
            EXPECT_EQ(found->second.find_first_not_of(' '), 0u)
                << "language " << language << " text " << number;
        }
    }
}

TEST(InterfaceTexts, PluralTextsHoldTheFormsOfTheirLanguage)
{
    for (int language : kLanguages) {
        const auto texts = InterfaceTexts(language);
        const size_t expected = language == kRussian ? 3 : 2;
        for (int number : {75, 168}) {
            // at() throws for a number the file lacks, which fails the test instead of adding an
            // empty entry as operator[] would.
            const auto forms = Split(texts.at(number), '|');
            EXPECT_EQ(forms.size(), expected) << "language " << language << " text " << number;
            for (const std::string& form : forms) {
                EXPECT_FALSE(form.empty()) << "language " << language << " text " << number;
            }
        }
    }
}

TEST(InterfaceTexts, PlaceholdersAndMarkersAreWhereTheCodeLooksForThem)
{
    for (int language : kLanguages) {
        const auto texts = InterfaceTexts(language);
        // The profile name is put in place of the marker.
        EXPECT_NE(texts.at(96).find('#'), std::string::npos) << "language " << language;
        // No other text may be cut by the plural or information splitting.
        for (const auto& [number, text] : texts) {
            // Texts 75 and 168 hold plural forms and 82 is the information page, so these three
            // may contain the separator.
            if (number != 75 && number != 168 && number != 82) {
                EXPECT_EQ(text.find('|'), std::string::npos) << "language " << language << " text " << number;
            }
        }
        // The information page alternates bold headings and plain paragraphs.
        const auto pieces = Split(texts.at(82), '|');
        ASSERT_GE(pieces.size(), 2u) << "language " << language;
        int headings = 0;
        for (size_t i = 0; i < pieces.size(); ++i) {
            const bool heading = pieces[i].rfind("[B]", 0) == 0;
            headings += heading ? 1 : 0;
            // A heading needs more than its three marker characters: "[B]" alone has size 3 and
            // fails, "[B]A" has 4 and passes. A paragraph needs at least one character.
            EXPECT_GT(pieces[i].size(), heading ? 3u : 0u) << "language " << language << " piece " << i;
        }
        EXPECT_GE(headings, 1) << "language " << language;
        EXPECT_EQ(pieces.front().rfind("[B]", 0), 0u) << "language " << language;
    }
}

TEST(LanguageNames, EveryNameFileNamesItsLanguageInEveryLanguage)
{
    for (int language : kLanguages) {
        const std::string text = ReadFile(kResources + "/Languages/" + std::to_string(language) + "/name");
        EXPECT_TRUE(IsUtf8(text));
        auto lines = Lines(text);
        if (!lines.empty() && lines.back().empty()) {
            lines.pop_back(); // the final line feed ends the last line
        }
        // Fatal because the loop indexes lines up to kLanguageSlots - 1.
        ASSERT_EQ(lines.size(), static_cast<size_t>(kLanguageSlots)) << "language " << language;
        for (int k = 0; k < kLanguageSlots; ++k) {
            const bool isLanguage
                = std::find(std::begin(kLanguages), std::end(kLanguages), k) != std::end(kLanguages);
            if (isLanguage) {
                EXPECT_FALSE(lines[k].empty()) << "language " << language << " in " << k;
                EXPECT_NE(lines[k], kReserved) << "language " << language << " in " << k;
            } else {
                EXPECT_EQ(lines[k], kReserved) << "language " << language << " in " << k;
            }
        }
    }
}

// --- Sounds ---

struct Wav {
    // The four format fields keep 0 until ParseWav meets a format chunk.
    int format = 0;
    int channels = 0;
    int sampleRate = 0;
    int bits = 0;
    std::vector<int16_t> samples;
};

// Reads count bytes, at most 4, as a little-endian number, starting from the highest byte. The
// bytes 0x44 0xAC give 0xAC first, then 0xAC44, which is 44100. The caller must make sure that the
// range lies inside the string.
uint32_t Le(const std::string& bytes, size_t at, int count)
{
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
    }
    return value;
}

// Walks the RIFF chunks after the 12 byte header and succeeds at the first data chunk that follows
// a format chunk; unknown chunks are skipped. Samples are decoded as 16 bit whatever the format
// chunk says, so the caller checks the format fields itself. They are appended, so wav should come
// in empty.
bool ParseWav(const std::string& bytes, Wav& wav)
{
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
        return false;
    }
    size_t at = 12;
    bool haveFormat = false;
    while (at + 8 <= bytes.size()) {
        const std::string id = bytes.substr(at, 4);
        const uint32_t size = Le(bytes, at + 4, 4);
        const size_t body = at + 8;
        // The size comes from the file, so a chunk that claims to reach past the end is refused
        // before its body is read.
        if (body + size > bytes.size()) {
            return false;
        }
        // The 16 byte minimum covers the last field read, two bytes at offset 14.
        if (id == "fmt " && size >= 16) {
            wav.format = static_cast<int>(Le(bytes, body, 2));
            wav.channels = static_cast<int>(Le(bytes, body + 2, 2));
            wav.sampleRate = static_cast<int>(Le(bytes, body + 4, 4));
            wav.bits = static_cast<int>(Le(bytes, body + 14, 2));
            haveFormat = true;
        } else if (id == "data" && haveFormat) {
            // Testing i + 1 leaves out a lone last byte: a size of 5 gives samples at 0 and 2.
            for (size_t i = 0; i + 1 < size; i += 2) {
                wav.samples.push_back(static_cast<int16_t>(Le(bytes, body + i, 2)));
            }
            return true;
        }
        // Chunks start at even offsets, and the padding byte is not counted in the size: a body of
        // 5 bytes moves on by 6.
        at = body + size + (size & 1);
    }
    return false;
}

// Sign changes per second over a window: a rough pitch that tells rising from falling.
double Crossings(const std::vector<int16_t>& samples, size_t from, size_t count, int rate)
{
    int changes = 0;
    // Zero counts as positive here. A 440 Hz tone changes sign 44 times in 2205 samples at 44100
    // Hz, which gives 44 * 44100 / 2205 = 880, twice its frequency. The count must not be 0, as it
    // is the divisor.
    for (size_t i = from + 1; i < from + count && i < samples.size(); ++i) {
        changes += (samples[i - 1] < 0) != (samples[i] < 0) ? 1 : 0;
    }
    return changes * static_cast<double>(rate) / static_cast<double>(count);
}

enum class Pitch { Rises, Falls };

TEST(Sounds, EachSoundIsAShortCleanMonoClipWithItsOwnContour)
{
    const struct {
        const char* name;
        Pitch pitch;
    } sounds[] = {{"questionok", Pitch::Rises}, {"questionfail", Pitch::Falls}, {"levelok", Pitch::Rises}};
    std::vector<std::vector<int16_t>> seen;
    for (const auto& sound : sounds) {
        const std::string path = kResources + "/Sounds/" + sound.name + ".wav";
        Wav wav;
        ASSERT_TRUE(ParseWav(ReadFile(path), wav)) << path;
        EXPECT_EQ(wav.format, 1) << path;
        EXPECT_EQ(wav.channels, 1) << path;
        EXPECT_EQ(wav.sampleRate, 44100) << path;
        EXPECT_EQ(wav.bits, 16) << path;
        const double seconds = static_cast<double>(wav.samples.size()) / 44100.0;
        EXPECT_GE(seconds, 0.1) << path;
        EXPECT_LE(seconds, 0.6) << path;
        // 4410 samples are two windows of 2205. With fewer, the start of the end window below
        // would wrap around as an unsigned number, and front() and back() need a sample to read.
        ASSERT_GT(wav.samples.size(), 4410u) << path;

        // Audible but not clipped, and silent at both ends so playback never clicks.
        int peak = 0;
        for (int16_t s : wav.samples) {
            // Widening to int first gives -32768 a positive counterpart, which 16 bits cannot
            // hold.
            peak = std::max(peak, std::abs(static_cast<int>(s)));
        }
        EXPECT_GT(peak, 8000) << path;
        EXPECT_LT(peak, 32000) << path;
        EXPECT_LT(std::abs(static_cast<int>(wav.samples.front())), 200) << path;
        EXPECT_LT(std::abs(static_cast<int>(wav.samples.back())), 200) << path;

        const size_t window = 2205; // 50 ms
        const double start = Crossings(wav.samples, 0, window, wav.sampleRate);
        // This window runs from 100 ms to 50 ms before the end, so the last 50 ms, where the sound
        // dies away, do not affect the pitch. A clip of 13230 samples is measured from 8820 to
        // 11025.
        const double end = Crossings(wav.samples, wav.samples.size() - 2 * window, window, wav.sampleRate);
        if (sound.pitch == Pitch::Rises) {
            // The margins keep a nearly level pitch from passing: a start of 880 needs an end
            // above 1056 to rise or below 748 to fall.
            EXPECT_GT(end, start * 1.2) << path;
        } else {
            EXPECT_LT(end, start * 0.85) << path;
        }
        // The clip joins seen after this loop, so it is compared with the earlier sounds and not
        // with itself.
        for (const auto& other : seen) {
            EXPECT_FALSE(other == wav.samples) << path << " repeats another sound";
        }
        seen.push_back(wav.samples);

        // The platform's own loader must read it as well.
        SDL_AudioSpec wavFormat;
        Uint8* buffer = nullptr;
        Uint32 length = 0;
        ASSERT_NE(SDL_LoadWAV(path.c_str(), &wavFormat, &buffer, &length), nullptr) << SDL_GetError();
        EXPECT_EQ(wavFormat.freq, 44100);
        EXPECT_EQ(wavFormat.channels, 1);
        // SDL reports the length in bytes, two for each 16 bit sample.
        EXPECT_EQ(length, wav.samples.size() * 2);
        // SDL allocated the buffer, so it has to be released through SDL. The checks above are not
        // fatal once loading has succeeded, so this line is reached even when they fail.
        SDL_FreeWAV(buffer);
    }
}

// --- Pictures ---

struct SurfaceFree {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

// Rasterises the SVG at the given size and returns null when opening, loading or conversion fails;
// the caller then reports the library's error text.
Surface Render(const std::string& path, int width, int height)
{
    SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
    if (file == nullptr) {
        return nullptr;
    }
    Surface loaded(IMG_LoadSizedSVG_RW(file, width, height));
    // The sized SVG loader leaves the stream open, so it is closed here, before the null check, on
    // success and failure alike.
    SDL_RWclose(file);
    if (!loaded) {
        return nullptr;
    }
    // RGBA32 puts the bytes in the order red, green, blue, alpha on any machine, which Measure
    // relies on. The loaded surface is freed on return.
    return Surface(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
}

struct Coverage {
    int visible = 0;
    int transparent = 0;
    int offWhite = 0; // visible pixels that are not white
};

// Expects a surface in RGBA32, as Render returns it. Each pixel counts as either visible or
// transparent, so the two add up to width times height.
Coverage Measure(SDL_Surface* surface)
{
    Coverage coverage;
    for (int y = 0; y < surface->h; ++y) {
        // Rows are found through the pitch because a row may take more bytes than 4 * w.
        const auto* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
        for (int x = 0; x < surface->w; ++x) {
            const Uint8* p = row + 4 * x;
            if (p[3] == 0) {
                ++coverage.transparent;
                continue;
            }
            ++coverage.visible;
            // Very faint pixels, with alpha 1 to 16, count as visible but are not judged by
            // colour. The others pass as white when all three channels are at least 0xe0, which
            // leaves room for rounding at soft edges.
            if (p[3] > 16 && (p[0] < 0xe0 || p[1] < 0xe0 || p[2] < 0xe0)) {
                ++coverage.offWhite;
            }
        }
    }
    return coverage;
}

enum class Colours { WhiteGlyph, OwnColours };

TEST(Pictures, EveryPictureRendersAtAnySizeWithTransparentSurroundings)
{
    const struct {
        const char* name;
        Colours colours;
        int aspect; // width in units of the height
    } pictures[] = {
        {"logoCompany", Colours::OwnColours, 2},
        {"iconMenu", Colours::WhiteGlyph, 1},
        {"iconBack", Colours::WhiteGlyph, 1},
        {"iconClose", Colours::WhiteGlyph, 1},
        {"iconLock", Colours::WhiteGlyph, 1},
        {"iconComplete", Colours::WhiteGlyph, 1},
        {"iconDown", Colours::WhiteGlyph, 1},
        {"iconLearn", Colours::WhiteGlyph, 1},
        {"iconListen", Colours::WhiteGlyph, 1},
        {"iconWriting", Colours::WhiteGlyph, 1},
        {"iconReading", Colours::WhiteGlyph, 1},
        {"iconGlyphkin", Colours::OwnColours, 1},
        {"iconTallymoor", Colours::OwnColours, 1},
        {"load", Colours::WhiteGlyph, 1},
        {"ringMask", Colours::WhiteGlyph, 1},
        {"disc", Colours::WhiteGlyph, 1},
        {"selectLeft", Colours::WhiteGlyph, 1},
        {"selectRight", Colours::WhiteGlyph, 1},
    };
    for (const auto& picture : pictures) {
        const std::string path = kResources + "/Pictures/" + picture.name + ".svg";
        const std::string source = ReadFile(path);
        // Searching an empty string finds nothing, so without this check a missing file would pass
        // the loop below.
        ASSERT_FALSE(source.empty()) << path;
        // The renderer understands plain shapes only; these would silently vanish.
        for (const char* unsupported :
            {"<text", "<style", "<filter", "<image", "<use", "class=", "Gradient"}) {
            EXPECT_EQ(source.find(unsupported), std::string::npos) << path << " uses " << unsupported;
        }
        // The width follows from the aspect: the logo is rendered at 48x24, 192x96 and 600x300, a
        // square icon at 24x24, 96x96 and 300x300.
        for (int height : {24, 96, 300}) {
            Surface surface = Render(path, height * picture.aspect, height);
            ASSERT_TRUE(surface) << path << ": " << IMG_GetError();
            EXPECT_EQ(surface->w, height * picture.aspect) << path;
            EXPECT_EQ(surface->h, height) << path;
            const Coverage coverage = Measure(surface.get());
            const int total = surface->w * surface->h;
            // Rules out a blank picture and a fully covered one. At 24x24 there are 576 pixels, so
            // at least 29 must be visible and at least 12 transparent.
            EXPECT_GT(coverage.visible, total / 20) << path << " at " << height;
            EXPECT_GT(coverage.transparent, total / 50) << path << " at " << height;
            if (picture.colours == Colours::WhiteGlyph) {
                // Tinted by the app, so any colour of their own would shift the tint.
                EXPECT_EQ(coverage.offWhite, 0) << path << " at " << height;
            }
        }
    }
}

} // namespace
