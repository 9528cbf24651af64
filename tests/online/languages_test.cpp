/*
 * Checks how the controller loads interface texts and steps through its two language selectors,
 * and how it opens the store page. InterfaceLoad joins a language name and the text lines of the
 * native language into phrasesInterface; the selectors move gameLangSrc and gameLangDest through a
 * table of level counts and save what changed. Each case builds its own rig with an empty
 * in-memory store, so a key found there was written by the call under test.
 */
#include "core/controller.h"
#include "online/languages.h"
#include "platform/resources.h"
#include "platform/settings_store.h"
#include "platform/url_opener.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace wordvane {
namespace {

namespace fs = std::filesystem;

std::string ResourcesRoot()
{
    // getenv gives null when the variable is unset, and a std::string must not be built from null,
    // hence the fallback to the source tree.
    const char* root = std::getenv("WORDVANE_RESOURCES");
    return root ? root : WORDVANE_SOURCE_DIR "/app/resources";
}

// Repeats the loader's numbering rule independently, so the expected entries can be compared with
// the real resources. A file that can't be opened gives an empty list.
std::vector<std::string> NonEmptyLines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        // The carriage return has to go before the emptiness check, or a blank line ending in
        // "\r\n" would count as a text and shift all later ones.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

// Member order matters: the controller holds pointers to the store, resources and opener, and
// members are destroyed in reverse order, so the scene goes before them. The controller pointer
// doesn't own its object, which was created inside the scene.
struct LanguageRig {
    std::unique_ptr<platform::SettingsStore> store = platform::SettingsStore::OpenInMemory();
    platform::Resources resources;
    platform::RecordingUrlOpener urls;
    platform::Scene scene;
    main* controller = nullptr;

