/*
 * Rates phrases from their answer histories and sums the ratings up per level. A history runs from
 * oldest to newest, one byte per answer: the low bit says whether it was right, the other bits
 * hold an age class counted back from the record's btime. ReAgeRecord moves the classes and btime
 * forward together, and PhraseRating turns them into a value up to 1.
 */
#include "learning/phrase_memory.h"

#include <algorithm>
#include <cmath>

namespace wordvane::learning {

std::vector<int> MakeTimeIntervals()
{
    std::vector<int> intervals(kAgeClasses);
    for (int32_t i = 0; i < kAgeClasses; ++i) {
        // Class starts grow by one more hour each time: 0, 1, 3, 6 hours and so on, in seconds.
        intervals[static_cast<size_t>(i)] = i * (i + 1) / 2 * 3600;
    }
    return intervals;
}

// Finds the highest class not above id that starts at or before ptime; the intervals must ascend.
// With starts 0, 3600, 10800, 21600, id 3 and ptime 5000, it jumps to 2, steps down to 1 and
// stops.
int32_t TimeInterval(std::span<const int> intervals, int32_t ptime, int32_t id)
{
    if (id < 0 || intervals.empty()) {
        return 0;
    }
    id = std::min(id, static_cast<int32_t>(intervals.size()) - 1);
    int32_t step = id;
    while (intervals[static_cast<size_t>(id)] > ptime) {
        step >>= 1;
        if (id - step >= 0 && intervals[static_cast<size_t>(id - step)] > ptime) {
            id -= step;
        }
        --id;
        if (id < 0) {
            return 0;
        }
    }
    return id;
}

namespace {

float AgeWeight(int64_t age)
{
    // The limits are 3, 10, 30, 90 and 180 days.
    if (age < 259200) {
        return 1.0f;
    }
    if (age < 864000) {
        return 0.8f;
    }
    if (age < 2592000) {
        return 0.64f;
    }
    if (age < 7776000) {
        return 0.51f;
    }
    if (age < 15552000) {
        return 0.40f;
    }
    return 0.33f;
}

} // namespace

float PhraseRating(
    std::span<const int> intervals, int32_t now, int32_t btime, const History& data, float learnRate)
{
    float accumulated = 0.0f;
    for (uint8_t b : data) {
        if ((b & 1) != 0) {
            const int64_t age
                = int64_t {now} + intervals[std::min<size_t>(b >> 1, intervals.size() - 1)] - btime;
            accumulated += AgeWeight(age);
        } else {
            // A wrong answer shrinks everything earned before it, so order counts: right, right,
            // wrong gives 1.6 for recent answers, but wrong, right, right gives 2.
            accumulated *= 0.8f;
        }
    }
    return std::min(accumulated * learnRate, 1.0f);
}

platform::Vec2 RecordRatings(
    std::span<const int> intervals, int32_t now, const PhraseRecord& record, float learnRate)
{
    if (record.state == 1) {
        return {1.0f, 1.0f};
    }
    return {PhraseRating(intervals, now, record.btime, record.learn, learnRate),
        PhraseRating(intervals, now, record.btime, record.listen, learnRate)};
}

namespace {

void ReAgeHistory(std::span<const int> intervals, int32_t now, int32_t btime, History& history)
{
    // Answers run from oldest to newest, so none may get a higher class than the one before it.
    int32_t bound = kAgeClasses - 1;
    const int32_t topClass = static_cast<int32_t>(intervals.size()) - 1;
    for (int32_t i = 0; i < history.Count(); ++i) {
        const uint8_t b = history[i];
        const int64_t age = int64_t {now} + intervals[std::min<int32_t>(b >> 1, topClass)] - btime;
        const int32_t ptime = static_cast<int32_t>(std::clamp<int64_t>(age, INT32_MIN, INT32_MAX));
        const int32_t ageClass = TimeInterval(intervals, ptime, bound);
        SetListItem(history, i, static_cast<uint8_t>((ageClass << 1) | (b & 1)));
        bound = ageClass;
    }
}

} // namespace

void ReAgeRecord(std::span<const int> intervals, int32_t now, PhraseRecord& record)
{
    if (record.btime >= now) {
        return;
    }
    ReAgeHistory(intervals, now, record.btime, record.learn);
    ReAgeHistory(intervals, now, record.btime, record.listen);
    // Must move together with the classes, or the elapsed time would be counted again at the next
    // call.
    record.btime = now;
}

void AppendAnswer(History& history, int answer, int32_t maxItems)
{
    // Class 0 places the answer at the record's btime. When the history is too long the oldest
    // answers go first.
    history.Add(static_cast<uint8_t>(answer & 1));
    while (history.Count() > std::max(maxItems, 0)) {
        history.RemoveAt(0);
    }
}

float LearnFun(int32_t num, float introRateThreshold, int32_t questionMinFreq)
{
    const float t = introRateThreshold;
    const int32_t n = num - questionMinFreq - 1;
    if (n < 0) {
        return 0.0f;
    }
    const float nf = static_cast<float>(n);
    if (n <= 20) {
        // The mean of a climb from t to 1 over 20 phrases; beyond that each further phrase counts
        // as 1. With t at 0.5, n of 20 gives 0.75 and 40 gives 0.875.
        return t + (1.0f - t) / 20.0f * nf * 0.5f;
    }
    return ((t + 1.0f) * 0.5f * 20.0f + static_cast<float>(n - 20)) / nf;
}

int32_t RoundHalfEven(float value)
{
    // nearbyint follows the current rounding mode, which the app never changes from to-nearest-even.
    return static_cast<int32_t>(std::nearbyint(value));
}

int32_t PercentTotal(float progressX, float progressY)
{
    // Each rating contributes half. Rounding lets 99.5 count as 100, so a total of 100 does not
    // need full ratings.
    const float percent = 50.0f * progressY + 50.0f * progressX;
    return std::min(RoundHalfEven(percent), 100);
}

PairSummary SummarizePairs(const std::vector<platform::Vec2>& pairs)
{
    PairSummary summary;
    for (const platform::Vec2& pair : pairs) {
        summary.progressX += pair.x;
        summary.progressY += pair.y;
    }
    // A single pair is its own average, and an empty list must not be divided by zero.
    if (pairs.size() >= 2) {
        const float count = static_cast<float>(pairs.size());
        summary.progressX /= count;
        summary.progressY /= count;
    }
    summary.total = PercentTotal(summary.progressX, summary.progressY);
    return summary;
}

platform::NrbfPhraseList NewRecordList(int32_t count)
{
    platform::NrbfPhraseList list;
    for (int32_t i = 0; i < count; ++i) {
        list.Add(PhraseRecord {});
    }
    return list;
}

} // namespace wordvane::learning
