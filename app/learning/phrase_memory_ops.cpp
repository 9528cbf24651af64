// The controller's side of the phrase memory model: recording answers into the lesson's records and
// excluding a phrase in the stored level.

#include <algorithm>

#include "core/controller.h"
#include "platform/settings_store.h"
#include "learning/phrase_memory.h"
#include "storage/settings_keys.h"

namespace wordvane {

namespace {

// The age classes are filled at start-up; an operation that runs before (tools, tests) uses the
// built-in ones.
std::span<const int> Intervals(const main& controller)
{
    static const std::vector<int> builtIn = learning::MakeTimeIntervals();
    if (controller.dictTimeIntervals.size() == builtIn.size()) {
        return controller.dictTimeIntervals;
    }
    return builtIn;
}

} // namespace

float main::DictionaryPhraseRating(int btime, const platform::DotNetList<uint8_t>& data)
{
    return learning::PhraseRating(Intervals(*this), AppTime(), btime, data, learnRate);
}

int main::DictionaryTimeInterval(int ptime, int id)
{
    return learning::TimeInterval(Intervals(*this), ptime, id);
}

main::Vec2 main::DictionaryPhraseRatings(const phraseState2& record)
{
    return learning::RecordRatings(Intervals(*this), AppTime(), record, learnRate);
}

float main::LearnFun(int num)
{
    return learning::LearnFun(num, dictIntroRateThreshold, dictPhraseQuestionMinFreq);
}

void main::DictionaryPhraseState(int id, int state)
{
    if (id < 0 || id >= dictState.Count()) {
        return;
    }
    const int now = AppTime();
    phraseState2 record = dictState[id];
    learning::ReAgeRecord(Intervals(*this), now, record);
    if (gameQuestionMode == 1) {
        learning::AppendAnswer(record.listen, state, maxPhraseDataItems);
    } else if (gameQuestionMode == 0) {
        learning::AppendAnswer(record.learn, state, maxPhraseDataItems);
    }
    const Vec2 ratings = learning::RecordRatings(Intervals(*this), now, record, learnRate);
    learning::SetListItem(dictState, id, std::move(record));
    if (static_cast<size_t>(id) >= phrasesStates.size()) {
        phrasesStates.resize(static_cast<size_t>(id) + 1);
    }
    phrasesStates[static_cast<size_t>(id)] = ratings;
}

void main::DictionaryUpdatePhraseState(int phraseid, int newstate)
{
    const std::string key = storage::LevelRecordsName(gameLangDest, gameLevel);
    const std::string text = SavesLoadString(key, true);
    std::optional<platform::NrbfPhraseList> list;
    if (!text.empty()) {
        list = StringToObject(text);
    }
    // A level without records, and one whose stored text cannot be read, starts from new records.
    if (!list) {
        list = learning::NewRecordList(static_cast<int32_t>(phrasesDest.size()));
    }
    DictionaryStorePhraseState(gameLevel, *list, phraseid, newstate);
}

void main::DictionaryUpdatePhraseStateAt(int level, int index, int newstate)
{
    const std::string text = SavesLoadString(storage::LevelRecordsName(gameLangDest, level), true);
    std::optional<platform::NrbfPhraseList> list;
    if (!text.empty()) {
        list = StringToObject(text);
    }
    // A level whose lessons were all left early has no records yet: it gets the fresh records that
    // loading it would give.
    if (!list) {
        list = learning::NewRecordList(maxLevelItems);
    }
    DictionaryStorePhraseState(level, *list, index, newstate);
}

void main::DictionaryStorePhraseState(int level, platform::NrbfPhraseList& list, int phraseid, int newstate)
{
    if (phraseid < 0 || phraseid >= list.Count()) {
        return;
    }
    list[phraseid].state = static_cast<uint8_t>(newstate);
    list[phraseid].questionIter = gameIter;
    platform::SettingsBatch batch(services.store);
    SavesSave(std::string(storage::kNameIter), gameIter, true);
    SavesSave(storage::LevelIterName(gameLangDest, level), gameIter, true);
    SavesSaveString(storage::LevelRecordsName(gameLangDest, level), ObjectToString(list), true);
    SavesCommit(batch);
}

} // namespace wordvane