    explicit LanguageRig(std::string root = ResourcesRoot())
        : resources(std::move(root))
    {
        Services services;
        services.store = store.get();
        services.resources = &resources;
        services.urls = &urls;
        controller = &scene.CreateRoot("Main").AddComponent<main>(services);
    }
    main& app() { return *controller; }
};

TEST(Languages, InterfaceTextsComeFromTheNativeLanguage)
{
    LanguageRig rig;
    rig.app().gameLangSrc = 1;
    rig.app().gameLangDest = 0;
    rig.app().InterfaceLoad();
    std::vector<std::string> names = NonEmptyLines(ResourcesRoot() + "/Languages/0/name");
    std::vector<std::string> texts = NonEmptyLines(ResourcesRoot() + "/Languages/1/interface");
    ASSERT_GE(names.size(), 2u);
    ASSERT_FALSE(texts.empty());
    // Entry 0 holds the native language's name and the texts follow from 1, which makes the list
    // one longer than the interface file.
    ASSERT_EQ(rig.app().phrasesInterface.size(), texts.size() + 1);
    EXPECT_EQ(rig.app().phrasesInterface[0], names[1]);
    EXPECT_EQ(rig.app().phrasesInterface[1], texts[0]);
    EXPECT_EQ(rig.app().phrasesInterface.back(), texts.back());

    // Loading again replaces the texts rather than adding to them.
    rig.app().gameLangSrc = 3;
    rig.app().InterfaceLoad();
    EXPECT_EQ(rig.app().phrasesInterface.size(),
        NonEmptyLines(ResourcesRoot() + "/Languages/3/interface").size() + 1);
    EXPECT_EQ(rig.app().phrasesInterface[0], names[3]);
}

TEST(Languages, BlankLinesAndCarriageReturnsDoNotShiftTheNumbering)
{
    // mkdtemp writes the final name over the X characters in place, so it needs a mutable buffer,
    // and pattern holds the real path afterwards.
    std::string pattern = (fs::temp_directory_path() / "wordvane_languages_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    fs::path root = pattern;
    fs::create_directories(root / "Languages/0");
    fs::create_directories(root / "Languages/2");
    std::ofstream(root / "Languages/0/name") << "English\r\nInglish\r\nInglés\r\n";
    // Mixes blank lines of both kinds and ends without a line break, so the last text must be kept
    // although nothing terminates it.
    std::ofstream(root / "Languages/2/interface") << "\n\nNivel\r\n\r\n\nAprender\n\r\nAjustes";
    {
        LanguageRig rig(root.string());
        rig.app().gameLangSrc = 2;
        rig.app().InterfaceLoad();
        EXPECT_EQ(rig.app().phrasesInterface,
            (std::vector<std::string> {"Inglés", "Nivel", "Aprender", "Ajustes"}));
        EXPECT_EQ(rig.app().InterfaceText(2), "Aprender");

        // A name resource without the native language's line still leaves text N at entry N.
        rig.app().gameLangSrc = 2;
        // There is no Languages/6 directory here, so no name is found; entry 0 stays as an empty
        // string, because leaving it out would move "Nivel" from 1 to 0.
        rig.app().gameLangDest = 6;
        rig.app().InterfaceLoad();
        EXPECT_EQ(
            rig.app().phrasesInterface, (std::vector<std::string> {"", "Nivel", "Aprender", "Ajustes"}));
    }
    fs::remove_all(root);
}

// 4 and 5 are gaps inside the table, 7 and -1 lie outside it; all four give an empty code.
TEST(Languages, CodesFollowTheTable)
{
    const std::vector<std::pair<int, std::string>> cases
        = {{0, "en"}, {1, "ru"}, {2, "es"}, {3, "fr"}, {4, ""}, {5, ""}, {6, "pt"}, {7, ""}, {-1, ""}};
    for (const auto& [id, code] : cases) {
        EXPECT_EQ(main::GetLanguagePref(id), code) << id;
    }
}

// In levelsMax the index is the language: a negative count marks a gap that is no language, 0 a
// language that can only be native, and a positive count one that can also be learned. For act, 1
// is a press on the title, which wraps round, 2 the left arrow, 3 the right arrow, and 0 only
// reports.
struct SelectorCase {
    const char* what;
    std::vector<int> levelsMax;
    int src;
    int dest;
    int act;
    int result;
    int srcAfter;
    int destAfter;
};

// The case's languages and language table, before the selector acts.
void Seat(LanguageRig& rig, const SelectorCase& c)
{
    rig.app().gameLevelsMax = c.levelsMax;
    rig.app().gameLangSrc = c.src;
    rig.app().gameLangDest = c.dest;
}

// Choosing the learned language as native works only if another one can be learned instead. With
// {186, 0, 0, 50, -1, -1, 0}, going left from 1 to 0 pushes the learned language from 0 to 3; with
// only 186 positive there is nowhere to go, so the step is refused and both stay.
TEST(Languages, NativeSelectorRefusesTheLearnedLanguageAndDoesNotWrapOnArrows)
{
    const std::vector<int> defaults {186, 0, 0, 0, -1, -1, 0};
    const std::vector<int> twoCourses {186, 0, 100, 0, -1, -1, 0};
    const std::vector<SelectorCase> cases = {
        {"right arrow on the last", defaults, 6, 0, 3, 6, 6, 0},
        {"title on the last wraps to the learned one, refused", defaults, 6, 0, 1, 6, 6, 0},
        {"left arrow reaches the learned one, refused", defaults, 1, 0, 2, 1, 1, 0},
        {"right arrow skips non-languages", defaults, 3, 0, 3, 6, 6, 0},
        {"left arrow skips non-languages", defaults, 6, 0, 2, 3, 3, 0},
        {"title steps up", defaults, 1, 0, 1, 2, 2, 0},
        {"report changes nothing", defaults, 2, 0, 0, 2, 2, 0},
        {"unknown act changes nothing", defaults, 2, 0, 7, 2, 2, 0},
        {"learned language moves to the first other learnable", {186, 0, 0, 50, -1, -1, 0}, 1, 0, 2, 0, 0, 3},
        {"learned language moves to the second when the first is taken", {186, 0, 0, 50, -1, -1, 0}, 1, 3, 1,
            2, 2, 3},
        {"learned language moves to the first when that is free", {186, 0, 0, 50, -1, -1, 0}, 2, 3, 1, 3, 3,
            0},
        {"two courses: an English native learns Spanish", twoCourses, 1, 0, 2, 0, 0, 2},
        {"two courses: a Spanish native learns English", twoCourses, 3, 2, 2, 2, 2, 0},
    };
    for (const SelectorCase& c : cases) {
        SCOPED_TRACE(c.what);
        LanguageRig rig;
        Seat(rig, c);
        EXPECT_EQ(rig.app().MenuLanguagesNative(c.act), c.result);
        EXPECT_EQ(rig.app().gameLangSrc, c.srcAfter);
        EXPECT_EQ(rig.app().gameLangDest, c.destAfter);
        bool changedSrc = c.srcAfter != c.src;
        bool changedDest = c.destAfter != c.dest;
        // A refused or reporting call must write nothing, so the key's presence has to match the
        // change exactly.
        EXPECT_EQ(rig.store->HasKey("0_src"), changedSrc);
        EXPECT_EQ(rig.store->HasKey("0_dest"), changedDest);
        if (changedSrc) {
            // The default of -9 is not a language index, so a missing value can't pass for a
            // stored one.
            EXPECT_EQ(rig.store->GetInt("0_src", -9), c.srcAfter);
            // The rig never loads the texts itself, so their presence shows that changing the
            // native language reloaded them.
            EXPECT_FALSE(rig.app().phrasesInterface.empty());
        }
        if (changedDest) {
            EXPECT_EQ(rig.store->GetInt("0_dest", -9), c.destAfter);
        }
    }
}

// Steps stop only at languages with a positive count that are not the native one. In the
// two-course table with native 0 and learned 2, the left arrow passes 1, which has no levels, and
// 0, which is native, so it stays at 2.
TEST(Languages, LearnedSelectorOnlyMovesAmongLearnableLanguages)
{
    const std::vector<int> defaults {186, 0, 0, 0, -1, -1, 0};
    const std::vector<int> twoCourses {186, 0, 100, 0, -1, -1, 0};
    const std::vector<SelectorCase> cases = {
        {"title with one learnable", defaults, 2, 0, 1, 0, 2, 0},
        {"left with one learnable", defaults, 2, 0, 2, 0, 2, 0},
        {"right with one learnable", defaults, 2, 0, 3, 0, 2, 0},
        {"right to the next learnable", {186, 0, 0, 50, -1, -1, 0}, 2, 0, 3, 3, 2, 3},
        {"right stops at the last learnable", {186, 0, 0, 50, -1, -1, 0}, 2, 3, 3, 3, 2, 3},
        {"title wraps to the first learnable", {186, 0, 0, 50, -1, -1, 0}, 2, 3, 1, 0, 2, 0},
        {"two courses: right from English to Spanish", twoCourses, 1, 0, 3, 2, 1, 2},
        {"two courses: an English native's left arrow never reaches English", twoCourses, 0, 2, 2, 2, 0, 2},
        {"two courses: an English native's title press stays on Spanish", twoCourses, 0, 2, 1, 2, 0, 2},
        {"two courses: a Spanish native's right arrow never reaches Spanish", twoCourses, 2, 0, 3, 0, 2, 0},
    };
    for (const SelectorCase& c : cases) {
        SCOPED_TRACE(c.what);
        LanguageRig rig;
        Seat(rig, c);
        EXPECT_EQ(rig.app().MenuLanguagesLearn(c.act), c.result);
        EXPECT_EQ(rig.app().gameLangDest, c.destAfter);
        // The learned selector gives way to the native language and must never move it, unlike the
        // native selector, which can move the learned one.
        EXPECT_EQ(rig.app().gameLangSrc, c.src);
        EXPECT_EQ(rig.store->HasKey("0_dest"), c.destAfter != c.dest);
        if (c.destAfter != c.dest) {
            EXPECT_EQ(rig.store->GetInt("0_dest", -9), c.destAfter);
        }
    }
}

// A stored index may be any int, so stepping must neither read outside the table nor count up from
// INT_MIN one by one.
TEST(Languages, ADamagedStoredIndexNeverLoopsAndStepsToAnAllowedOne)
{
    const std::vector<int> defaults {186, 0, 0, 0, -1, -1, 0};
    for (int stored : {4, 5, 7, 99, -1, -50, INT_MAX, INT_MIN}) {
        for (int act : {0, 1, 2, 3}) {
            SCOPED_TRACE("stored " + std::to_string(stored) + " act " + std::to_string(act));
            int native = languages::StepLanguage(defaults, stored, act, languages::kMayBeNative);
            int learned = languages::StepLanguage(defaults, stored, act, languages::kMayBeLearned);
            if (act == 0) {
                // Reporting hands back even a damaged index unchanged; repairing it is left to the
                // steps.
                EXPECT_EQ(native, stored);
                continue;
            }
            // Each arrow either reaches an allowed index or keeps what was stored.
            bool nativeAllowed = native >= 0 && native < 7 && defaults[static_cast<size_t>(native)] >= 0;
            EXPECT_TRUE(nativeAllowed || native == stored);
            // Index 0 is the only one with a positive count in this table, so it is the only place
            // a learned step can land.
            EXPECT_TRUE(learned == 0 || learned == stored);
        }
    }
    // The title always finds one; the arrows find one on their side of the table.
    EXPECT_EQ(languages::StepLanguage(defaults, 4, 1, 0), 6);
    EXPECT_EQ(languages::StepLanguage(defaults, 99, 1, 0), 0);
    EXPECT_EQ(languages::StepLanguage(defaults, 99, 2, 0), 6);
    // The last argument is the smallest count accepted: going left from beyond the end, 0 stops at
    // 6, while 1 passes on to 0, the only learnable index.
    EXPECT_EQ(languages::StepLanguage(defaults, INT_MAX, 2, 1), 0);
    EXPECT_EQ(languages::StepLanguage(defaults, INT_MIN, 3, 0), 0);
    // Nothing lies to the left of -1, so the arrow keeps the stored value.
    EXPECT_EQ(languages::StepLanguage(defaults, -1, 2, 0), -1);
    // With no allowed entry, or no table at all, the search has to end and give back the index it
    // started with.
    EXPECT_EQ(languages::StepLanguage({-1, -1}, 0, 1, 0), 0);
    EXPECT_EQ(languages::StepLanguage({}, 3, 1, 0), 3);

    // Through the controller: a damaged native index with a damaged learned one.
    LanguageRig rig;
    rig.app().gameLangSrc = 5;
    rig.app().gameLangDest = 4;
    EXPECT_EQ(rig.app().MenuLanguagesNative(1), 6);
    // The right arrow finds nothing to learn above 4 and leaves the damaged index in place; the
    // title press after it wraps round to 0.
    EXPECT_EQ(rig.app().MenuLanguagesLearn(3), 4);
    EXPECT_EQ(rig.app().MenuLanguagesLearn(1), 0);
}

TEST(Languages, TheStorePageOpensWithTheAppsId)
{
    LanguageRig rig;
    rig.app().GameUpdateApp();
    // The opener only records addresses, and comparing the whole list also proves that the page
    // was requested exactly once.
    EXPECT_EQ(
        rig.urls.opened, (std::vector<std::string> {"market://details?id=com.FernquillGames.WordvaneMulti"}));
}

} // namespace
} // namespace wordvane
