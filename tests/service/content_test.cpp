// The public side of the service: the info answer, pack downloads and the dictionary.

#include "service_fixture.h"
#include "support/raw_client.h"

#include <chrono>
#include <thread>

using namespace wordvane;
using namespace wordvane::service::testing;
using namespace std::chrono_literals;

namespace {

const std::string kApp(platform::kDefaultApplicationId);

class ContentTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        WriteCatalog(folder_, 3, 1,
            {{0, 1, "Hello\nGood morning\n"}, {100, 2, "Thank you\n"}, {1203, 3, "Level twelve\n"},
                {500, 1, "Five\n"}});
    }
};

} // namespace

TEST_F(ContentTest, InfoNamesThePacksChangedSinceTheClientsVersion)
{
    StartService();
    struct Case {
        std::string version;
        std::string answer;
    };
    // A fresh client (0) has seen the first build: it only refetches what changed after it.
    const Case cases[] = {
        {"0", "base|3|100,1203"},
        {"1", "base|3|100,1203"},
        {"2", "base|3|1203"},
        {"3", "base|3|"},
        {"17", "base|3|"},
    };
    for (const Case& c : cases) {
        auto result = PostForm("/wordvanemulti/info/" + c.version, {});
        ASSERT_TRUE(result) << c.version;
        EXPECT_EQ(result->status, 200);
        EXPECT_EQ(result->body, c.answer) << c.version;
    }
    // The app sends its credentials when it has them; the answer is the same.
    auto withAccount = PostForm("/wordvanemulti/info/2", {{"login", "someone"}, {"token", Token("x")}});
    ASSERT_TRUE(withAccount);
    EXPECT_EQ(withAccount->body, "base|3|1203");
}

TEST_F(ContentTest, InfoWithoutACatalogReportsAnEmptyCollection)
{
    fs::remove(folder_ / "catalog.db");
    StartService();
    auto result = PostForm("/wordvanemulti/info/0", {});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->body, "base|0|");
    auto pack = PostForm("/wordvanemulti/base/" + kApp + "/0", {});
    ASSERT_TRUE(pack);
    EXPECT_EQ(pack->status, 404);
}

TEST_F(ContentTest, PackDownloadIsTheStoredScrambledFile)
{
    StartService();
    for (int packId : {0, 1203}) {
        auto result = PostForm("/wordvanemulti/base/" + kApp + "/" + std::to_string(packId), {});
        ASSERT_TRUE(result);
        ASSERT_EQ(result->status, 200);
        std::vector<uint8_t> body(result->body.begin(), result->body.end());
        EXPECT_EQ(body, ReadBytes(folder_ / "packs" / platform::PackFileName(packId)));
        // The app's own procedure recovers the archive.
        platform::ScramblePackBytes(body, platform::PackKey(platform::ProductSettings {}, packId));
        auto archive = platform::ZipArchive::OpenMemory(body);
        ASSERT_NE(archive, nullptr) << packId;
        EXPECT_EQ(archive->EntryNames(), std::vector<std::string> {"phrases.txt"});
    }
}

TEST_F(ContentTest, UnknownPacksAppsAndPathsAreNotFound)
{
    // A catalog row pointing outside the packs folder is never followed.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder_ / "catalog.db").c_str(), &db), SQLITE_OK);
    ExecSql(db, "INSERT INTO packs VALUES(200, 1, '../catalog.db')");
    sqlite3_close(db);
    StartService();
    for (const std::string& path : {"/wordvanemulti/base/" + kApp + "/7",
             "/wordvanemulti/base/" + kApp + "/200", std::string("/wordvanemulti/base/com.example.Other/0"),
             "/wordvanemulti/base/" + kApp + "/x", "/wordvanemulti/base/" + kApp + "/-1",
             std::string("/wordvanemulti/info/abc"), std::string("/wordvanemulti/unknown"),
             std::string("/dictionary/info/EN/ru"), std::string("/other/info/0")}) {
        auto result = PostForm(path, {});
        ASSERT_TRUE(result) << path;
        EXPECT_EQ(result->status, 404) << path;
    }
    // Only POST is served.
    auto get = Client()->Get(("/wordvanemulti/base/" + kApp + "/0").c_str());
    ASSERT_TRUE(get);
    EXPECT_EQ(get->status, 404);
    // A version too large for any counter is a malformed request.
    auto huge = PostForm("/wordvanemulti/info/123456789012345678901234", {});
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->status, 400);
}

