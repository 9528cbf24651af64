/*
 * Parses the raw text of a dictionary entry into short Russian words, keeping no state between
 * calls. Both readers first flatten the body to one line, cut it into pieces at commas and
 * semicolons outside parentheses, and pass these through CleanPiece, which returns an empty string
 * for anything but a plain word or phrase. MuellerMainSense narrows the line from homonym to
 * word-class block to first numbered sense before it collects words. MuellerListedWords walks the
 * whole line and uses the numbers only as boundaries. In both, a piece with Latin letters or
 * digits outside parentheses counts as an example.
 */
#include "mueller_entry.h"

#include "source_text.h"

#include <algorithm>
#include <cstring>

namespace wordvane::course {
namespace {

// One line of text, brackets (pronunciations) and braces (cross references) removed.
std::string Flatten(const std::string& body)
{
    std::string flat;
    int square = 0, curly = 0;
    for (char c : body) {
        if (c == '[') {
            ++square;
        } else if (c == ']') {
            // A stray closing bracket must not take the depth below zero, or all text after it
            // would be dropped. An opening bracket that is never closed does drop the rest.
            square = std::max(0, square - 1);
        } else if (c == '{') {
            ++curly;
        } else if (c == '}') {
            curly = std::max(0, curly - 1);
        } else if (square == 0 && curly == 0) {
            char out = c == '\n' || c == '\t' ? ' ' : c;
            // Keeps runs of blanks down to one, also across removed text: "a [b] c" becomes "a c".
            // The searches for markers such as " 1) " and ". _" rely on single spaces.
            if (out == ' ' && (flat.empty() || flat.back() == ' '))
                continue;
            flat += out;
        }
    }
    return TrimBlanks(flat);
}

// Plain comparison takes every char value, including the UTF-8 bytes of Cyrillic, which
// std::isdigit does not accept when char is signed.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Positions where "N. _label" starts a word-class block.
std::vector<size_t> BlockStarts(const std::string& text)
{
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size(); ++i) {
        // A number counts only at the start of a word, so the second digit of "12. _n." does not
        // open another block.
        if (!IsDigit(text[i]) || (i > 0 && text[i - 1] != ' '))
            continue;
        size_t j = i;
        while (j < text.size() && IsDigit(text[j]))
            ++j;
        // j is at most text.size(), where compare sees an empty string and simply fails to match.
        if (text.compare(j, 3, ". _") == 0 || text.compare(j, 3, ". (") == 0)
            starts.push_back(i);
    }
    return starts;
}

// The label tokens ("_n.", "_уст.") at the front of text, and the rest.
std::vector<std::string> LeadingLabels(std::string& text)
{
    // Consumes text through the reference: callers that still need the labels in place must pass a
    // copy. An unclosed parenthesis consumes everything left.
    std::vector<std::string> labels;
    for (;;) {
        text = TrimBlanks(text);
        if (text.empty())
            break;
        if (text[0] == '_') {
            size_t end = text.find(' ');
            // A label runs up to the next space, so punctuation attached to it stays in the token
            // and counts in later exact comparisons.
            labels.push_back(text.substr(0, end));
            text = end == std::string::npos ? std::string() : text.substr(end);
        } else if (text[0] == '(') {
            // A note about the form ("(went - gone)", "(тж. the H.)") before the words.
            size_t close = text.find(')');
            text = close == std::string::npos ? std::string() : text.substr(close + 1);
        } else if (text[0] == ',') {
            text = text.substr(1);
        } else {
            break;
        }
    }
    return labels;
}

// The class letters callers pass, each with the label that marks it in an entry. ClassBlock
// compares both columns.
const char* const kClassLabels[][2] = {
    {"n", "_n."},
    {"v", "_v."},
    {"a", "_a."},
    {"r", "_adv."},
};

bool HasLatinLetterOrDigit(const std::string& text)
{
    // Works on bytes: every byte of a Cyrillic letter in UTF-8 is above the ASCII range, so
    // Russian text never matches.
    return std::any_of(text.begin(), text.end(),
        [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c); });
}

std::string RemoveParentheses(const std::string& text)
{
    std::string out;
    int depth = 0;
    for (char c : text) {
        if (c == '(')
            ++depth;
        else if (c == ')')
            depth = std::max(0, depth - 1);
        else if (depth == 0)
            out += c;
    }
    return out;
}

