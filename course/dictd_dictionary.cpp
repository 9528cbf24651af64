/*
 * Turns a dictd index and its text into entries kept by index key, and answers lookups and
 * translation requests from them. Loading reads both files whole and hands them to the parser,
 * which decodes each index line's offset and length, cuts that slice out of the text and splits it
 * into headword, pronunciation and senses. Translations are built on lookups, so they see just the
 * believable entries, those with the most senses first. Malformed index lines and unusable pieces
 * are skipped without an error; loading fails only when a file cannot be read.
 */
#include "dictd_dictionary.h"

#include "source_text.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <zlib.h>

namespace wordvane::course {
namespace {

// Drops a carriage return at the end of a line, so files with Windows line ends parse the same.
// Empty lines are kept, and a final line break adds no extra line.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Counts code points by skipping UTF-8 continuation bytes, those of the form 10xxxxxx: "é" is two
// bytes but counts as one.
size_t Utf8Length(const std::string& text)
{
    return static_cast<size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// The first line gives the headword and pronunciation, the rest the senses. An entry with no text
// comes back with an empty headword, which the parser uses as its sign to drop it.
DictdEntry ParseEntry(const std::string& text)
{
    DictdEntry entry;
    std::vector<std::string> lines = SplitLines(text);
    if (lines.empty())
        return entry;
    const std::string& head = lines[0];
    size_t slash = head.find(" /");
    // Without a pronunciation the headword ends at " <", or at the line's end when there is none,
    // since substr accepts npos as a length.
    if (slash == std::string::npos) {
        size_t angle = head.find(" <");
        entry.headword = TrimBlanks(head.substr(0, angle));
    } else {
        entry.headword = TrimBlanks(head.substr(0, slash));
        size_t close = head.find('/', slash + 2);
        // With no closing slash the pronunciation stays empty, which later counts as zero sounds
        // and so never rules the entry out.
        if (close != std::string::npos)
            entry.pronunciation = head.substr(slash + 2, close - slash - 2);
    }
    for (size_t i = 1; i < lines.size(); ++i) {
        entry.body += lines[i];
        entry.body += '\n';
        std::string line = TrimBlanks(lines[i]);
        // Senses are numbered "1. …", "2. …" when there are several.
        size_t digits = 0;
        while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9')
            ++digits;
        // Digits are cut only when ". " follows: "2. home" becomes "home", while "12 months" keeps
        // its number.
        if (digits > 0 && line.compare(digits, 2, ". ") == 0)
            line = TrimBlanks(line.substr(digits + 2));
        if (!line.empty())
            entry.senses.push_back(line);
    }
    return entry;
}

// Appends the unpacked data to out. gzread returns 0 at the end of the data and a negative number
// on an error, so the last count tells a complete read from a broken one.
bool ReadGzip(const std::string& path, std::string& out)
{
    std::unique_ptr<gzFile_s, decltype(&gzclose)> file(gzopen(path.c_str(), "rb"), &gzclose);
    if (!file)
        return false;
    char buffer[1 << 16];
    int count;
    while ((count = gzread(file.get(), buffer, sizeof buffer)) > 0)
        out.append(buffer, count);
    return count == 0;
}

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Decides whether one comma-separated piece of a sense can serve as a translation: at most 40
// characters and at most two spaces, which leaves room for three words.
bool UsableAlternative(const std::string& text)
{
    if (text.empty() || Utf8Length(text) > 40)
        return false;
    // Notes in brackets, markup and the characters that separate fields in the service's answers.
    if (text.find_first_of("()[]<>{}=|#\"\t;:/\\") != std::string::npos)
        return false;
    // Word pieces ("aqu-", "qu'") and definitions rather than translations.
    if (EndsWith(text, "-") || EndsWith(text, "'") || EndsWith(text, "\xE2\x80\x90"))
        return false;
    if (text.front() == '-' || text.rfind("\xE2\x80\x90", 0) == 0)
        return false;
    return std::count(text.begin(), text.end(), ' ') < 3;
}

} // namespace

// Each digit adds six bits: "BA" is 1 * 64 + 0 = 64. The limit of ten digits keeps the value
// within 60 bits, so it cannot overflow a 64-bit size_t.
std::optional<size_t> DecodeDictdNumber(const std::string& text)
{
    static const std::string kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    size_t value = 0;
    for (char c : text) {
        size_t digit = kDigits.find(c);
        if (digit == std::string::npos)
            return std::nullopt;
        value = value * 64 + digit;
    }
    return value;
}

size_t PronunciationLength(const std::string& pronunciation)
{
    size_t length = 0;
    for (size_t i = 0; i < pronunciation.size();) {
        unsigned char c = static_cast<unsigned char>(pronunciation[i]);
        // The lead byte tells how many bytes the character takes. A sequence cut off at the end of
        // the text is harmless here, as substr stops at the end and the loop then finishes.
        size_t width = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        std::string piece = pronunciation.substr(i, width);
        i += width;
        // ˈ ˌ ː and blanks carry no sound of their own.
        if (piece == " " || piece == "\xCB\x88" || piece == "\xCB\x8C" || piece == "\xCB\x90")
            continue;
        ++length;
    }
    return length;
}

// Entries are filed under the index's key, not under the headword in their text, and several lines
// with one key add up in index order.
DictdDictionary DictdDictionary::Parse(const std::string& indexText, const std::string& dictText)
{
    DictdDictionary dictionary;
    for (const std::string& line : SplitLines(indexText)) {
        size_t tab1 = line.find('\t');
        if (tab1 == std::string::npos)
            continue;
        size_t tab2 = line.find('\t', tab1 + 1);
        if (tab2 == std::string::npos)
            continue;
        std::string key = line.substr(0, tab1);
        if (key.rfind("00database", 0) == 0 || key.rfind("00-database", 0) == 0)
            continue;
        std::optional<size_t> offset = DecodeDictdNumber(line.substr(tab1 + 1, tab2 - tab1 - 1));
        // The length runs to the end of the line, so a line with a further tab is skipped: a tab
        // is not a digit.
        std::optional<size_t> length = DecodeDictdNumber(line.substr(tab2 + 1));
        // The offset is checked first so that the subtraction cannot wrap below zero; adding
        // offset and length instead could overflow and let a bad slice through.
        if (!offset || !length || *offset > dictText.size() || *length > dictText.size() - *offset)
            continue;
        DictdEntry entry = ParseEntry(dictText.substr(*offset, *length));
        if (entry.headword.empty())
            continue;
        dictionary.entries_[key].push_back(std::move(entry));
    }
    return dictionary;
}

std::optional<DictdDictionary> DictdDictionary::Load(const std::string& stem, std::string& error)
{
    std::string indexText, dictText;
    if (!ReadWholeFile(stem + ".index", indexText)) {
        error = "cannot read " + stem + ".index";
        return std::nullopt;
    }
    // The compressed file is tried first, and the plain one is read only when that fails.
    if (!ReadGzip(stem + ".dict.dz", dictText) && !ReadWholeFile(stem + ".dict", dictText)) {
        error = "cannot read " + stem + ".dict.dz";
        return std::nullopt;
    }
    return Parse(indexText, dictText);
}

// The pointers refer to entries owned by this dictionary and must not outlive it. An unknown
// headword gives an empty list; entries with equally many senses keep their index order.
std::vector<const DictdEntry*> DictdDictionary::Lookup(const std::string& lowerHeadword) const
{
    std::vector<const DictdEntry*> found;
    auto it = entries_.find(lowerHeadword);
    if (it == entries_.end())
        return found;
    // A pronunciation far longer than the spelling belongs to a longer headword that lost its
    // tail ("go /goubæk/" is "go back").
    size_t spelling = Utf8Length(lowerHeadword);
    for (const DictdEntry& entry : it->second) {
        // For "go" the limit is 2 + 2 = 4 sounds: "gou" has 3 and stays, "goubæk" has 6 and is
        // dropped. The allowance of two leaves room for words that have slightly more sounds than
        // letters.
        if (PronunciationLength(entry.pronunciation) <= spelling + 2)
            found.push_back(&entry);
    }
    // The main entry of a word is usually the one with the most senses; side entries (a
    // compound's meaning filed under the word) have one.
    std::stable_sort(found.begin(), found.end(),
        [](const DictdEntry* a, const DictdEntry* b) { return a->senses.size() > b->senses.size(); });
    return found;
}

// Walks the entries in lookup order, their senses in written order and the pieces between commas
// from left to right, so the first usable piece becomes the main translation.
std::vector<std::string> DictdDictionary::Translations(
    const std::string& lowerHeadword, size_t maxAlternatives) const
{
    std::vector<std::string> alternatives;
    for (const DictdEntry* entry : Lookup(lowerHeadword)) {
        for (const std::string& sense : entry->senses) {
            std::string piece;
            std::istringstream in(sense);
            while (std::getline(in, piece, ',')) {
                piece = TrimBlanks(piece);
                if (!UsableAlternative(piece))
                    continue;
                // Repeats are dropped before the limit is tested, so they take no place: "house,
                // home, house" gives two alternatives.
                if (std::find(alternatives.begin(), alternatives.end(), piece) != alternatives.end())
                    continue;
                if (alternatives.size() >= maxAlternatives)
                    return alternatives;
                alternatives.push_back(piece);
            }
        }
    }
    return alternatives;
}

} // namespace wordvane::course
