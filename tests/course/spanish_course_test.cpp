// The Spanish course: its word counts, the analyser's lemmas, the content rules on a small
// fixture, and the full course as the builder writes it.

#include "course_builder.h"
#include "platform/pack_format.h"
#include "platform/vorbis.h"
#include "platform/zip_archive.h"
#include "spanish_course.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <set>
#include <sqlite3.h>
#include <sstream>

namespace wordvane::course {
namespace {

namespace fs = std::filesystem;

// Checks the Spanish course from its raw sources up to the finished packs. The small tests work on
// fixture data: word counts are parsed, forms are traced to lemmas, counts are shared among those
// lemmas, and phrases are laid out in levels. The last test builds the full course in a temporary
// folder, reads translations from the catalogue and phrases and voices from the packs, and holds
// them to the content rules. The lemma test needs the analyser's dictionary to be installed at the
// path below.
const char* const kAnalyser = "/usr/share/apertium/apertium-eng-spa/spa-eng.automorf.bin";

TEST(SpanishCounts, UnigramsMergeTheirSpellingsAndLeaveMarkersAndPairsOut)
{
    // "Casa" and "casa" add up to 30 + 12 = 42, and "Árbol" and "árbol" to 7 + 2 = 9, so the
    // folding must reach beyond ASCII. The sentence marker, the line whose count is not a number
    // and the pair in the 2-grams section must leave no entry.
    const std::string model
        = "\\data\\\nngram 1=6\nngram 2=1\n\n\\1-grams:\n1 <s>\n30 Casa\n12 casa\n5 perro\n"
          "x gato\n7 Árbol\n2 árbol\n\n\\2-grams:\n3 la casa\n\n\\end\\\n";
    const std::unordered_map<std::string, int64_t> counts = ParseUnigramCounts(model);
    EXPECT_EQ(counts, (std::unordered_map<std::string, int64_t> {{"casa", 42}, {"perro", 5}, {"árbol", 9}}));
}

TEST(SpanishCounts, FormsCountForTheirLemmas)
{
    // The results run parallel to this list: position 1 in lemmas and in classes belongs to "fue".
    // Changing the order means changing the indices below.
    const std::vector<std::string> words {
        "casa", "fue", "perros", "como", "xyzzyq", "madrid", "comer", "rápido"};
    std::string error;
    std::vector<char> classes;
    auto lemmas = AnalyseSpanishWords(kAnalyser, words, error, &classes);
    ASSERT_TRUE(lemmas.has_value()) << error;
    ASSERT_EQ(lemmas->size(), words.size());
    // Looks for one lemma among several, so the checks do not depend on the order in which the
    // analyser lists them.
    auto has = [&](size_t word, const std::string& lemma) {
        const std::vector<std::string>& of = (*lemmas)[word];
        return std::find(of.begin(), of.end(), lemma) != of.end();
    };
    EXPECT_TRUE(has(0, "casa"));
    EXPECT_TRUE(has(1, "ser") && has(1, "ir"));
    EXPECT_EQ((*lemmas)[2], std::vector<std::string> {"perro"});
    EXPECT_TRUE(has(3, "como") && has(3, "comer"));
    EXPECT_TRUE((*lemmas)[4].empty()) << "a word the analyser does not know";
    // The class of a word as a word of its own; a plural is not one.
    EXPECT_EQ(classes, (std::vector<char> {'n', 0, 0, 0, 0, 0, 'v', 'a'}));

    const std::unordered_map<std::string, int64_t> forms {
        {"casa", 10}, {"fue", 8}, {"perros", 6}, {"perro", 3}, {"como", 20}, {"xyzzyq", 2}};
    std::vector<std::vector<std::string>> given = *lemmas;
    // Position 5 is "madrid"; its analysis is replaced by the marker for names, whatever the
    // analyser said.
    given[5] = {kProperNoun};
    const std::unordered_map<std::string, int64_t> counts = LemmaCounts(forms, words, given);
    EXPECT_EQ(counts.at("casa"), 10) << "a form that is a lemma counts for itself alone";
    // The 8 of "fue" is split evenly between its two lemmas, 4 each.
    EXPECT_EQ(counts.at("ser"), 4) << "a form of two lemmas is shared out";
    EXPECT_EQ(counts.at("ir"), 4);
    // The expected 6 is the count of "perros"; the 3 given for the form "perro" is not added to
    // it.
    EXPECT_EQ(counts.at("perro"), 6) << "the plural counts for the singular";
    // "como" could also come from "comer", but being a lemma itself it keeps all 20, and "comer"
    // gets no entry at all.
    EXPECT_EQ(counts.at("como"), 20);
    EXPECT_EQ(counts.count("comer"), 0u);
    // A word without any lemma keeps its count under its own spelling.
    EXPECT_EQ(counts.at("xyzzyq"), 2);
    EXPECT_EQ(counts.count("madrid"), 0u) << "a name counts for nothing";
}

TEST(SpanishContent, UsablePhrases)
{
    for (const char* good : {"hola", "mañana", "buenos días", "y", "pingüino"})
        EXPECT_TRUE(UsableSpanishPhrase(good)) << good;
    // The list covers the empty text, a capital, punctuation, the separators "=" and "|", a
    // leading and a doubled space, and a phrase of four words. "x" fails although the single
    // letter "y" passes above, because "y" is a Spanish word.
    for (const char* bad : {"", "Madrid", "qué?", "uno, dos", "a=b", "x", " hola", "hola  amigo",
             "tres|cuatro", "de nada por favor"})
        EXPECT_FALSE(UsableSpanishPhrase(bad)) << bad;
}

// An English course level of fixture words: "eN" is English, "sN" its Spanish, and every other
// language has a translation of its own.
CoursePhrase EnglishPhrase(const std::string& english, const std::string& spanish, const std::string& russian)
{
    CoursePhrase phrase;
    phrase.text = english;
    // French and Portuguese are derived from the English text, so distinct English words never
    // clash there. Any clash of main translations among the fixture words is thus set up through
    // the Russian argument.
    phrase.translations
        = {{"ru", russian}, {"es", spanish}, {"fr", "fr " + english}, {"pt", "pt " + english}};
    return phrase;
}

TEST(SpanishContent, WrittenLevelsFirstThenTheMostUsedWordsUnderTheQualityRules)
{
    // Fixture Spanish words of letters only: "zab", "zac", ... so that alphabetical order is the
    // opposite of the count order given below.
    std::vector<CoursePhrase> english;
    std::unordered_map<std::string, int64_t> counts;
    std::vector<std::string> spanish;
    for (int i = 0; i < 40; ++i) {
        // The second letter changes every 20 words and the third within them: 0 gives "zaa", 20
        // gives "zba", 38 gives "zbs" and 39 gives "zbt". The third letter stops at "t" and the
        // second at "b", which leaves "zca", "zcb" and "zzz" free for the special cases.
        const std::string word
            = std::string("z") + static_cast<char>('a' + i / 20) + static_cast<char>('a' + i % 20);
        spanish.push_back(word);
        counts[word] = 100 + i; // the later in the alphabet, the more used
        english.push_back(EnglishPhrase("word" + std::to_string(i), word, "слово " + std::to_string(i)));
    }
    // One that answers itself in every alternative; a blocked one; a second English word for
    // "zbs"; "zca", whose Russian main translation is word 39's ("zbt").
    english.push_back(EnglishPhrase("hotel", "hotel", "отель"));
    // The high count makes sure that the word is left out for answering itself and not for being
    // rare; the same holds for the blocked word below.
    counts["hotel"] = 10000;
    english.push_back(EnglishPhrase("rude", "zzz", "грубо"));
    counts["zzz"] = 10000;
    english.push_back(EnglishPhrase("more", "zbs", "ещё"));
    english.push_back(EnglishPhrase("twin", "zca", "слово 39|близнец"));
    counts["zca"] = 5000;
    // The most used of all: the first word after the written phrases, ending their last level.
    english.push_back(EnglishPhrase("first", "zcb", "первый"));
    counts["zcb"] = 9000;
    std::vector<CourseLevel> englishLevels(1);
    englishLevels[0].phrases = english;

    SpanishSources sources;
    // The sources hold pointers to the English levels and the counts, so both must outlive the
    // call to BuildSpanishContent.
    sources.english = &englishLevels;
    sources.counts = &counts;
    sources.blocked = {"zzz"};
    const int levelCount = 3; // the written phrases fill about two
    std::vector<CourseLevel> levels = BuildSpanishContent(sources, levelCount);
    ASSERT_EQ(levels.size(), static_cast<size_t>(levelCount));
    EXPECT_EQ(levels[0].phrases.front().text, "hola");
    EXPECT_EQ(levels[0].phrases.front().translations.at("en"), "hello");
    std::vector<std::string> texts;
    std::map<std::string, size_t> levelOf;
    // These pointers lead into levels, which must not be changed while byText is in use.
    std::map<std::string, const CoursePhrase*> byText;
    for (size_t l = 0; l < levels.size(); ++l) {
        ASSERT_EQ(levels[l].phrases.size(), static_cast<size_t>(kPhrasesPerLevel));
        for (const CoursePhrase& phrase : levels[l].phrases) {
            // Phrases are gathered across all levels in lesson order, so a position in texts also
            // tells which of two phrases from different levels comes first.
            texts.push_back(phrase.text);
            levelOf[phrase.text] = l;
            byText[phrase.text] = &phrase;
        }
    }
    EXPECT_EQ(levelOf.count("hotel"), 0u) << "it answers itself";
    EXPECT_EQ(levelOf.count("zzz"), 0u) << "blocked";
    // After the written phrases the most used first, never in the alphabet's order.
    const auto at = [&texts](const std::string& text) {
        return std::find(texts.begin(), texts.end(), text) - texts.begin();
    };
    // This must hold before the loop below: for a missing word, at() gives the size of the list,
    // and the loop would run over every phrase.
    ASSERT_EQ(levelOf.count("zcb"), 1u);
    // All the fixture words start with "z", so a phrase with that initial before "zcb" would be a
    // counted word placed among the written ones. The search is tied to position 0 and does not
    // look further into the text.
    for (size_t k = 0; k < static_cast<size_t>(at("zcb")); ++k)
        EXPECT_EQ(texts[k].rfind("z", 0), std::string::npos) << texts[k] << " comes before the words";
    // The chain follows the counts: 9000 for "zcb", 5000 for "zca", then 138, 137 and 136 for
    // "zbs", "zbr" and "zbq".
    EXPECT_LT(at("zcb"), at("zca"));
    EXPECT_LT(at("zca"), at("zbs"));
    EXPECT_LT(at("zbs"), at("zbr"));
    EXPECT_LT(at("zbr"), at("zbq"));
    // "zbt" shares its Russian main translation with "zca": it waits for another level.
    EXPECT_NE(levelOf.count("zbt") ? levelOf["zbt"] : levels.size(), levelOf["zca"]);
    EXPECT_EQ(byText["zbs"]->translations.at("en"), "word38|more") << "both English words of one Spanish";
    for (const CourseLevel& level : levels) {
        std::set<std::string> russian;
        for (const CoursePhrase& phrase : level.phrases) {
            const std::string& ru = phrase.translations.at("ru");
            // The main translation is the part before the first "|", so "слово 39|близнец" counts
            // as "слово 39". Without a separator the whole text is taken.
            EXPECT_TRUE(russian.insert(ru.substr(0, ru.find('|'))).second) << ru << " twice in a level";
        }
    }
    // Every phrase is translated into every native language.
    for (const CourseLevel& level : levels) {
        for (const CoursePhrase& phrase : level.phrases) {
            for (const std::string& code : SpanishNativeCodes())
                EXPECT_FALSE(phrase.translations.count(code) == 0 || phrase.translations.at(code).empty())
                    << phrase.text << " " << code;
        }
    }
}

// --- The full Spanish course ---

std::map<std::string, std::vector<uint8_t>> PackFiles(const fs::path& packsDir, int packId)
{
    // Turns a pack back into its files, keyed by file name. The pack is first converted to an
    // ordinary zip with its key, then extracted and read into memory. A failure at any step
    // returns an empty map, which the caller notices by the missing phrases.txt.
    std::map<std::string, std::vector<uint8_t>> files;
    const fs::path cache = packsDir.parent_path() / "cache";
    std::error_code error;
    // The cache folder is shared by successive calls, so it is emptied first; files left from
    // another pack would otherwise be counted in this one.
    fs::remove_all(cache, error);
    fs::create_directories(cache);
    const fs::path zip = cache / "zip";
    if (!platform::ScramblePackFile((packsDir / platform::PackFileName(packId)).string(), zip.string(),
            platform::PackKey(platform::ProductSettings {}, packId)))
        return files;
    std::unique_ptr<platform::ZipArchive> archive = platform::ZipArchive::OpenFile(zip.string());
    if (!archive || archive->ExtractAll(cache.string()) != platform::ZipOutcome::Ok)
        return files;
    for (const fs::directory_entry& entry : fs::directory_iterator(cache)) {
        // The archive lies in the folder it is extracted to and is not part of its own contents.
        if (entry.path().filename() == "zip")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename().string()]
            = std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    fs::remove_all(cache, error);
    return files;
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    // getline yields no piece after a final separator, so "a|b|" gives two parts and a closing
    // line break in phrases.txt adds no empty line. An empty piece in the middle is kept, and an
    // empty text gives no parts.
    while (std::getline(in, part, separator))
        parts.push_back(part);
    return parts;
}

TEST(SpanishCourse, TheFullCourseIsTranslatedVoicedAndFreeOfAmbiguousQuestions)
{
    std::string folder = (fs::temp_directory_path() / "wordvane-spanish-XXXXXX").string();
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const fs::path dataDir = folder;
    CourseBuildOptions options;
    options.dataDir = dataDir.string();
    options.levels = 1;
    options.spanishLevels = platform::kSpanishCourseLevels;
    // Only the machine translations shipped beside the sources: the same course on every machine.
    options.runTranslator = false;
    CourseBuildResult result = BuildCourse(options);
    ASSERT_TRUE(result.ok) << result.error;
    const int total = platform::kSpanishCourseLevels * kPhrasesPerLevel;
    EXPECT_EQ(result.phrasesByCourse[kSpanishCourseLanguage], total);
    for (const std::string& code : SpanishNativeCodes())
        EXPECT_EQ(result.translatedByCourse[kSpanishCourseLanguage][code], total) << code;

    std::map<std::string, std::map<std::string, std::string>> translations; // native -> phrase -> text
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(
            sqlite3_open_v2((dataDir / "catalog.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* rows = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db,
                      "SELECT native, phrase, translation FROM translations WHERE learned = 'es'", -1, &rows,
                      nullptr),
            SQLITE_OK);
        while (sqlite3_step(rows) == SQLITE_ROW) {
            // SQLite's text pointer lasts only until the next step or finalize, so the value is
            // copied into a string at once.
            auto text = [rows](int c) {
                return std::string(reinterpret_cast<const char*>(sqlite3_column_text(rows, c)));
            };
            translations[text(0)][text(1)] = text(2);
        }
        sqlite3_finalize(rows);
        sqlite3_close(db);
    }
    std::ifstream blockFile(options.spanishBlockListFile);
    const std::set<std::string> blocked = ParseBlockList(
        std::string(std::istreambuf_iterator<char>(blockFile), std::istreambuf_iterator<char>())).words;
    // With an empty block list the check on blocked phrases would pass for any course.
    ASSERT_FALSE(blocked.empty());

    // Declared outside the loop over levels, so a phrase may occur only once in the whole course,
    // capitals aside.
    std::set<std::string> seen;
    size_t longestRun = 0;
    for (int level = 0; level < platform::kSpanishCourseLevels; ++level) {
        SCOPED_TRACE("level " + std::to_string(level + 1));
        std::map<std::string, std::vector<uint8_t>> pack
            = PackFiles(dataDir / "packs", platform::PackId(level, kSpanishCourseLanguage));
        ASSERT_EQ(pack.count("phrases.txt"), 1u);
        const std::string phraseText(pack["phrases.txt"].begin(), pack["phrases.txt"].end());
        const std::vector<std::string> lines = Split(phraseText, '\n');
        ASSERT_EQ(lines.size(), static_cast<size_t>(kPhrasesPerLevel));
        // One entry per phrase plus phrases.txt; a missing voice or a stray file changes the
        // number.
        ASSERT_EQ(pack.size(), static_cast<size_t>(kPhrasesPerLevel) + 1) << "a voice per phrase";
        for (const auto& [name, bytes] : pack) {
            if (name == "phrases.txt")
                continue;
            platform::VorbisDecodeResult decoded = platform::DecodeVorbis(bytes.data(), bytes.size());
            ASSERT_EQ(decoded.status, platform::VorbisStatus::Ok) << name;
            EXPECT_EQ(decoded.audio.channels, 1) << name;
            // A tenth of a second at least: at 16000 frames a second that would be 1600 frames.
            EXPECT_GE(decoded.audio.frames, decoded.audio.sampleRate / 10)
                << name << ": a spoken word at least";
        }
        // The whole level is gathered before its translations are checked, since an alternative
        // may clash with a phrase that comes later in the level.
        std::set<std::string> levelTexts;
        for (const std::string& text : lines)
            levelTexts.insert(FoldCase(text));
        // Starts anew with each level, so two phrases may share a main translation as long as they
        // are in different levels.
        std::map<std::string, std::string> mains;
        size_t run = 1;
        for (size_t k = 0; k < lines.size(); ++k) {
            const std::string& text = lines[k];
            EXPECT_TRUE(seen.insert(FoldCase(text)).second) << "twice: " << text;
            EXPECT_EQ(blocked.count(FoldCase(text)), 0u) << "blocked: " << text;
            // Counts neighbours in rising byte order: "casa", "comer", "dar" make a run of 3, and
            // "agua" after them starts again at 1. The count does not carry over from one level to
            // the next.
            run = k > 0 && lines[k - 1] < text ? run + 1 : 1;
            longestRun = std::max(longestRun, run);
            for (const std::string& code : SpanishNativeCodes()) {
                auto found = translations[code].find(text);
                ASSERT_NE(found, translations[code].end()) << code << " " << text;
                const std::vector<std::string> alternatives = Split(found->second, '|');
                ASSERT_FALSE(alternatives.empty()) << code << " " << text;
                EXPECT_LE(alternatives.size(), 3u) << code << " " << found->second;
                for (const std::string& alternative : alternatives) {
                    EXPECT_FALSE(alternative.empty()) << code << " " << found->second;
                    EXPECT_EQ(alternative.find_first_of("()[]{}_=;:.0123456789*#@/"), std::string::npos)
                        << code << " " << text << " = " << found->second;
                    // An alternative equal to the phrase itself is let through here, because the
                    // phrase is always in levelTexts and would be found there.
                    if (FoldCase(alternative) != FoldCase(text)) {
                        EXPECT_EQ(levelTexts.count(FoldCase(alternative)), 0u)
                            << code << ": " << text << " = " << found->second
                            << " is another phrase of the level";
                    }
                }
                // In the first two levels a phrase may have itself as its main translation; from
                // the third on it may not. A later alternative may still repeat the phrase.
                if (level >= 2) {
                    EXPECT_NE(FoldCase(alternatives.front()), FoldCase(text)) << code << " answers itself";
                }
                // The key joins the native language and the folded main translation, so equal
                // words in different languages do not clash. emplace keeps the earlier entry, and
                // other then names the phrase that took the translation first.
                auto [other, fresh] = mains.emplace(code + " " + FoldCase(alternatives.front()), text);
                EXPECT_TRUE(fresh) << code << ": " << text << " and " << other->second << " share "
                                   << alternatives.front();
            }
        }
    }
    // A level read in alphabetical order would be a dictionary page, not a lesson.
    EXPECT_LE(longestRun, 6u);

    std::ostringstream report;
    std::string error;
    ASSERT_TRUE(PrintCourseReport(dataDir.string(), report, error)) << error;
    EXPECT_NE(report.str().find("Spanish course"), std::string::npos) << report.str();
    EXPECT_NE(report.str().find("levels 1-2: hola = hello / привет / salut / olá"), std::string::npos)
        << report.str();
    // The report must give full coverage for each native language, with the same total on both
    // sides of "of".
    for (const std::string& code : SpanishNativeCodes())
        EXPECT_NE(
            report.str().find("  " + code + "  " + std::to_string(total) + " of " + std::to_string(total)),
            std::string::npos)
            << report.str();
    std::error_code ignored;
    fs::remove_all(dataDir, ignored);
}

} // namespace
} // namespace wordvane::course
