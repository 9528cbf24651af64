// A lesson whose level pack and translations are not on the device yet: the real service on
// loopback serves both.

#include "play_rig.h"
#include "service/service_fixture.h"

namespace wordvane::testing {
namespace {

namespace svc = service::testing;

void PlayLessonThatDownloadsItsPack(double downloadSeconds)
{
    const std::filesystem::path folder = svc::MakeTempFolder();
    ASSERT_FALSE(folder.empty());
    struct Cleanup {
        std::filesystem::path path;
        ~Cleanup() { std::filesystem::remove_all(path); }
    } cleanup {folder};

    // The service's catalog: one level pack with voices, and the translations of its phrases.
    svc::WriteCatalog(folder, 3, 1, {});
    std::vector<std::string> phrases;
    const std::string voice = PlayRig::Voice();
    for (int i = 0; i < 30; ++i) {
        phrases.push_back(ForeignPhrase(0, i));
        svc::AddTranslation(folder, "en", "es", phrases.back(), "es " + std::to_string(i));
    }
    const int pack = platform::PackId(0, kLearned);
    auto bytes = course::BuildPackFile(
        platform::ProductSettings {}, pack, phrases, std::vector<std::string>(phrases.size(), voice));
    ASSERT_TRUE(bytes);
    svc::WriteBytes(folder / "packs" / platform::PackFileName(pack), *bytes);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder / "catalog.db").c_str(), &db), SQLITE_OK);
    svc::ExecSql(db,
        "INSERT OR REPLACE INTO packs VALUES(" + std::to_string(pack) + ", 1, '"
            + platform::PackFileName(pack) + "')");
    sqlite3_close(db);

    service::ServiceOptions options;
    options.dataFolder = folder.string();
    service::Service server(options);
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;

    PlayRig rig;
    rig.levels = 1;
    rig.Begin();
    main& app = *rig.app;
    const std::string base = server.BaseUrl();
    app.siteUrl = base + "wordvanemulti/";
    app.dictionaryUrl = base + "dictionary/";
    app.gameLessonSize = 0;

    rig.Choose(0, 1);
    bool downloaded = false;
    ASSERT_TRUE(rig.StepUntil(
        [&] {
            if (app.state == 45 && !downloaded && downloadSeconds > 0) {
                // The download takes this long before its answer is polled.
                rig.driver.runtime().clock().Advance(downloadSeconds);
            }
            downloaded = downloaded || app.state == 45;
            return app.state == 133 || (app.state == 135 && app.questionState == 2);
        },
        2000))
        << "state " << app.state;
    ASSERT_EQ(app.state, 135);
    EXPECT_TRUE(downloaded) << "the missing pack was fetched first";
    EXPECT_EQ(rig.store->GetInt(storage::LevelPackMarkerKey(pack), 0), 1);
    ASSERT_EQ(app.phrasesSrc.size(), 30u);
    EXPECT_EQ(app.phrasesDest[4], ForeignPhrase(0, 4));
    EXPECT_EQ(app.phrasesSrc[4], "es 4");
    EXPECT_TRUE(rig.store->HasKey(storage::TranslationKey(pack, kNative)));

    for (int q = 0; q < 8; ++q) {
        ASSERT_TRUE(rig.AnswerRight()) << "question " << q;
    }
    EXPECT_EQ(app.state, 145);
    EXPECT_FALSE(rig.StoredLevel(0).Count() == 0);
    server.Stop();
}

TEST(PlayOnline, LessonDownloadsItsPackAndTranslationsThenPlays)
{
    PlayLessonThatDownloadsItsPack(0);
}

// Reading the packs has its own time once they are on disk: a slow download that succeeds must
// not end the lesson with the loading timeout.
TEST(PlayOnline, ASlowButSuccessfulDownloadStillStartsTheLesson)
{
    PlayLessonThatDownloadsItsPack(60);
}

} // namespace
} // namespace wordvane::testing