// "ждать кого-л." -> "ждать": the placeholders of the object are not part of the word.
std::string CleanPiece(std::string piece)
{
    // Parentheses go first, so that notes inside them cannot cause the rejections below.
    piece = RemoveParentheses(piece);
    std::string kept;
    size_t start = 0;
    while (start <= piece.size()) {
        size_t end = piece.find(' ', start);
        if (end == std::string::npos)
            end = piece.size();
        std::string word = piece.substr(start, end - start);
        // The suffix is four bytes long, since the Cyrillic letter takes two. The word must be
        // longer than that, so a bare suffix is kept here and rejected later for its period.
        bool placeholder = word.size() > 4 && word.compare(word.size() - 4, 4, "-\xD0\xBB.") == 0;
        if (!word.empty() && !placeholder) {
            if (!kept.empty())
                kept += ' ';
            kept += word;
        }
        start = end + 1;
    }
    kept = TrimBlanks(kept);
    // "тот, кто …" starts a description, not a word.
    if (kept == "\xD1\x82\xD0\xBE\xD1\x82" || kept == "\xD1\x82\xD0\xBE" || kept == "\xD0\xBA\xD1\x82\xD0\xBE"
        || kept == "\xD1\x87\xD1\x82\xD0\xBE" || kept.rfind("\xD0\xBA\xD1\x82\xD0\xBE ", 0) == 0
        || kept.rfind("\xD1\x87\xD1\x82\xD0\xBE ", 0) == 0)
        return {};
    // Rejects the whole piece instead of repairing it. Two spaces, so three words, are the most a
    // phrase may have; a leftover label or abbreviation fails on its underscore or period.
    if (kept.empty() || kept.find_first_of("._~\"'=!?:/\\<>[]{}|#;") != std::string::npos
        || HasLatinLetterOrDigit(kept) || std::count(kept.begin(), kept.end(), ' ') > 2)
        return {};
    return kept;
}

// The word-class block of one homonym: the one labelled with wordClass, else the first;
// matches tells which.
std::string ClassBlock(const std::string& text, char wordClass, bool& matches)
{
    auto isClass = [wordClass](const std::string& label) {
        return std::any_of(std::begin(kClassLabels), std::end(kClassLabels),
            [&](const auto& pair) { return pair[0][0] == wordClass && label == pair[1]; });
    };
    std::vector<size_t> starts = BlockStarts(text);
    matches = false;
    if (starts.empty()) {
        // One block: its labels come first ("_n. 1) ...").
        std::string rest = text;
        // LeadingLabels works on the copy, because the returned block must still carry its labels
        // for MuellerMainSense to collect.
        for (const std::string& label : LeadingLabels(rest))
            matches = matches || isClass(label);
        return text;
    }
    // Stays at the first block when no label matches, and matches stays false so that the caller
    // can prefer another homonym.
    size_t chosen = 0;
    for (size_t b = 0; b < starts.size() && !matches; ++b) {
        size_t end = b + 1 < starts.size() ? starts[b + 1] : text.size();
        std::string candidate = text.substr(starts[b], end - starts[b]);
        size_t labelStart = candidate.find(". ") + 2;
        // Only the first token after the number is compared: in "1. _n. 1) ..." labelStart is 3
        // and the token is "_n.". A block that opens with a parenthesis therefore never matches.
        if (isClass(candidate.substr(labelStart, candidate.find(' ', labelStart) - labelStart))) {
            chosen = b;
            matches = true;
        }
    }
    size_t end = chosen + 1 < starts.size() ? starts[chosen + 1] : text.size();
    std::string block = text.substr(starts[chosen], end - starts[chosen]);
    // Drops the "N. " so that the labels stand at the front, where LeadingLabels looks.
    // BlockStarts guarantees that ". " is found.
    return block.substr(block.find(". ") + 2);
}

} // namespace

bool AvoidedUsageLabel(const std::string& label)
{
    static const char* const kAvoided[] = {
        "_уст.", "_поэт.", "_груб.", "_вульг.", "_бран.", "_сл.", "_арх.", "_диал.", "_шотл.", "_редк.",
        "_жарг.", "_презр.", "_библ.", "_ирл.", "_австрал.", "_инд.", "_непр.", "_школ.", "_книж.", "_стих.",
    };
    // The match is exact, with the leading underscore and the final period.
    return std::any_of(std::begin(kAvoided), std::end(kAvoided), [&](const char* avoided) {
        return label == avoided;
    });
}

