#pragma once
// The phrase memory model without the controller: age classes, the rating of one answer history,
// re-ageing, appending an answer and the target curve for new phrases. Every float step is single
// precision, because the stored progress and the unlocking thresholds were defined that way.

#include <span>
#include <cstddef> // before the list header, which needs size_t
#include <cstdint>
#include <vector>

#include "platform/dotnet_list.h"
#include "platform/geometry.h"
#include "platform/nrbf.h"

namespace wordvane::learning {

using History = platform::DotNetList<uint8_t>;
using PhraseRecord = platform::NrbfPhraseRecord;

inline constexpr int kAgeClasses = 128;

// Class a stands for an age of at least a*(a+1)/2 hours.
std::vector<int> MakeTimeIntervals();

// The largest class j <= id whose interval is at most ptime, found by a halving search downwards.
int32_t TimeInterval(std::span<const int> intervals, int32_t ptime, int32_t id);

// Rating in [0, 1] of one history whose ages were brought up to date at btime.
float PhraseRating(
    std::span<const int> intervals, int32_t now, int32_t btime, const History& data, float learnRate);

// (reading rating, listening rating), or (1, 1) for an excluded record.
platform::Vec2 RecordRatings(
    std::span<const int> intervals, int32_t now, const PhraseRecord& record, float learnRate);

// Brings the age classes of both histories up to now; nothing happens unless btime lies before now.
void ReAgeRecord(std::span<const int> intervals, int32_t now, PhraseRecord& record);

// Appends one answer of age class 0 and drops the oldest answers beyond maxItems.
void AppendAnswer(History& history, int answer, int32_t maxItems);

// Target average rating for num asked phrases, below which no new phrase enters.
float LearnFun(int32_t num, float introRateThreshold, int32_t questionMinFreq);

// Nearest integer, halves to even.
int32_t RoundHalfEven(float value);

// A summary of rating pairs: averages (sums divided only from two pairs on) and the percent total.
struct PairSummary {
    float progressX = 0;
    float progressY = 0;
    int32_t total = 0;
};
PairSummary SummarizePairs(const std::vector<platform::Vec2>& pairs);
int32_t PercentTotal(float progressX, float progressY);

// Writes one slot the way the runtime list's indexer does: the modification counter moves on, which
// the stored bytes record.
template <class T> void SetListItem(platform::DotNetList<T>& list, int32_t index, T value)
{
    std::vector<T> slots = list.Slots();
    slots[static_cast<size_t>(index)] = std::move(value);
    list = platform::DotNetList<T>::FromStored(std::move(slots), list.Count(), list.Version() + 1);
}

// A list of count new records, built by adding them one by one.
platform::NrbfPhraseList NewRecordList(int32_t count);

} // namespace wordvane::learning
