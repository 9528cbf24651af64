// The question generator: which phrase is asked, how, and which answers are offered.

#include <algorithm>
#include <cmath>

#include "core/controller.h"
#include "learning/draws.h"
#include "learning/phrase_memory.h"
#include "platform/device_language.h"
#include "platform/text_utils.h"

namespace wordvane {

namespace {


// Built on the first call from the device's locale and kept for the rest of the process, so a
// later language change does not alter the sort order.
const platform::text::Collator& CurrentCollator()
{
    static const std::unique_ptr<platform::text::Collator> collator
        = platform::text::Collator::ForLocale(platform::DetectDeviceLanguage().locale);
    return *collator;
}

} // namespace

// Picks a question (part 0) or a wrong answer (other parts): it gathers the lowest-rated eligible
// records and, outside test mode, draws among the longest unused. It changes no record, so the
// caller must stamp questionIter or answerIter, or the next call may return the same phrase. On
// false, id is 0, which is also a valid index, so only the return value tells.
bool main::DictionaryGeneratePhrase(int part, int gMode, int& id, int& mode)
{
    id = 0;
    mode = 0;
    const int count = dictState.Count();
    int spacing = dictPhraseQuestionMinFreq;
    // Even with a spacing of 0, e + 0 < gameIter keeps out a phrase already stamped in this round.
    if (part != 0) {
        spacing = count >= 10 ? dictPhraseAnswerMinFreq : 0;
    }
    auto lastUse
        = [this, part](int i) { return part == 0 ? dictState[i].questionIter : dictState[i].answerIter; };

    std::vector<int> candidates;
    std::vector<int> modes(static_cast<size_t>(count), 0);
    // Above the top rating of 1, so the first eligible phrase replaces it.
    float best = 2;
    bool weak = false;
    int fresh = -1;
    int freshMode = 0;
    int asked = 0;
    float sumX = 0;
    float sumY = 0;

    // Pass 1: the candidates of the lowest rating, weak phrases before all others.
    for (int i = 0; i < count; ++i) {
        const phraseState2& record = dictState[i];
        if (part == 0 && record.state == 1) {
            continue;
        }
        if (gMode == kTestMode) {
            if (record.questionIter <= primaryIter) {
                candidates.push_back(i);
            }
            best = 0;
            continue;
        }
        const int e = lastUse(i);
        const Vec2 pair
            = static_cast<size_t>(i) < phrasesStates.size() ? phrasesStates[static_cast<size_t>(i)] : Vec2 {};
        // Summed before the eligibility check, so resting phrases also weigh in the average that
        // decides on new ones.
        if (part == 0 && e != 0) {
            ++asked;
            sumX += pair.x;
            sumY += pair.y;
        }

        bool eligible = false;
        if (part == 0) {
            // With spacing 3, gameIter 20 and primaryIter 10, a phrase last asked at 16 may come
            // again (19 < 20), one asked at 17 may not, and one asked at 10 or before may in any
            // case.
            eligible = e <= primaryIter || e + spacing < gameIter;
        } else if (gameMode < kTestMode) {
            // gameMode is tested because gMode carries only the rating choice, 1 or 2, when wrong
            // answers are picked. Below test mode a wrong answer must have been asked as a
            // question before.
            eligible = record.questionIter != 0 && e + spacing < gameIter;
        } else {
            eligible = e == 0 || e + spacing < gameIter;
        }
        if (!eligible) {
            continue;
        }

        float r = pair.x;
        int m = 0;
        if (gMode == 2) {
            r = pair.y;
            m = 1;
        } else if (gMode == 1 && part == 0) {
            const float x = pair.x;
            const float t = dictListenRateThreshold;
            if (x >= t) {
                // The listening rating mapped onto [t, 1], so listening questions join once reading is good.
                const float g = t + (1.0f - t) * pair.y;
                // With t = 0.6, x = 0.8 and a listening rating of 0.25, g is 0.7, so r becomes 0.7
                // and the phrase leans to listening (m = 1).
                r = std::min(x, g);
                m = g < x ? 1 : 0;
                // x >= t and x < 1 together mean t < 1, so the division below has no zero divisor.
                if (x < 1.0f && g < 1.0f) {
                    // Lets the stronger skill be asked at times. For x = 0.8, g = 0.7, t = 0.6 the
                    // upper bound is 1 - 0.25 * 0.5 = 0.875, and a draw above 0.5 flips the mode.
                    // The wider the gap, the closer the bound comes to 0.5 and the rarer the flip.
                    const float u = learning::DrawFloat(
                        services.random, 0.0f, 1.0f - std::fabs(x - g) / (1.0f - t) * 0.5f);
                    if (u > 0.5f) {
                        m = g >= x ? 1 : 0;
                    }
                }
            }
        }

        if (part == 0 && e == 0) {
            // Only the first unasked phrase in record order is remembered; it stays out of the
            // candidates until pass 2 admits it.
            if (fresh < 0) {
                fresh = i;
                freshMode = m;
            }
            continue;
        }
        if (part == 0 && r < dictIntroRateThreshold) {
            // The first weak phrase discards the stronger candidates gathered so far. The flag
            // also blocks pass 2, so no new phrase enters while an eligible one is weak.
            if (r < best || !weak) {
                candidates = {i};
                best = r;
                weak = true;
                modes[static_cast<size_t>(i)] = m;
            } else if (r == best) {
                candidates.push_back(i);
                modes[static_cast<size_t>(i)] = m;
            }
            continue;
        }
        if (weak) {
            continue;
        }
        if (r < best) {
            candidates = {i};
            best = r;
            modes[static_cast<size_t>(i)] = m;
        } else if (r == best) {
            candidates.push_back(i);
            modes[static_cast<size_t>(i)] = m;
        }
    }

    // Pass 2: a new phrase enters while the asked ones keep up with the target curve.
    if (!weak && fresh >= 0) {
        const float sum = freshMode == 1 ? sumY : sumX;
        // The first phrase enters without a division by zero. After that, four asked phrases with
        // a sum of 2.8 average 0.7 and admit a new one if LearnFun(4) is at most 0.7.
        if (asked == 0 || sum / static_cast<float>(asked) >= LearnFun(asked)) {
            candidates = {fresh};
            modes[static_cast<size_t>(fresh)] = freshMode;
            // Keeps the check for fully learned phrases below from stopping a new phrase.
            best = 0;
        }
    }
    if (candidates.empty()) {
        return false;
    }

    // A learn lesson of fully learned phrases goes on only once the level is complete.
    if (gMode == 1 && part == 0 && best >= 1) {
        int total = 0;
        if (gameLevel == kFavouritesLevel) {
            total = favState.total;
        } else if (gameLevel >= 0 && static_cast<size_t>(gameLevel) < levelStates.size()) {
            total = levelStates[static_cast<size_t>(gameLevel)].total;
        }
        // A level outside levelStates keeps total 0 and so stops here too.
        if (total != 100) {
            return false;
        }
    }

    int picked = candidates.front();
    if (gMode == kTestMode) {
        picked = candidates[static_cast<size_t>(
            learning::DrawInt(services.random, 0, static_cast<int>(candidates.size())))];
    } else {
        // The up to three least recently used candidates to the front, oldest first.
        const size_t ordered = std::min<size_t>(candidates.size() - 1, 3);
        // A partial selection sort: only the front places are settled, and a single candidate
        // needs no pass.
        for (size_t p = 0; p < ordered; ++p) {
            for (size_t q = p + 1; q < candidates.size(); ++q) {
                if (lastUse(candidates[q]) < lastUse(candidates[p])) {
                    std::swap(candidates[p], candidates[q]);
                }
            }
        }
        // A pick weighted by how long ago each of them was used.
        const size_t weighted = std::min<size_t>(candidates.size(), 3);
        int sum = 0;
        for (size_t j = 0; j < weighted; ++j) {
            // With gameIter 20 and last uses 5, 12 and 18 the weights are 15, 8 and 2. Of the
            // draws 0 to 24, 0-14 pick the first, 15-22 the second and 23-24 the third.
            sum += gameIter - lastUse(candidates[j]);
        }
        const int w = learning::DrawInt(services.random, 0, sum);
        int running = 0;
        for (size_t j = 0; j < weighted; ++j) {
            running += gameIter - lastUse(candidates[j]);
            if (running > w) {
                picked = candidates[j];
                break;
            }
        }
    }
    id = picked;
    mode = modes[static_cast<size_t>(picked)];
    return true;
}

// Builds one round: the question, its direction and the shuffled or sorted answers. On false the
// question and its mode are already overwritten with 0, while the answer list still holds the
// previous round.
bool main::DictionaryGenerate()
{
    IterNext();
    if (!DictionaryGeneratePhrase(0, gameMode, gameQuestion, gameQuestionMode)) {
        return false;
    }
    dictState[gameQuestion].questionIter = gameIter;

    // Reversal: a written question of the learn and reading modes may show the native text instead.
    if ((gameMode == 1 || gameMode == 4) && gameQuestionMode == 0 && gameReverseTask >= 0
        && static_cast<size_t>(gameReverseTask) < gameReverseTaskArray.size()) {
        const float p = gameReverseTaskArray[static_cast<size_t>(gameReverseTask)];
        if (p > 0) {
            const float u = learning::DrawFloat(services.random, 0.0f, 1.0f);
            if (u <= p) {
                gameQuestionModeReverse = true;
            }
        }
    }

    std::vector<int> answers {gameQuestion};
    // The stamp keeps the question itself from being picked as a wrong answer below.
    dictState[gameQuestion].answerIter = gameIter;
    gameAnswerStages.clear();
    gameAnswerStageMax = 0;

    if (gameMode == 3) {
        // The answer's letters as pieces, then a few distractor letters from other phrases.
        answers.clear();
        const std::string answer = static_cast<size_t>(gameQuestion) < phrasesDest.size()
            ? phrasesDest[static_cast<size_t>(gameQuestion)]
            : "";
        for (char32_t c : platform::text::ToCodePoints(answer)) {
            if (platform::text::IsWhiteSpace(c)) {
                continue;
            }
            // In this mode answers holds indices into gameAnswerStages, not phrase ids. "Big cat"
            // gives b, i, g, c, a, t with indices 0 to 5; repeated letters each keep their own
            // piece.
            gameAnswerStages.push_back(platform::text::ToLowerInvariant(platform::text::FromCodePoint(c)));
            answers.push_back(static_cast<int>(gameAnswerStages.size()) - 1);
        }
        gameAnswerStageMax = static_cast<int>(gameAnswerStages.size());
        // The draw gives 1 or 2, as the upper bound is excluded. Short answers get more on top: 2
        // letters add 2 (1.5 rounded to even), 6 letters add 0.
        int extra = learning::DrawInt(services.random, 1, 3);
        // A phrase without letters gets no share of its own.
        if (gameAnswerStageMax > 0) {
            extra += learning::RoundHalfEven(3.0f / static_cast<float>(gameAnswerStageMax));
        }
        int added = 0;
        // The limit of five phrases ends the search when they offer no new letters, so fewer than
        // extra may be added.
        for (int attempt = 0; attempt < 5 && added < extra && !phrasesDest.empty(); ++attempt) {
            const int other = learning::DrawInt(services.random, 0, static_cast<int>(phrasesDest.size()));
            for (char32_t c : platform::text::ToCodePoints(phrasesDest[static_cast<size_t>(other)])) {
                if (platform::text::IsWhiteSpace(c) || c == U'-' || c == U'\'') {
                    continue;
                }
                std::string piece = platform::text::ToLowerInvariant(platform::text::FromCodePoint(c));
                if (std::find(gameAnswerStages.begin(), gameAnswerStages.end(), piece)
                    != gameAnswerStages.end()) {
                    continue;
                }
                gameAnswerStages.push_back(std::move(piece));
                answers.push_back(static_cast<int>(gameAnswerStages.size()) - 1);
                if (++added >= extra) {
                    break;
                }
            }
        }
    } else {
        const int rateBy = gameQuestionMode == 1 ? 2 : 1;
        // The texts the buttons will show. A wrong answer that looks like the question or like
        // another answer would let the learner answer by matching, or not at all.
        auto shown = [this](int index, bool native) {
            const size_t i = static_cast<size_t>(index);
            if (native) {
                return i < phrasesSrc.size() ? FirstAlternative(phrasesSrc[i]) : std::string();
            }
            return i < phrasesDest.size() ? phrasesDest[i] : std::string();
        };
        const bool nativeAnswers = !gameQuestionModeReverse;
        // Seeded with the question as displayed and the right answer, so a wrong answer matching
        // either is passed over.
        std::vector<std::string> texts {shown(gameQuestion, !nativeAnswers), shown(gameQuestion, nativeAnswers)};
        // Phrases passed over rest as if never picked.
        std::vector<std::pair<int, int>> passedOver;
        // n counts accepted answers only. The loop still ends, because every pick is stamped with
        // gameIter and drops out of the next call; a small list yields fewer than four.
        for (int n = 0; n < 4;) {
            int wrong = 0;
            int wrongMode = 0;
            if (!DictionaryGeneratePhrase(1, rateBy, wrong, wrongMode)) {
                break;
            }
            const std::string text = shown(wrong, nativeAnswers);
            const bool repeats = !text.empty()
                && std::any_of(texts.begin(), texts.end(), [&text](const std::string& other) {
                       return platform::text::EqualsIgnoreCaseInvariant(other, text);
                   });
            if (repeats) {
                passedOver.emplace_back(wrong, dictState[wrong].answerIter);
                dictState[wrong].answerIter = gameIter;
                continue;
            }
            texts.push_back(text);
            answers.push_back(wrong);
            dictState[wrong].answerIter = gameIter;
            ++n;
        }
        // Restored only after the loop, since an earlier reset would let the same phrase be picked
        // again.
        for (const auto& [index, answerIter] : passedOver) {
            dictState[index].answerIter = answerIter;
        }
    }

    gameAnswerList.clear();
    if (gameMode == 3) {
        const platform::text::Collator& collator = CurrentCollator();
        for (size_t i = 0; i < answers.size(); ++i) {
            // Only the indices move, so gameAnswerStages keeps the spelling order. For "Big cat"
            // without extra letters the list becomes 4, 0, 3, 2, 1, 5 (a, b, c, g, i, t).
            for (size_t j = i + 1; j < answers.size(); ++j) {
                if (collator.Compare(gameAnswerStages[static_cast<size_t>(answers[i])],
                        gameAnswerStages[static_cast<size_t>(answers[j])])
                    > 0) {
                    std::swap(answers[i], answers[j]);
                }
            }
        }
        gameAnswerList = std::move(answers);
    } else {
        // Drawing without replacement shuffles the answers, so the right one does not stay first.
        while (!answers.empty()) {
            const int position = learning::DrawInt(services.random, 0, static_cast<int>(answers.size()));
            gameAnswerList.push_back(answers[static_cast<size_t>(position)]);
            answers.erase(answers.begin() + position);
        }
    }
    return true;
}

} // namespace wordvane
