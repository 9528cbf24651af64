// The favourites list: its stored text, its summary, clearing it and building a favourites lesson.

#include <algorithm>
#include <cmath>

#include "core/controller.h"
#include "learning/favourites_text.h"
#include "learning/phrase_memory.h"
#include "platform/settings_store.h"
#include "storage/settings_keys.h"

namespace wordvane {

// Both saves write the same gameIter: it stands in front of the "=" in the favourites text and
// alone under kNameIter. They reach the store through one batch, which SavesCommit ends.
void main::FavStore()
{
    // The list and the counter it was changed at go together, or sync would compare stale counters.
    platform::SettingsBatch batch(services.store);
    SavesSaveString(
        storage::FavouritesName(gameLangDest), learning::FavouritesText(gameIter, favLevels), true);
    SavesSave(std::string(storage::kNameIter), gameIter, true);
    SavesCommit(batch);
}

// The stored text holds no ratings, so every favourite read here starts with the pair (0, 0).
// FavProgress averages whatever pairs favStates holds at that moment.
void main::FavLoad()
{
    learning::FavouritesRead(
        SavesLoadString(storage::FavouritesName(gameLangDest), true), favLevels, favStates);
}

bool main::FavContains(int pid) const
{
    // A pid is level * 1000 + index, and digits above the sixth are dropped: 12034 gives level 12,
    // index 34, and so does 1012034.
    const int level = (pid / 1000) % 1000;
    if (level < 0 || static_cast<size_t>(level) >= favLevels.size()) {
        return false;
    }
    const std::vector<int>& indices = favLevels[static_cast<size_t>(level)];
    return std::find(indices.begin(), indices.end(), pid % 1000) != indices.end();
}

// Adds the phrase when act is 1 and removes it for any other value. Adding a phrase twice or
// removing an absent one changes no list, but the store is still written; a pid whose level has no
// slot returns before that.
void main::FavUpdateList(int pid, int act)
{
    const int level = (pid / 1000) % 1000;
    const int index = pid % 1000;
    if (level < 0 || static_cast<size_t>(level) >= favLevels.size()) {
        return;
    }
    if (favStates.size() < favLevels.size()) {
        favStates.resize(favLevels.size());
    }
    std::vector<int>& indices = favLevels[static_cast<size_t>(level)];
    std::vector<Vec2>& pairs = favStates[static_cast<size_t>(level)];
    // Position n in indices and position n in pairs describe the same phrase. Evening out the
    // lengths first keeps the push and the erase below in step.
    pairs.resize(indices.size());
    const auto found = std::find(indices.begin(), indices.end(), index);
    if (act == 1) {
        if (found == indices.end()) {
            indices.push_back(index);
            pairs.push_back(index >= 0 && static_cast<size_t>(index) < phrasesStates.size()
                    ? phrasesStates[static_cast<size_t>(index)]
                    : Vec2 {});
        }
    } else if (found != indices.end()) {
        // The pair goes first, because erasing from indices invalidates found, from which the
        // offset is computed.
        pairs.erase(pairs.begin() + (found - indices.begin()));
        indices.erase(found);
    }
    FavStore();
}

void main::FavProgress()
{
    // The pairs of all levels are pooled, so each phrase weighs the same, not each level: one
    // favourite at 1.0 in one level and three at 0 in another average 0.25, not 0.5.
    std::vector<Vec2> all;
    for (const std::vector<Vec2>& pairs : favStates) {
        all.insert(all.end(), pairs.begin(), pairs.end());
    }
    const learning::PairSummary summary = learning::SummarizePairs(all);
    favState.progressX = summary.progressX;
    favState.progressY = summary.progressY;
    favState.total = summary.total;
}

// Only asks the question. The lists change in FavClearOk when the learner confirms; the other
// button just closes the message.
void main::FavClear()
{
    Message(
        InterfaceText(171), InterfaceText(170), [this] { FavClearOk(); }, InterfaceText(51),
        [this] { MessageOff(); });
}

void main::FavClearOk()
{
    MessageOff();
    // Only the inner lists are emptied. The outer ones keep one slot per level, which FavContains
    // and FavUpdateList check a level against.
    for (std::vector<int>& indices : favLevels) {
        indices.clear();
    }
    for (std::vector<Vec2>& pairs : favStates) {
        pairs.clear();
    }
    FavStore();
    state = 100;
    // Bounded by the layers open now, in case a layer cannot be removed.
    for (size_t open = menuLayers.size(); open > 0 && !menuLayers.empty(); --open) {
        MenuRemove();
    }
}

// Builds the lesson in dictState, phrasesStates and phrasesLoc, replacing what they held. Weak
// favourites go in first, then a limited number of never-asked ones, then known ones, until the
// lesson size is reached or the candidates run out, so a short list gives a short lesson.
void main::DictionaryLoadFavState()
{
    struct Favourite {
        int level = 0;
        int index = 0;
        const phraseState2* record = nullptr;
        Vec2 pair;
        bool taken = false;
    };
    const size_t sizeIndex = static_cast<size_t>(
        std::clamp(gameLessonSize, 0, static_cast<int>(gameLessonSizeArray.size()) - 1));
    // A negative size counts as 0; full() is then true from the start and the lesson stays empty.
    const size_t lessonSize
        = gameLessonSizeArray.empty() ? 0 : static_cast<size_t>(std::max(gameLessonSizeArray[sizeIndex], 0));
    const bool listening = gameMode == 2;

    // Pass 1: the records of every level with favourites, kept while the lesson is assembled.
    std::vector<platform::DotNetList<phraseState2>> records(favLevels.size());
    std::vector<std::vector<Vec2>> pairs(favLevels.size());
    for (size_t level = 0; level < favLevels.size(); ++level) {
        if (favLevels[level].empty()) {
            continue;
        }
        // Each load leaves its level in dictState and phrasesStates, so both are copied out before
        // the next load replaces them.
        DictionaryLoadLevelState(static_cast<int>(level), gameLangDest);
        records[level] = dictState;
        pairs[level] = phrasesStates;
    }

    phrasesLoc.clear();
    dictState.Clear();
    phrasesStates.clear();

    // Pass 2: never asked, weak and known favourites.
    std::vector<Favourite> fresh;
    std::vector<Favourite> weak;
    std::vector<Favourite> known;
    int asked = 0;
    float sumX = 0;
    float sumY = 0;
    for (size_t level = 0; level < favLevels.size(); ++level) {
        for (int index : favLevels[level]) {
            // A favourite the stored level does not hold (a damaged text) is left out.
            if (index < 0 || index >= records[level].Count()
                || static_cast<size_t>(index) >= pairs[level].size()) {
                continue;
            }
            // The pointer leads into records, which must not be resized or reassigned until the
            // last append.
            Favourite favourite {static_cast<int>(level), index, &records[level][index],
                pairs[level][static_cast<size_t>(index)]};
            // Never-asked phrases stay out of asked and the sums, so the average in pass 4 covers
            // only phrases that have been asked.
            if (favourite.record->questionIter == 0) {
                fresh.push_back(favourite);
                continue;
            }
            ++asked;
            sumX += favourite.pair.x;
            sumY += favourite.pair.y;
            const float r = listening ? favourite.pair.y : favourite.pair.x;
            (r < dictIntroRateThreshold ? weak : known).push_back(favourite);
        }
    }

    auto append = [this](const Favourite& favourite) {
        dictState.Add(*favourite.record);
        phrasesStates.push_back(favourite.pair);
        // The three lists grow together, so one position means the same phrase in each.
        // AudioPlayPhrase splits this number back into level and index.
        phrasesLoc.push_back(favourite.level * 1000 + favourite.index);
    };
    auto full = [this, lessonSize] { return phrasesLoc.size() >= lessonSize; };

    // Pass 3: the weak ones, weakest first.
    while (!full()) {
        Favourite* pick = nullptr;
        for (Favourite& favourite : weak) {
            const float r = listening ? favourite.pair.y : favourite.pair.x;
            // The strict comparison leaves equal ratings in list order.
            if (!favourite.taken && (!pick || r < (listening ? pick->pair.y : pick->pair.x))) {
                pick = &favourite;
            }
        }
        if (!pick) {
            break;
        }
        pick->taken = true;
        append(*pick);
    }

    // Pass 4: never-asked ones, as many as the asked ones can carry.
    if (!full() && !fresh.empty()) {
        int deficit = 0;
        if (asked > 0) {
            const float sum = listening ? sumY : sumX;
            const float average = sum / static_cast<float>(asked);
            const float target = LearnFun(asked);
            if (average < target) {
                // Counts how many learnRate steps the asked phrases lack to reach the target
                // average. With 4 asked, target 0.5, sum 1.0 and learnRate 0.25, this is (2.0 -
                // 1.0) / 0.25 = 4.
                deficit = static_cast<int>(std::ceil((target * static_cast<float>(asked) - sum) / learnRate));
            }
        }
        if (static_cast<size_t>(std::max(deficit, 0)) < lessonSize && lessonNewPhrases >= 1) {
            int appended = 0;
            for (const Favourite& favourite : fresh) {
                append(favourite);
                ++appended;
                // Checked after each append, so at least one new phrase enters. Each one takes two
                // places of the budget: with lesson size 10 and deficit 3, the sum runs 5, 7, 9,
                // 11 and stops after the fourth, unless the lesson is full or lessonNewPhrases is
                // reached earlier.
                if (full() || static_cast<size_t>(deficit + 2 * appended) >= lessonSize
                    || appended >= lessonNewPhrases) {
                    break;
                }
            }
        }
    }

    // Pass 5: the known ones, lowest rating first, the longer unasked first among equals.
    auto rating = [this, listening](const Favourite& favourite) {
        // Mode 1 ranks by the mean of both ratings, although the weak and known split above looked
        // at x alone: (0.9, 0.5) ranks as 0.7.
        if (gameMode == 1) {
            return (favourite.pair.x + favourite.pair.y) / 2.0f;
        }
        return listening ? favourite.pair.y : favourite.pair.x;
    };
    while (!full()) {
        Favourite* pick = nullptr;
        for (Favourite& favourite : known) {
            if (favourite.taken) {
                continue;
            }
            if (!pick || rating(favourite) < rating(*pick)
                || (rating(favourite) == rating(*pick)
                    && favourite.record->questionIter < pick->record->questionIter)) {
                pick = &favourite;
            }
        }
        if (!pick) {
            break;
        }
        pick->taken = true;
        append(*pick);
    }
}

} // namespace wordvane