std::vector<std::string> MuellerListedWords(const std::string& body)
{
    std::vector<std::string> words;
    const std::string text = Flatten(body);
    std::string piece;
    // An example ("battle station боевой пост") starts with English: the rest of its sense is
    // examples too.
    bool inExample = false;
    // Closes the current piece. Leading labels are discarded here, and words keep the order of
    // their first appearance, without duplicates.
    auto take = [&]() {
        std::string rest = piece;
        piece.clear();
        LeadingLabels(rest);
        if (HasLatinLetterOrDigit(RemoveParentheses(rest))) {
            inExample = true;
            return;
        }
        std::string clean = CleanPiece(rest);
        if (!inExample && !clean.empty() && std::find(words.begin(), words.end(), clean) == words.end())
            words.push_back(clean);
    };
    int depth = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '(')
            ++depth;
        else if (c == ')' && depth > 0)
            --depth;
        // A sense number ("2)", "3.", "_II") ends the piece before it and any example.
        const bool atStart = i == 0 || text[i - 1] == ' ';
        if (depth == 0 && atStart && IsDigit(c)) {
            size_t j = i;
            while (j < text.size() && IsDigit(text[j]))
                ++j;
            if (j < text.size() && (text[j] == ')' || text[j] == '.')
                && (j + 1 == text.size() || text[j + 1] == ' ')) {
                // The piece before the number belongs to the previous sense, so it is taken before
                // the flag is cleared; the other order would let in the tail of an example.
                take();
                inExample = false;
                // Leaves i on the ")" or "."; the loop's increment then steps past it, so no part
                // of the number enters the next piece.
                i = j;
                continue;
            }
        }
        if (depth == 0 && atStart && c == '_' && text.compare(i, 2, "_I") == 0) {
            size_t j = i + 1;
            while (j < text.size() && (text[j] == 'I' || text[j] == 'V'))
                ++j;
            // The numeral must fill the whole token; otherwise the characters stay in the piece.
            if (j == text.size() || text[j] == ' ') {
                take();
                inExample = false;
                i = j;
                continue;
            }
        }
        if (depth == 0 && (c == ',' || c == ';')) {
            take();
            continue;
        }
        piece += c;
    }
    // The last piece has no separator after it.
    take();
    return words;
}

MuellerSense MuellerMainSense(const std::string& body, char wordClass)
{
    MuellerSense sense;
    std::string text = Flatten(body);
    // Homonyms are numbered "_I", "_II" ("leave": _I permission, _II to go away): the first
    // that has the word class, else the first.
    std::vector<std::string> homonyms;
    for (size_t at = 0;;) {
        size_t next = std::string::npos;
        // Each numeral is searched for separately and the earliest hit wins, so the split follows
        // the text, not the order of this list.
        for (const char* roman : {" _II ", " _III ", " _IV "}) {
            size_t found = text.find(roman, at);
            if (found != std::string::npos && found < next)
                next = found;
        }
        homonyms.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
        if (next == std::string::npos)
            break;
        // Skips the blank and the underscore, then finds the blank after the numeral: with " _II "
        // at 10, the search starts at 12, finds 14, and the next homonym begins at 15.
        at = text.find(' ', next + 2) + 1;
    }
    std::string block;
    bool found = false;
    for (std::string& homonym : homonyms) {
        if (homonym.rfind("_I ", 0) == 0)
            homonym = homonym.substr(3);
        bool matches = false;
        std::string chosen = ClassBlock(homonym, wordClass, matches);
        // Remembers the first non-empty block as the fallback; a later homonym replaces it only if
        // its class matches.
        if (block.empty() && !found)
            block = chosen;
        if (matches) {
            block = chosen;
            found = true;
            break;
        }
    }

    std::vector<std::string> labels = LeadingLabels(block);
    // The first numbered sense, when the block has several.
    size_t first = block.rfind("1) ", 0) == 0 ? 0 : block.find(" 1) ");
    if (first != std::string::npos) {
        // Skips "1) " (three characters) or " 1) " (four), along with anything before it. With the
        // cut below, "1) ждать 2) служить" leaves "ждать".
        block = block.substr(first + (first == 0 ? 3 : 4));
        size_t second = block.find(" 2) ");
        if (second != std::string::npos)
            block.resize(second);
    }
    // Labels after the sense number apply to that sense; they follow those of the whole block in
    // the result.
    std::vector<std::string> more = LeadingLabels(block);
    labels.insert(labels.end(), more.begin(), more.end());
    sense.labels = labels;

    // A cross reference returns with words empty, so callers have to look at seeAlso.
    if (block.rfind("=", 0) == 0) {
        std::string target = TrimBlanks(block.substr(1));
        size_t end = target.find_first_of(" ;,");
        sense.seeAlso = target.substr(0, end);
        return sense;
    }

    // Synonyms are separated by commas and semicolons; an example (English words) ends them.
    std::string piece;
    // Takes at most three distinct words. Labels are not stripped from later pieces here, so
    // CleanPiece rejects a piece that still has one.
    auto take = [&sense](const std::string& raw) {
        std::string clean = CleanPiece(raw);
        if (!clean.empty() && sense.words.size() < 3
            && std::find(sense.words.begin(), sense.words.end(), clean) == sense.words.end())
            sense.words.push_back(clean);
    };
    int depth = 0;
    for (char c : block) {
        if (c == '(')
            ++depth;
        else if (c == ')')
            depth = std::max(0, depth - 1);
        if (depth == 0 && (c == ',' || c == ';')) {
            // The break leaves the English text in piece, so the check after the loop rejects it
            // as well.
            if (HasLatinLetterOrDigit(RemoveParentheses(piece)))
                break;
            take(piece);
            piece.clear();
            continue;
        }
        piece += c;
    }
    if (!HasLatinLetterOrDigit(RemoveParentheses(piece)))
        take(piece);
    return sense;
}

} // namespace wordvane::course