TEST_F(ContentTest, DictionaryAnswersOneLinePerKnownPhrase)
{
    AddTranslation(folder_, "en", "es", "Hello", "Hola|Buenos días");
    AddTranslation(folder_, "en", "es", "Good morning", "Buenos días");
    AddTranslation(folder_, "en", "ru", "Hello", "Привет");
    AddTranslation(folder_, "en", "es", "Broken", "a=b");
    std::string many;
    std::string expected;
    for (int i = 0; i < 100; ++i) {
        std::string phrase = "phrase " + std::to_string(i);
        if (i % 3 != 0) {
            AddTranslation(folder_, "en", "pt", phrase, "frase " + std::to_string(i));
            expected += phrase + "=frase " + std::to_string(i) + "\n";
        }
        many += "," + phrase;
    }
    StartService();
    // As the app sends it: a leading comma, levels and phrases joined by commas, an empty last line.
    auto result
        = PostForm("/dictionary/info/en/es", {{"phrases", ",Hello,Good morning,,Unknown,Broken,Hello,"}});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(result->body, "Hello=Hola|Buenos días\nGood morning=Buenos días\n");

    auto russian = PostForm("/dictionary/info/en/ru", {{"phrases", ",Hello,Good morning"}});
    ASSERT_TRUE(russian);
    EXPECT_EQ(russian->body, "Hello=Привет\n");

    // Knowing nothing is still an answer; an empty body would read as a failure in the app.
    auto none = PostForm("/dictionary/info/en/fr", {{"phrases", ",Hello"}});
    ASSERT_TRUE(none);
    EXPECT_EQ(none->status, 200);
    EXPECT_EQ(none->body, "\n");

    // A whole level's phrases, each asked twice: every known one is answered once, in the order asked.
    auto level = PostForm("/dictionary/info/en/pt", {{"phrases", many + many}});
    ASSERT_TRUE(level);
    EXPECT_EQ(level->body, expected);

    auto missing = PostForm("/dictionary/info/en/es", {{"words", "Hello"}});
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 400);
}

