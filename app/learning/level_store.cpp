// Level records and summaries in the store, the placement test's draw, the lesson's native texts
// and the numbering of levels and parts.
//
// Sections:
//   --- Loading and saving levels ---
//   --- Level overview ---
//   --- Placement test ---
//   --- Native texts ---
//   --- Numbering ---

#include <algorithm>

#include "core/controller.h"
#include "learning/draws.h"
#include "learning/favourites_text.h"
#include "learning/phrase_memory.h"
#include "online/translation.h"
#include "storage/settings_keys.h"

namespace wordvane {

// --- Loading and saving levels ---

bool main::DictionaryLoadLevelState(int id, int lang, int& num)
{
    // Loads into the shared dictState and phrasesStates, replacing both, so a caller that still
    // needs the previous level must copy it first. The result says whether the key exists, not
    // whether its text could be read.
    const std::string key = storage::LevelRecordsName(lang, id);
    const bool exists = SavesHasKey(key, true);
    const std::string text = SavesLoadString(key, true);
    std::optional<platform::NrbfPhraseList> stored;
    // An empty text is what a newly opened level is stored with; it goes straight to a fresh
    // record list.
    if (!text.empty()) {
        stored = StringToObject(text);
    }
    // An unreadable text counts as a level without records; it stays in the store until the
    // level is saved again.
    dictState = stored ? std::move(*stored) : learning::NewRecordList(maxLevelItems);

    num = 0;
    phrasesStates.clear();
    for (const phraseState2& record : dictState) {
        phrasesStates.push_back(DictionaryPhraseRatings(record));
        // num counts the records whose state is not 1; DictionaryLevelOverview keeps it in
        // levelAmount.
        if (record.state != 1) {
            ++num;
        }
    }
    return exists;
}

bool main::DictionaryLoadLevelState(int id, int lang)
{
    int num = 0;
    return DictionaryLoadLevelState(id, lang, num);
}

// Expects dictState and phrasesStates to hold the whole of level id, in phrase order. Besides
// storing the records it refreshes the level's summary and its favourites' pairs, and may open the
// next level.
void main::DictionarySaveLevel(int id)
{
    int highest = 0;
    for (const phraseState2& record : dictState) {
        // The latest iteration at which any phrase of the level was asked or answered is stored
        // next to the records.
        highest = std::max({highest, record.questionIter, record.answerIter});
    }
    SavesSave(storage::LevelIterName(gameLangDest, id), highest, true);
    SavesSaveString(storage::LevelRecordsName(gameLangDest, id), ObjectToString(dictState), true);

    const learning::PairSummary summary = learning::SummarizePairs(phrasesStates);
    if (id >= 0 && static_cast<size_t>(id) < levelStates.size()) {
        levelState& level = levelStates[static_cast<size_t>(id)];
        level.progressX = summary.progressX;
        level.progressY = summary.progressY;
        level.total = summary.total;
    }

    if (id >= 0 && static_cast<size_t>(id) < favLevels.size() && static_cast<size_t>(id) < favStates.size()) {
        const std::vector<int>& favourites = favLevels[static_cast<size_t>(id)];
        std::vector<Vec2>& pairs = favStates[static_cast<size_t>(id)];
        // favStates holds copies of the ratings, so they are renewed here, or FavProgress would go
        // on averaging the old ones.
        for (size_t j = 0; j < favourites.size() && j < pairs.size(); ++j) {
            const int index = favourites[j];
            if (index >= 0 && static_cast<size_t>(index) < phrasesStates.size()) {
                pairs[j] = phrasesStates[static_cast<size_t>(index)];
            }
        }
    }

    const size_t next = static_cast<size_t>(id) + 1;
    // A total of 20 opens the next level. Only a level in state 0 qualifies; otherwise the empty
    // text written below would wipe the records of one already in use.
    if (id >= 0 && summary.total >= 20 && next < levelStates.size() && levelStates[next].state == 0) {
        levelStates[next].state = 1;
        // The empty text matters by its presence: DictionaryLevelOverview takes an existing
        // records key to mean that the level is open.
        SavesSaveString(storage::LevelRecordsName(gameLangDest, id + 1), "", true);
        SavesSave(storage::LevelIterName(gameLangDest, id + 1), 0, true);
    }
}

// Writes a lesson, which may mix levels, back level by level. The lesson lists go by position and
// the level lists by phrase index: with phrasesLoc {3005, 7001, 3010}, positions 0 and 2 go to
// level 3 at 5 and 10, and position 1 to level 7 at 1. Afterwards dictState and phrasesStates hold
// the last level saved, no longer the lesson.
void main::DictionarySaveLevels()
{
    std::vector<int> levels;
    for (int location : phrasesLoc) {
        levels.push_back(location / 1000);
    }
    // std::unique only drops neighbouring duplicates, so the levels have to be sorted first.
    std::sort(levels.begin(), levels.end());
    levels.erase(std::unique(levels.begin(), levels.end()), levels.end());

    // The lesson's records and pairs, before each reload replaces them.
    const platform::DotNetList<phraseState2> lessonRecords = dictState;
    const std::vector<Vec2> lessonPairs = phrasesStates;

    for (int level : levels) {
        // The full level is loaded again so that phrases outside the lesson keep their records
        // when it is saved.
        DictionaryLoadLevelState(level, gameLangDest);
        const bool known = level >= 0 && static_cast<size_t>(level) < levelStates.size();
        // Read before DictionarySaveLevel overwrites the total, so that the step to 100 can be
        // recognised below.
        const int before = known ? levelStates[static_cast<size_t>(level)].total : 0;
        for (size_t position = 0; position < phrasesLoc.size(); ++position) {
            if (phrasesLoc[position] / 1000 != level || static_cast<int>(position) >= lessonRecords.Count()) {
                continue;
            }
            const int index = phrasesLoc[position] % 1000;
            // A lesson phrase beyond the end of the level's stored list is skipped.
            if (index >= dictState.Count()) {
                continue;
            }
            learning::SetListItem(dictState, index, lessonRecords[static_cast<int>(position)]);
            if (position < lessonPairs.size() && static_cast<size_t>(index) < phrasesStates.size()) {
                phrasesStates[static_cast<size_t>(index)] = lessonPairs[position];
            }
        }
        DictionarySaveLevel(level);
        // Marks the level completed only when this save lifts it to 100. A later drop does not
        // take state 2 away here.
        if (known && before < 100 && levelStates[static_cast<size_t>(level)].total == 100) {
            levelStates[static_cast<size_t>(level)].state = 2;
            SavesSave(storage::LevelStateName(gameLangDest, level), 2, true);
        }
    }
}

// --- Level overview ---

void main::DictionaryLevelsReset()
{
    // A negative level count is treated as no levels.
    const size_t count = static_cast<size_t>(std::max(gameActiveLevels, 0));
    levelStates.assign(count, levelState {});
    levelAmount.assign(count, 0);
    favLevels.assign(count, {});
    favStates.assign(count, {});
    // Has to come last: FavLoad appends to the lists and skips levels for which they have no
    // entry.
    FavLoad();
}

// Builds the summary of one level and leaves its records in dictState. Levels need to be visited
// in ascending order, because opening one depends on the state and total of the level before it.
void main::DictionaryLevelOverview(int id)
{
    if (id < 0 || static_cast<size_t>(id) >= levelStates.size()) {
        return;
    }
    const size_t at = static_cast<size_t>(id);
    levelState summary;
    const std::string recordsKey = storage::LevelRecordsName(gameLangDest, id);
    const std::string stateKey = storage::LevelStateName(gameLangDest, id);
    if (SavesHasKey(recordsKey, true)) {
        // Only open (1) and completed (2) are stored; anything else is damaged and reads as open.
        const int stored = SavesLoad(stateKey, 1, true);
        summary.state = stored == 2 ? 2 : 1;
    } else {
        // The same limit of 20 as in DictionarySaveLevel, for a level that has no records key yet
        // although its predecessor has already reached the total.
        const bool previousOpen = id > 0 && levelStates[at - 1].state != 0 && levelStates[at - 1].total >= 20;
        if (id == 0) {
            // Open by its number; nothing needs storing to keep it so.
            summary.state = 1;
        } else if (previousOpen) {
            summary.state = 1;
            SavesSaveString(recordsKey, "", true);
            SavesSave(storage::LevelIterName(gameLangDest, id), 0, true);
        }
    }

    int num = 0;
    // Loaded even when the level is closed, because levelAmount is filled for those too.
    DictionaryLoadLevelState(id, gameLangDest, num);
    levelAmount[at] = num;
    // A closed level keeps its default progress.
    if (summary.state != 0) {
        const learning::PairSummary pairs = learning::SummarizePairs(phrasesStates);
        summary.progressX = pairs.progressX;
        summary.progressY = pairs.progressY;
        summary.total = pairs.total;
    }
    levelStates[at] = summary;

    if (at < favLevels.size() && at < favStates.size()) {
        for (size_t j = 0; j < favLevels[at].size() && j < favStates[at].size(); ++j) {
            const int index = favLevels[at][j];
            if (index >= 0 && static_cast<size_t>(index) < phrasesStates.size()) {
                favStates[at][j] = phrasesStates[static_cast<size_t>(index)];
            }
        }
    }
}

// --- Placement test ---

void main::DictionaryCreateLevel()
{
    struct Sample {
        int level = 0;
        platform::DotNetList<phraseState2> records;
        std::vector<Vec2> pairs;
        std::vector<int> candidates;
    };
    const int levelsNum = std::max(testLevelsNum, 1);
    // Spaces the sampled levels evenly and ends at the last one: 20 active levels and 4 samples
    // give a step of 5 and the levels 4, 9, 14 and 19.
    const int step = gameActiveLevels / levelsNum;
    std::vector<Sample> samples;
    for (int j = levelsNum - 1; j >= 0; --j) {
        Sample sample;
        sample.level = gameActiveLevels - 1 - j * step;
        // A course without levels has nothing to sample.
        if (sample.level >= 0) {
            DictionaryLoadLevelState(sample.level, gameLangDest);
            sample.records = dictState;
            sample.pairs = phrasesStates;
            for (int index = 0; index < sample.records.Count(); ++index) {
                sample.candidates.push_back(index);
            }
        }
        samples.push_back(std::move(sample));
    }

    // Emptied after the sampling, which used dictState and phrasesStates as its loading area.
    phrasesLoc.clear();
    dictState.Clear();
    phrasesStates.clear();
    const int share = testQuestionsMax / levelsNum;
    int drawn = 0;
    for (size_t s = 0; s < samples.size(); ++s) {
        Sample& sample = samples[s];
        // The last sample takes whatever is still missing. With 25 questions over 4 levels the
        // first three give 6 each and the last 7; had one of them held only 2 phrases, the last
        // would be asked for 11.
        const int count = s + 1 == samples.size() ? testQuestionsMax - drawn : share;
        for (int n = 0; n < count && !sample.candidates.empty(); ++n) {
            // DrawInt excludes the upper bound, so position always names a remaining candidate;
            // the loop condition rules out an empty list.
            const int position
                = learning::DrawInt(services.random, 0, static_cast<int>(sample.candidates.size()));
            const int index = sample.candidates[static_cast<size_t>(position)];
            dictState.Add(sample.records[index]);
            phrasesStates.push_back(static_cast<size_t>(index) < sample.pairs.size()
                    ? sample.pairs[static_cast<size_t>(index)]
                    : Vec2 {});
            phrasesLoc.push_back(sample.level * 1000 + index);
            // Drawing without putting back keeps a phrase from being asked twice from the same
            // sample.
            sample.candidates.erase(sample.candidates.begin() + position);
            ++drawn;
        }
    }
}

// --- Native texts ---

void main::DictionaryPhrasesSrc()
{
    // Fills phrasesSrc in step with phrasesLoc. Neighbouring positions of one level share a single
    // read of its cached text; a level that turns up again later in the lesson is read again.
    phrasesSrc.clear();
    size_t position = 0;
    while (position < phrasesLoc.size()) {
        const int level = phrasesLoc[position] / 1000;
        const std::string key
            = storage::TranslationKey(storage::LevelPackId(level, gameLangDest), gameLangSrc);
        std::string cache = SavesLoadString(key, false);
        // Carriage returns are dropped, or a line ending in one would not match "#" below.
        cache.erase(std::remove(cache.begin(), cache.end(), '\r'), cache.end());
        std::vector<std::string> lines;
        // Without a cached text lines stays empty and each phrase of this run takes the fallback.
        if (SavesHasKey(key, false)) {
            size_t start = 0;
            while (true) {
                const size_t end = cache.find('\n', start);
                lines.push_back(
                    cache.substr(start, end == std::string::npos ? std::string::npos : end - start));
                if (end == std::string::npos) {
                    break;
                }
                start = end + 1;
            }
        }
        // Moves the outer loop's position on. The first phrase always matches level, so every
        // round makes progress.
        for (; position < phrasesLoc.size() && phrasesLoc[position] / 1000 == level; ++position) {
            const size_t index = static_cast<size_t>(phrasesLoc[position] % 1000);
            // A cached line longer than any translation is damaged and read as unknown.
            std::string text = index < lines.size() && lines[index] != "#"
                    && lines[index].size() <= translation::kMaxTranslationBytes
                ? lines[index]
                : std::string();
            // phrasesSrc.size() is the position being filled, so a phrase without a usable
            // translation shows its own text from phrasesDest.
            if (text.empty() && phrasesSrc.size() < phrasesDest.size()) {
                text = phrasesDest[phrasesSrc.size()];
            }
            phrasesSrc.push_back(std::move(text));
        }
    }
}

// --- Numbering ---

int main::DictionaryPartId(int level)
{
    // gamePartSizeArray holds the first level of each part, in ascending order, and the last start
    // not above level wins: with {0, 10, 25}, level 12 is in part 1. A level before the first
    // start gives -1.
    int part = -1;
    for (size_t i = 0; i < gamePartSizeArray.size(); ++i) {
        if (gamePartSizeArray[i] <= level) {
            part = static_cast<int>(i);
        }
    }
    return part;
}

std::string main::DictionaryLevelName(int level)
{
    const int part = DictionaryPartId(level);
    const int start = part == -1 ? 0 : gamePartSizeArray[static_cast<size_t>(part)];
    // Levels are numbered from 1 within their part: level 12 in a part starting at 10 is called
    // "3".
    return std::to_string(level + 1 - start);
}

std::string main::DictionaryPartName(int part)
{
    return std::to_string(part + 1);
}

} // namespace wordvane
