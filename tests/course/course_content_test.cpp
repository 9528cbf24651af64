// Which phrases the demo course holds and in which order.

#include "course_builder.h"
#include "course_content.h"
#include "support/dictd_texts.h"

#include <gtest/gtest.h>
#include <set>

namespace wordvane::course {
namespace {

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// What a phrase may not hold: the app joins phrases with "," in its translation request, the
// service answers "phrase=translation" lines, and the phrase list is one phrase per line.
bool TravelsSafely(const std::string& text)
{
    return !text.empty() && text.find_first_of(",=\r\n") == std::string::npos;
}

TEST(CourseContent, UsableHeadwords)
{
    struct Case {
        const char* headword;
        bool usable;
    };
    for (const Case& c : {
             Case {"house", true},
             Case {"a", true},
             Case {"good morning", true},
             Case {"full-grown", true},
             Case {"o'clock", true},
             Case {"x", false},
             Case {"Bucharest", false},
             Case {"café", false},
             Case {"water-", false},
             Case {"one two three four", false},
             Case {"a  b", false},
             Case {"", false},
             Case {"counter-revolutionary", true},
             Case {"counter-revolutionaries", true},
             Case {"counter-revolutionary act", false},
         }) {
        EXPECT_EQ(UsableHeadword(c.headword), c.usable) << c.headword;
    }
}

TEST(CourseContent, WrittenPhrasesFillTheFirstLevelsWithAllFourTranslations)
{
    const std::vector<CoursePhrase>& written = WrittenPhrases();
    ASSERT_EQ(written.size() % kPhrasesPerLevel, 0u);
    std::set<std::string> seen;
    for (const CoursePhrase& phrase : written) {
        EXPECT_TRUE(TravelsSafely(phrase.text)) << phrase.text;
        EXPECT_TRUE(seen.insert(Lower(phrase.text)).second) << phrase.text;
        for (const char* code : {"ru", "es", "fr", "pt"}) {
            auto it = phrase.translations.find(code);
            ASSERT_NE(it, phrase.translations.end()) << phrase.text << " " << code;
            EXPECT_EQ(it->second.find_first_of("=\r\n"), std::string::npos) << it->second;
        }
    }
}

TEST(CourseContent, DictionaryPhrasesComeCommonAndShortFirst)
{
    test::DictdTexts texts;
    test::DictdTexts texts2;
    auto add = [](test::DictdTexts& into, const std::string& word, const std::string& meaning) {
        into.Add(word, word + " /x/\n" + meaning + "\n");
    };
    // "zebra" and "hotel" are known to both, the rest to one; "house" is on the common list.
    for (const char* word : {"zebra", "hotel", "ox", "quixotic", "house", "hello", "Paris"})
        add(texts, word, std::string("t-") + word);
    for (const char* word : {"zebra", "hotel"})
        add(texts2, word, std::string("u-") + word);
    DictdDictionary first = DictdDictionary::Parse(texts.index, texts.dict);
    DictdDictionary second = DictdDictionary::Parse(texts2.index, texts2.dict);

    size_t written = WrittenPhrases().size();
    int levels = static_cast<int>(written / kPhrasesPerLevel) + 1;
    // Five dictionary phrases cannot fill a level of thirty.
    EXPECT_EQ(BuildCourseContent({{"es", &first}, {"fr", &second}}, levels).size(),
        static_cast<size_t>(levels - 1));

    for (int i = 0; i < 30; ++i)
        add(texts, "filler" + std::string(1, static_cast<char>('a' + i % 26)) + std::string(i / 26, 'a'),
            "f");
    DictdDictionary padded = DictdDictionary::Parse(texts.index, texts.dict);
    std::vector<CourseLevel> course = BuildCourseContent({{"es", &padded}, {"fr", &second}}, levels);
    ASSERT_EQ(course.size(), static_cast<size_t>(levels));
    for (size_t i = 0; i < written; ++i)
        EXPECT_EQ(course[i / kPhrasesPerLevel].phrases[i % kPhrasesPerLevel].text, WrittenPhrases()[i].text);
    const std::vector<CoursePhrase>& last = course.back().phrases;
    std::vector<std::string> firstFive;
    for (size_t i = 0; i < 5; ++i)
        firstFive.push_back(last[i].text);
    // The common word, then short words known to both dictionaries before rarer ones.
    EXPECT_EQ(firstFive, (std::vector<std::string> {"house", "hotel", "ox", "zebra", "fillera"}));
    EXPECT_EQ(
        last[1].translations, (std::map<std::string, std::string> {{"es", "t-hotel"}, {"fr", "u-hotel"}}));
    EXPECT_EQ(last[2].translations, (std::map<std::string, std::string> {{"es", "t-ox"}}));
    for (const CoursePhrase& phrase : last) {
        EXPECT_NE(phrase.text, "Paris");
        EXPECT_NE(phrase.text, "hello"); // already a written phrase
    }
}

TEST(CourseContent, FullCourseFromTheInstalledDictionariesCoversEveryLevel)
{
    std::vector<DictdDictionary> dictionaries;
    std::vector<NativeDictionary> natives;
    dictionaries.reserve(NativeLanguageSources().size());
    for (const NativeLanguageSource& source : NativeLanguageSources()) {
        std::string error;
        auto dictionary = DictdDictionary::Load(std::string("/usr/share/dictd/") + source.stem, error);
        ASSERT_TRUE(dictionary.has_value()) << error;
        dictionaries.push_back(std::move(*dictionary));
        natives.push_back({source.code, &dictionaries.back()});
    }
    std::vector<CourseLevel> course = BuildCourseContent(natives, kDefaultLevelCount);
    ASSERT_EQ(course.size(), static_cast<size_t>(kDefaultLevelCount));
    std::set<std::string> seen;
    size_t translated = 0;
    for (size_t level = 0; level < course.size(); ++level) {
        EXPECT_EQ(course[level].number, static_cast<int>(level));
        ASSERT_EQ(course[level].phrases.size(), static_cast<size_t>(kPhrasesPerLevel)) << level;
        for (const CoursePhrase& phrase : course[level].phrases) {
            EXPECT_TRUE(TravelsSafely(phrase.text)) << phrase.text;
            EXPECT_TRUE(seen.insert(Lower(phrase.text)).second) << "twice: " << phrase.text;
            EXPECT_FALSE(phrase.translations.empty()) << phrase.text;
            for (const auto& [code, translation] : phrase.translations) {
                EXPECT_EQ(translation.find_first_of("=\r\n"), std::string::npos) << translation;
                EXPECT_EQ(translation.find("||"), std::string::npos) << translation;
            }
            translated += phrase.translations.size();
        }
    }
    // Most phrases are known to several of the four dictionaries.
    EXPECT_GT(translated, 2 * seen.size());
    // Short and common first: the last levels' phrases are longer on average than the first.
    auto averageLength = [&](size_t from, size_t to) {
        size_t letters = 0, count = 0;
        for (size_t level = from; level < to; ++level) {
            for (const CoursePhrase& phrase : course[level].phrases) {
                letters += phrase.text.size();
                ++count;
            }
        }
        return static_cast<double>(letters) / static_cast<double>(count);
    };
    EXPECT_LT(averageLength(2, 20), averageLength(166, 186));
}

} // namespace
} // namespace wordvane::course