TEST_F(ContentTest, ARebuiltCatalogIsSeenWithoutARestart)
{
    StartService();
    auto before = PostForm("/wordvanemulti/info/0", {});
    ASSERT_TRUE(before);
    EXPECT_EQ(before->body, "base|3|100,1203");
    // The course builder may write a new catalog beside the old one and move it into place.
    fs::path rebuilt = folder_ / "rebuilt";
    WriteCatalog(rebuilt, 4, 1, {{0, 4, "Hello again\n"}});
    fs::rename(rebuilt / "catalog.db", folder_ / "catalog.db");
    // The catalog is held in memory and read again when the folder reports the change, which
    // takes a moment.
    std::string answer;
    for (int round = 0; round < 100 && answer != "base|4|0"; ++round) {
        auto after = PostForm("/wordvanemulti/info/0", {});
        ASSERT_TRUE(after);
        answer = after->body;
        if (answer != "base|4|0")
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(answer, "base|4|0");
    // A catalog changed in place is seen as well.
    AddTranslation(folder_, "en", "es", "Hello again", "Hola otra vez");
    for (int round = 0; round < 100 && answer != "Hello again=Hola otra vez\n"; ++round) {
        auto translated = PostForm("/dictionary/info/en/es", {{"phrases", "Hello again"}});
        ASSERT_TRUE(translated);
        answer = translated->body;
        if (answer != "Hello again=Hola otra vez\n")
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(answer, "Hello again=Hola otra vez\n");
}

// Tests and tools often start a service only to stop it again; that must never hang.
TEST_F(ContentTest, ContentAnswersAreTheLibrarysByteForByte)
{
    AddTranslation(folder_, "en", "es", "Hello", "Hola");
    AddTranslation(folder_, "en", "es", "Thank you", "Gracias");
    StartService();
    auto post = [](const std::string& path, const std::string& body, const std::string& fields = "") {
        return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: WordvaneMulti/1.0\r\nAccept: */*\r\n"
            + fields + "Content-Length: " + std::to_string(body.size())
            + "\r\nContent-Type: application/x-www-form-urlencoded\r\n\r\n" + body;
    };
    const std::string appInfo = post("/wordvanemulti/info/2", "login=someone&token=" + Token("x"));
    const std::string pack = "/wordvanemulti/base/" + kApp + "/";
    const std::string parts = "--b\r\nContent-Disposition: form-data; name=\"phrases\"\r\n\r\n,Hello\r\n--b--\r\n";
    const std::string multipart = "POST /dictionary/info/en/es HTTP/1.1\r\nContent-Type: multipart/form-data; "
                                  "boundary=b\r\nContent-Length: "
        + std::to_string(parts.size()) + "\r\n\r\n" + parts;
    struct Case {
        std::string name;
        std::string request;
        std::string firstStatus;
    };
    const Case cases[] = {
        {"the app's info request", appInfo, "200"},
        {"info without a body", "POST /wordvanemulti/info/0 HTTP/1.1\r\nContent-Length: 0\r\n\r\n", "200"},
        {"info without a length", "POST /wordvanemulti/info/0 HTTP/1.1\r\nHost: x\r\n\r\n", "200"},
        {"info, closing", post("/wordvanemulti/info/1", "", "Connection: close\r\n"), "200"},
        {"info, kept alive", post("/wordvanemulti/info/1", "", "connection: keep-alive\r\n"), "200"},
        {"info, closing in capitals", post("/wordvanemulti/info/1", "", "CONNECTION: Close\r\n") + appInfo, "200"},
        {"info, two connection fields", post("/wordvanemulti/info/1", "", "Connection: x\r\nConnection: close\r\n")
            + appInfo, "200"},
        {"info, a field with a tab", post("/wordvanemulti/info/1", "", "Connection:\tclose\r\n") + appInfo, "200"},
        {"info over HTTP/1.0", "POST /wordvanemulti/info/1 HTTP/1.0\r\nContent-Length: 0\r\n\r\n", "200"},
        {"info, version too large", post("/wordvanemulti/info/123456789012345678901234", ""), "400"},
        {"info, version not a number", post("/wordvanemulti/info/abc", ""), "404"},
        {"info, escaped path", post("/wordvanemulti/info/%32", ""), "200"},
        {"info with a query", post("/wordvanemulti/info/2?login=a", ""), "200"},
        {"info, plain text body", "POST /wordvanemulti/info/3 HTTP/1.1\r\nContent-Type: text/plain\r\n"
                                  "Content-Length: 3\r\n\r\nabc", "200"},
        {"pipelined, then closing", appInfo + post(pack + "0", "") + post("/wordvanemulti/info/0", "", "Connection: close\r\n")
            + appInfo, "200"},
        {"pack download", post(pack + "1203", "login=a&token=b"), "200"},
        {"unknown pack", post(pack + "7", ""), "404"},
        {"other app's pack", post("/wordvanemulti/base/com.example.Other/0", ""), "404"},
        {"pack asked in a range", post(pack + "0", "", "Range: bytes=2-5\r\n"), "200"},
        {"translations", post("/dictionary/info/en/es", "phrases=%2CHello%2CThank+you%2C%2CUnknown"), "200"},
        {"no translation known", post("/dictionary/info/en/es", "phrases=Nothing"), "200"},
        {"bad form: no phrases", post("/dictionary/info/en/es", "words=Hello"), "400"},
        {"bad form: phrases twice", post("/dictionary/info/en/es", "phrases=Hello&phrases=Thank+you"), "400"},
        {"bad form: phrases in the query and the body", post("/dictionary/info/en/es?phrases=a", "phrases=b"), "400"},
        {"bad form: not url-encoded", "POST /dictionary/info/en/es HTTP/1.1\r\nContent-Type: text/plain\r\n"
                                      "Content-Length: 13\r\n\r\nphrases=Hello", "400"},
        {"multipart form", multipart, "200"},
        {"compressible answer asked compressed", post("/wordvanemulti/info/0", "", "Accept-Encoding: gzip\r\n"), "200"},
        {"unknown route", post("/wordvanemulti/unknown", ""), "404"},
        {"GET of a content route", "GET /wordvanemulti/info/0 HTTP/1.1\r\n\r\n", "404"},
        {"HEAD of a content route", "HEAD " + pack + "0 HTTP/1.1\r\n\r\n", "404"},
        {"malformed request line", "POST /wordvanemulti/info/0 HTTP/9.9\r\nContent-Length: 0\r\n\r\n", "400"},
    };
    for (const Case& c : cases) {
        std::string own = service_->AnswerInMemory(c.request);
        EXPECT_EQ(own, service_->AnswerInMemory(c.request, "127.0.0.1", false)) << c.name;
        EXPECT_EQ(own.substr(0, 12), "HTTP/1.1 " + c.firstStatus) << c.name << ": " << own;
    }

    // Through a socket the loop thread writes the same answers.
    wordvane::test::RawClient client(service_->Port());
    ASSERT_TRUE(client.Connected());
    const std::string pipelined = appInfo + post(pack + "0", "") + post("/dictionary/info/en/es", "phrases=Hello");
    const std::string expected = service_->AnswerInMemory(pipelined, "127.0.0.1", false);
    ASSERT_TRUE(client.Send(pipelined));
    std::string received;
    for (auto until = std::chrono::steady_clock::now() + 3s;
         received.size() < expected.size() && std::chrono::steady_clock::now() < until;)
        received += client.Receive(100ms);
    EXPECT_EQ(received, expected);
}

TEST(ServiceLifetime, StopRightAfterStartReturns)
{
    fs::path folder = MakeTempFolder();
    ASSERT_FALSE(folder.empty());
    for (int round = 0; round < 20; ++round) {
        service::ServiceOptions options;
        options.dataFolder = folder.string();
        service::Service running(options);
        std::string error;
        ASSERT_TRUE(running.Start(&error)) << error;
        running.Stop();
    }
    fs::remove_all(folder);
}

TEST_F(ContentTest, OneCatalogServesBothCourses)
{
    WriteCatalog(folder_, 4, 1,
        {{0, 1, "Hello\n"}, {2, 4, "hola\nbuenos días\n"}, {102, 4, "gracias\n"}, {100, 2, "Thank you\n"}});
    AddTranslation(folder_, "en", "ru", "Hello", "Привет");
    AddTranslation(folder_, "es", "en", "hola", "hello|hi");
    AddTranslation(folder_, "es", "ru", "hola", "привет");
    AddTranslation(folder_, "es", "en", "buenos días", "good morning");
    StartService();
    auto info = PostForm("/wordvanemulti/info/3", {});
    ASSERT_TRUE(info);
    EXPECT_EQ(info->body, "base|4|2,102");
    auto pack = PostForm("/wordvanemulti/base/" + kApp + "/102", {});
    ASSERT_TRUE(pack);
    ASSERT_EQ(pack->status, 200);
    std::vector<uint8_t> body(pack->body.begin(), pack->body.end());
    platform::ScramblePackBytes(body, platform::PackKey(platform::ProductSettings {}, 102));
    ASSERT_NE(platform::ZipArchive::OpenMemory(body), nullptr);
    // Each course's dictionary answers for its own learned language only.
    const std::pair<std::string, std::string> asked[] = {
        {"/dictionary/info/es/en", "hola=hello|hi\nbuenos días=good morning\n"},
        {"/dictionary/info/es/ru", "hola=привет\n"},
        {"/dictionary/info/en/ru", "\n"},
    };
    for (const auto& [path, expected] : asked) {
        auto answer = PostForm(path, {{"phrases", ",hola,buenos días,gracias"}});
        ASSERT_TRUE(answer) << path;
        EXPECT_EQ(answer->status, 200) << path;
        EXPECT_EQ(answer->body, expected) << path;
    }
}
