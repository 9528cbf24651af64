// The translation request: the dictionary service's answer into the translation cache.

#include "online/translation.h"

#include "core/controller.h"
#include "platform/text_utils.h"
#include "storage/settings_keys.h"

#include <unordered_map>

namespace wordvane {

namespace translation {

std::vector<Pair> ParseAnswer(std::string_view answer, size_t maxPairs)
{
    // Reads one "phrase=translation" pair per line. A malformed line is skipped and the rest still
    // count; maxPairs limits the pairs accepted, not the lines read.
    std::vector<Pair> pairs;
    size_t start = 0;
    while (start < answer.size() && pairs.size() < maxPairs) {
        size_t end = answer.find('\n', start);
        if (end == std::string_view::npos) {
            end = answer.size();
        }
        const std::string_view raw = answer.substr(start, end - start);
        start = end + 1;
        // Bounded before carriage returns are dropped, so a line of them cannot be copied either.
        if (raw.empty() || raw.size() > kMaxPhraseBytes + kMaxTranslationBytes + 64) {
            continue;
        }
        std::string text;
        text.reserve(raw.size());
        for (char c : raw) {
            if (c != '\r') {
                text += c;
            }
        }
        // Needs exactly one "=" and a translation behind it: "cat=gato" is taken, while "cat=" and
        // "a=b=c" are skipped.
        const size_t equals = text.find('=');
        if (equals == std::string::npos || text.find('=', equals + 1) != std::string::npos
            || equals + 1 == text.size() || equals > kMaxPhraseBytes
            || text.size() - equals - 1 > kMaxTranslationBytes) {
            continue;
        }
        pairs.push_back({text.substr(0, equals), text.substr(equals + 1)});
    }
    return pairs;
}

std::string CacheText(const std::vector<std::string>& phraseLines, const std::vector<Pair>& pairs)
{
    // One key per text instead of comparing every phrase with every pair, whose numbers both come
    // from outside.
    std::unordered_map<std::string, const Pair*> byKey;
    for (const Pair& pair : pairs) {
        if (pair.phrase.size() <= kMaxPhraseBytes && pair.translation.size() <= kMaxTranslationBytes
            && !pair.translation.empty()) {
            // emplace keeps the first pair when several phrases give the same key. The map holds
            // pointers into pairs, so that vector must not change while the map is in use.
            byKey.emplace(platform::text::IgnoreCaseKeyInvariant(pair.phrase), &pair);
        }
    }
    std::string text;
    for (const std::string& phrase : phraseLines) {
        const Pair* match = nullptr;
        if (phrase.size() <= kMaxPhraseBytes) {
            const auto found = byKey.find(platform::text::IgnoreCaseKeyInvariant(phrase));
            if (found != byKey.end()) {
                match = found->second;
            }
        }
        // Each phrase gives one line, with "#" when there is no match, so line n of the text
        // always belongs to phrase n.
        text += match ? match->translation : std::string("#");
        text += "\r\n";
    }
    return text;
}

std::string CacheKey(int packId, int nativeLanguage)
{
    return storage::TranslationKey(packId, nativeLanguage);
}

std::string PhrasesField(const std::vector<std::vector<std::string>>& levelsLines)
{
    std::string field;
    for (const std::vector<std::string>& lines : levelsLines) {
        // Each level starts with a comma, and its lines are joined by commas: the levels {a, b}
        // and {c} give ",a,b,c". An empty level leaves just its comma.
        field += ',';
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i > 0) {
                field += ',';
            }
            field += lines[i];
        }
    }
    return field;
}

} // namespace translation

namespace {

constexpr int kStateStart = 0;
constexpr int kStateRequest = 1;
constexpr int kStateWaiting = 2;
constexpr int kStateDone = 10;
constexpr int kDeadlinePassed = -11;
constexpr int kTimeoutFactor = 10;

} // namespace

int main::Translation()
{
    // Makes one step per call and is meant to be called repeatedly: 0 means not finished, 1 done,
    // and a negative value is the error state. An error set in one call is returned by the next.
    GetInfoRequestPoll();
    if (infoData.state == kStateDone) {
        return 1;
    }
    if (infoData.state < 0) {
        return infoData.state;
    }
    if (infoData.state == kStateStart) {
        // A request left over from an abandoned round must not answer this one.
        GetInfoRequestDrop();
        // One deadline covers the request and the wait together. With an infoReqTimeout of 15 it
        // lies 150 after the start.
        infoData.mtime = RealTime() + static_cast<float>(kTimeoutFactor * infoReqTimeout);
        infoData.state = kStateRequest;
        return 0;
    }
    // Tested before the answer is looked at, so one that arrives after the deadline is not used.
    if (RealTime() > infoData.mtime) {
        GetInfoRequestDrop();
        infoData.state = kDeadlinePassed;
        return 0;
    }
    if (infoData.state == kStateRequest) {
        GetInfoRequest(
            dictionaryUrl + "info/" + GetLanguagePref(gameLangDest) + "/" + GetLanguagePref(gameLangSrc),
            infoData.postVals, translation::kMaxAnswerBytes);
        infoData.state = kStateWaiting;
        return 0;
    }
    if (infoData.state != kStateWaiting || !GetInfoRequestAnswered()) {
        return 0;
    }
    // Every pair is matched through an ICU key, so no more of them are read than the request can
    // have been answered with.
    size_t asked = 0;
    // Counts the phrases of all levels, since one request covers them all and one list of pairs
    // serves each level below.
    for (const std::vector<std::string>& lines : transPhrases) {
        asked += lines.size();
    }
    std::vector<translation::Pair> pairs
        = translation::ParseAnswer(infoData.siteData, translation::AnswerPairsFor(asked));
    for (size_t i = 0; i < transLevels.size(); ++i) {
        const std::vector<std::string> noLines;
        // transPhrases runs parallel to transLevels. A level without an entry there is saved with
        // an empty text.
        const std::vector<std::string>& lines = i < transPhrases.size() ? transPhrases[i] : noLines;
        SavesSaveString(
            translation::CacheKey(storage::LevelPackId(transLevels[i], gameLangDest), gameLangSrc),
            translation::CacheText(lines, pairs), false);
    }
    // Set after all levels are saved, so the 1 returned by the next call means that each level's
    // cache text has been handed to the store.
    infoData.state = kStateDone;
    return 0;
}

} // namespace wordvane
