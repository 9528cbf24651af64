// The dictd reader over small hand-made dictionaries that show the quirks of the real ones.

#include "dictd_dictionary.h"
#include "support/dictd_texts.h"

#include <gtest/gtest.h>

namespace wordvane::course {
namespace {

// Digits follow the Base64 alphabet, so in "ud3" u is 46, d is 29 and 3 is 55, which makes 190327.
// The row of eleven A's would be zero by value but is refused for its length: eleven digits of six
// bits need 66 bits, more than a 64-bit size holds.
TEST(DictdNumber, DecodesBase64DigitsMostSignificantFirst)
{
    struct Case {
        const char* text;
        std::optional<size_t> value;
    };
    for (const Case& c : {
             Case {"A", 0},
             Case {"B", 1},
             Case {"/", 63},
             Case {"BA", 64},
             Case {"ud3", 46 * 4096 + 29 * 64 + 55},
             Case {"", std::nullopt},
             Case {"A*", std::nullopt},
             Case {"AAAAAAAAAAA", std::nullopt},
         }) {
        EXPECT_EQ(DecodeDictdNumber(c.text), c.value) << c.text;
    }
}

// Length marks, stress marks and spaces are left out: "wɔːtər" has six characters but five sounds.
// Characters have to be counted rather than bytes, since several of these signs take two bytes.
TEST(DictdPronunciation, CountsSoundsNotMarks)
{
    EXPECT_EQ(PronunciationLength("wɔːtər"), 5u);
    EXPECT_EQ(PronunciationLength("ˈaɹəl sˈiː"), 6u);
    EXPECT_EQ(PronunciationLength(""), 0u);
}

// Each entry text is laid out one after another in the dictionary text.
using Fixture = test::DictdTexts;

// Each entry shows one quirk. The second "go" has six sounds for a two-letter headword, a sign
// that its text belongs to a longer expression. The first "water" is a side meaning listed before
// the main one, and "fullgrown" is an index key without the hyphen of its headword.
DictdDictionary Sample()
{
    Fixture f;
    f.Add("00databaseinfo", "This is the database's own description\n");
    f.Add("go", "go /gou/\n1. ir, dirigirse\n2. conducir\n");
    // A multi-word entry that lost the rest of its headword.
    f.Add("go", "go /goubæk/\nretroceder\n");
    f.Add("water", "water /wˈɔːtə/\nacuarela\n");
    f.Add("water", "water /wɔːtər/\n1. agua\n2. regar\n");
    f.Add("basic", "BASIC /beisik/\n1. linguagem (Beginner's Code), basic\n");
    f.Add("piece", "piece /piːs/\naqu‐, d'eau, qu', pedazo, primeira letra do alfabeto, x=y, a|b\n");
    f.Add("many", "many /meni/\nuno, dos, tres, cuatro, cinco, seis\n");
    f.Add("fullgrown", "full-grown /fˈʊl ɡɹˈəʊn/ <adj>\nadulto\n");
    // The offset ZZZZ decodes to 6657625, far past the end of this small text. Such a row must be
    // skipped without spoiling the others.
    f.index += "broken\tZZZZ\tB\n";
    return DictdDictionary::Parse(f.index, f.dict);
}

TEST(DictdDictionary, ReadsEntriesByIndexKeyAndSkipsTheDatabaseOwnOnes)
{
    DictdDictionary dictionary = Sample();
    EXPECT_EQ(dictionary.entries().count("00databaseinfo"), 0u);
    EXPECT_EQ(dictionary.entries().count("broken"), 0u);
    ASSERT_EQ(dictionary.entries().count("fullgrown"), 1u);
    // The headword comes from the entry text, not from the key. The slashes around the
    // pronunciation and the "<adj>" mark belong to neither field.
    const DictdEntry& entry = dictionary.entries().at("fullgrown").front();
    EXPECT_EQ(entry.headword, "full-grown");
    EXPECT_EQ(entry.pronunciation, "fˈʊl ɡɹˈəʊn");
    EXPECT_EQ(entry.senses, std::vector<std::string> {"adulto"});
}

// The limit applies to the joined list of all entries for a key: "water" with a limit of 1 gives
// only "agua" from the main entry. For "basic" the whole piece "linguagem (Beginner's Code)" goes,
// not just its note. The remaining "basic" is kept although it equals the headword, so leaving out
// such words is up to the caller.
TEST(DictdDictionary, TranslationsSkipTruncatedEntriesAndPutTheMainEntryFirst)
{
    DictdDictionary dictionary = Sample();
    struct Case {
        const char* key;
        size_t max;
        std::vector<std::string> expected;
    };
    for (const Case& c : {
             Case {"go", 4, {"ir", "dirigirse", "conducir"}},
             Case {"water", 4, {"agua", "regar", "acuarela"}},
             Case {"water", 1, {"agua"}},
             // Notes in brackets, word pieces, definitions and field separators are dropped.
             Case {"basic", 4, {"basic"}},
             Case {"piece", 4, {"d'eau", "pedazo"}},
             Case {"many", 4, {"uno", "dos", "tres", "cuatro"}},
             Case {"unknown", 4, {}},
         }) {
        EXPECT_EQ(dictionary.Translations(c.key, c.max), c.expected) << c.key << " " << c.max;
    }
}

TEST(DictdDictionary, ReadsTheInstalledDictionaries)
{
    std::string error;
    // The path has no extension, because a dictionary consists of an index file and a text file
    // with the same base name.
    std::optional<DictdDictionary> dictionary
        = DictdDictionary::Load("/usr/share/dictd/freedict-eng-fra", error);
    ASSERT_TRUE(dictionary.has_value()) << error;
    EXPECT_GT(dictionary->entries().size(), 1000u);
    EXPECT_EQ(dictionary->Translations("house", 4), std::vector<std::string> {"maison"});
    EXPECT_FALSE(DictdDictionary::Load("/usr/share/dictd/no-such-dictionary", error).has_value());
    // The error names the dictionary, so a caller can tell which one is missing.
    EXPECT_NE(error.find("no-such-dictionary"), std::string::npos);
}

} // namespace
} // namespace wordvane::course
