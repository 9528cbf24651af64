/*
 * Checks how a dictionary answer becomes cached translations, first on plain strings and then
 * through the controller. The text tests parse phrase=translation lines into pairs and lay them
 * out in the order of a level's phrases. The fixture tests set up a round with Prepare(), then
 * call Translation() frame by frame against servers on the loopback address until it returns a
 * non-zero code. What they check is that code and the keys left in an in-memory settings store.
 * The controller runs on a manual clock that moves only when a test advances it.
 */
#include "core/controller.h"
#include "online/translation.h"
#include "platform/clock.h"
#include "platform/http_client.h"
#include "platform/settings_store.h"
#include "service/service_fixture.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <httplib.h>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace wordvane {
namespace {

namespace fs = std::filesystem;
using translation::Pair;

// A line is kept only if it holds exactly one "=" with something after it, while the part before
// may be empty. A bad line costs only itself: "a=b=c" is dropped and the "d=e" below it is still
// read.
TEST(TranslationAnswer, KeepsOnlyWholePairsInAnswerOrder)
{
    struct Case {
        const char* what;
        std::string answer;
        std::vector<Pair> pairs;
    };
    const std::vector<Case> cases = {
        {"alternatives stay together", "Hello=Hola|Buenos días\n", {{"Hello", "Hola|Buenos días"}}},
        {"carriage returns and blank lines", "\r\na=1\r\n\r\n\nb=2\r\n", {{"a", "1"}, {"b", "2"}}},
        {"a last line without a line feed", "a=1\nb=2", {{"a", "1"}, {"b", "2"}}},
        {"a translation holding = is dropped", "a=b=c\nd=e\n", {{"d", "e"}}},
        {"an empty translation is dropped", "a=\nb=2\n", {{"b", "2"}}},
        {"an empty phrase part is a pair", "=nothing\n", {{"", "nothing"}}},
        {"a line without = is dropped", "just text\n", {}},
        {"the service's answer for no known phrase", "\n", {}},
        {"an empty answer", "", {}},
        {"duplicates are all kept, in order", "x=1\nX=2\n", {{"x", "1"}, {"X", "2"}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(translation::ParseAnswer(c.answer), c.pairs) << c.what;
    }
}

// Entry n of the cache belongs to line n, so a phrase without a match must still write "#" or
// later entries would shift up. Matching ignores case beyond ASCII too, but punctuation and
// accents must agree.
TEST(TranslationAnswer, CacheHoldsOneLinePerPhraseWithHashForTheUnknown)
{
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::vector<Pair> pairs;
        std::string cache;
    };
    const std::vector<Pair> hello = {{"Hello", "Hola|Buenos días"}};
    const std::vector<Case> cases = {
        {"case does not count", {"hello"}, hello, "Hola|Buenos días\r\n"},
        {"punctuation does", {"Hello!"}, hello, "#\r\n"},
        {"the first matching pair wins", {"HELLO"}, {{"hello", "first"}, {"Hello", "second"}}, "first\r\n"},
        {"case of other scripts", {"Ёж"}, {{"ёж", "hedgehog"}}, "hedgehog\r\n"},
        {"accents count", {"cafe"}, {{"café", "coffee"}}, "#\r\n"},
        {"an empty last line gets its own line", {"Hello", ""}, hello, "Hola|Buenos días\r\n#\r\n"},
        {"an empty phrase part answers the empty line", {"Hello", ""}, {{"", "x"}}, "#\r\nx\r\n"},
        {"no lines", {}, hello, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(translation::CacheText(c.lines, c.pairs), c.cache) << c.what;
    }
}

TEST(TranslationAnswer, TranslationsAndPhrasesLongerThanRealOnesAreNotUsed)
{
    // One byte over the limit against exactly the limit: the first must be refused and the second
    // accepted, which pins the bound as inclusive.
    const std::string longText(translation::kMaxTranslationBytes + 1, 'x');
    const std::string fullText(translation::kMaxTranslationBytes, 'y');
    // The long text appears once as a translation and once as a phrase, as both sides are limited.
    // The short pair at the end proves that reading goes on after a refused line.
    const std::string answer = "a=" + longText + "\nb=" + fullText + "\n" + longText + "=c\nd=1\n";
    const std::vector<Pair> pairs = translation::ParseAnswer(answer);
    EXPECT_EQ(pairs, (std::vector<Pair> {{"b", fullText}, {"d", "1"}}));
    EXPECT_EQ(
        translation::CacheText({"a", "B", longText, "d"}, pairs), "#\r\n" + fullText + "\r\n#\r\n1\r\n");
    // Handed in directly, too long a pair still caches "#".
    EXPECT_EQ(translation::CacheText({"a"}, {{"a", longText}}), "#\r\n");
}

TEST(TranslationAnswer, NoMorePairsAreReadThanAskedFor)
{
    std::string answer;
    for (int i = 0; i < 100000; ++i) {
        answer += "p" + std::to_string(i) + "=t\n";
    }
    // The answer holds far more pairs than the cap for three phrases, so the size check below
    // shows that reading stops at the cap.
    const std::vector<Pair> pairs = translation::ParseAnswer(answer, translation::AnswerPairsFor(3));
    ASSERT_EQ(pairs.size(), translation::AnswerPairsFor(3));
    // With a cap of N the last pair is p(N-1), so the first pairs of the answer are kept and the
    // rest is cut off.
    EXPECT_EQ(pairs.back().phrase, "p" + std::to_string(translation::AnswerPairsFor(3) - 1));
}

TEST(TranslationAnswer, ManyPairsAndPhrasesAreMatchedByKey)
{
    std::vector<Pair> pairs;
    std::vector<std::string> lines;
    for (int i = 0; i < 20000; ++i) {
        pairs.push_back({"Phrase " + std::to_string(i), "t" + std::to_string(i)});
        lines.push_back("PHRASE " + std::to_string(19999 - i));
    }
    const std::string cache = translation::CacheText(lines, pairs);
    EXPECT_TRUE(cache.starts_with("t19999\r\nt19998\r\n"));
    EXPECT_TRUE(cache.ends_with("t1\r\nt0\r\n"));
}

TEST(TranslationAnswer, PhrasesFieldStartsWithACommaAndSeparatesLevelsByOne)
{
    // Every phrase has its own comma in front, also the first of a level. The two commas in a row
    // come from the empty third phrase, not from the step to the next level.
    EXPECT_EQ(translation::PhrasesField({{"a", "b", ""}, {"c"}}), ",a,b,,c");
    EXPECT_EQ(translation::PhrasesField({}), "");
    EXPECT_EQ(translation::CacheKey(1203, 6), "level_1203_6");
}

// A listening socket that never accepts: requests to it wait for ever.
class SilentListener {
public:
    SilentListener()
    {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port, which getsockname() then reads back. If a step
        // before that fails, port_ stays 0 and the test can notice.
        address.sin_port = 0;
        if (fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
            && listen(fd_, 4) == 0) {
            socklen_t length = sizeof address;
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
            port_ = ntohs(address.sin_port);
        }
    }
    ~SilentListener()
    {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    int Port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

class TranslationTest : public service::testing::ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        Services services;
        services.store = store_.get();
        services.clock = &clock_;
        services.http = &http_;
        controller_ = &scene_.CreateRoot("Main").AddComponent<main>(services);
        // These two values give the request path its "en/ru" ending, and the 1 is also the last
        // part of the cache keys.
        app().gameLangSrc = 1;
        app().gameLangDest = 0;
    }

    void TearDown() override
    {
        http_.AbortAll();
        ServiceTest::TearDown();
    }

    main& app() { return *controller_; }

    // The service closes every connection after its answer, so stopping it never waits for an
    // idle connection the client keeps for reuse.
    void StartClosingService()
    {
        service::ServiceOptions options;
        options.dataFolder = folder_.string();
        service_ = std::make_unique<service::Service>(options);
        service_->Http().set_keep_alive_max_count(1);
        std::string error;
        ASSERT_TRUE(service_->Start(&error)) << error;
    }

    // What the lesson loader prepares before it polls.
    void Prepare(std::vector<int> levels, std::vector<std::vector<std::string>> lines)
    {
        // The two lists run in parallel: lines[i] holds the phrases of levels[i].
        app().transLevels = std::move(levels);
        app().transPhrases = std::move(lines);
        // State 0 starts a new round. Without it Translation() would go on returning the code of
        // the round before.
        app().infoData.state = 0;
        // Built from the controller's copy because lines has already been moved from.
        app().infoData.postVals = {"phrases", translation::PhrasesField(app().transPhrases)};
    }

    // Frames until Translation stops working, bounded in time.
    int Run()
    {
        // Real time is needed here because clock_ stands still during the loop. A round that never
        // ends returns 0 after ten seconds and fails the caller's check instead of hanging.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int result = 0;
        while (std::chrono::steady_clock::now() < until) {
            http_.Poll();
            result = app().Translation();
            if (result != 0) {
                return result;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return result;
    }

    std::string Url(int port) const { return "http://127.0.0.1:" + std::to_string(port) + "/dictionary/"; }

    // Members are destroyed in reverse order, so scene_ goes before the store, clock and client
    // whose addresses its controller was given.
    std::unique_ptr<platform::SettingsStore> store_ = platform::SettingsStore::OpenInMemory();
    platform::Clock clock_ {platform::Clock::Mode::Manual, 0.1};
    platform::HttpClient http_;
    platform::Scene scene_;
    main* controller_ = nullptr;
};

TEST_F(TranslationTest, TheServicesAnswerFillsTheCacheWithHashWhereNoPairMatched)
{
    service::testing::WriteCatalog(folder_, 1, 1, {});
    service::testing::AddTranslation(folder_, "en", "ru", "Hello", "Привет|Здравствуйте");
    service::testing::AddTranslation(folder_, "en", "ru", "Good night", "Спокойной ночи");
    // The same phrase in another language must not turn up in the answer for "en/ru".
    service::testing::AddTranslation(folder_, "en", "es", "Hello", "Hola");
    StartClosingService();
    app().dictionaryUrl = Url(service_->Port());

    Prepare({3, 17}, {{"Hello", "Unknown phrase", ""}, {"Good night"}});
    EXPECT_EQ(Run(), 1);
    // Level 3 is stored under 300 and level 17 under 1700. Level 3 has three phrases, so three
    // entries: the match, "#" for the unknown phrase and "#" for the empty one.
    EXPECT_EQ(store_->GetString("level_300_1"), "Привет|Здравствуйте\r\n#\r\n#\r\n");
    EXPECT_EQ(store_->GetString("level_1700_1"), "Спокойной ночи\r\n");
    EXPECT_FALSE(store_->HasKey("level_300_2"));
    // Done stays done until the loader starts a new round.
    EXPECT_EQ(app().Translation(), 1);

    // A level none of whose phrases is known still gets its cache.
    Prepare({5}, {{"Nothing known", "Nor this"}});
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(store_->GetString("level_500_1"), "#\r\n#\r\n");
}

TEST_F(TranslationTest, FailuresCacheNothingAndReportTheirCode)
{
    service::testing::WriteCatalog(folder_, 1, 1, {});
    StartClosingService();
    const int port = service_->Port();

    // A native language without a code asks for an address the service does not serve.
    app().dictionaryUrl = Url(port);
    app().gameLangSrc = 4;
    Prepare({3}, {{"Hello"}});
    EXPECT_EQ(Run(), -2);
    EXPECT_EQ(app().Translation(), -2);

    // The service gone: a connection error.
    service_->Stop();
    app().gameLangSrc = 1;
    Prepare({3}, {{"Hello"}});
    EXPECT_EQ(Run(), -1);

    // An empty answer.
    httplib::Server empty;
    empty.Post(R"(/dictionary/info/en/ru)",
        [](const httplib::Request&, httplib::Response& response) { response.set_content("", "text/plain"); });
    empty.set_keep_alive_max_count(1);
    // The port is bound before the thread starts, so its number is known and an early request
    // waits in the queue instead of being refused.
    int emptyPort = empty.bind_to_any_port("127.0.0.1");
    std::thread serving([&empty] { empty.listen_after_bind(); });
    app().dictionaryUrl = Url(emptyPort);
    Prepare({3}, {{"Hello"}});
    EXPECT_EQ(Run(), -13);
    // listen_after_bind() returns only once the server is stopped, so joining first would block
    // for ever.
    empty.stop();
    serving.join();

    // Both keys are checked because the first round ran with language 4 and the others with 1.
    EXPECT_FALSE(store_->HasKey("level_300_1"));
    EXPECT_FALSE(store_->HasKey("level_300_4"));
}

TEST_F(TranslationTest, AnAnswerLargerThanARealOneFailsAndCachesNothing)
{
    httplib::Server endless;
    // Set by the test thread and read by the server's thread, hence atomic.
    std::atomic<bool> stopping {false};
    endless.Post(
        R"(/dictionary/info/en/ru)", [&stopping](const httplib::Request&, httplib::Response& response) {
            // The provider is called again as long as it returns true, so this answer has no end
            // and only the client's size limit can finish the request.
            response.set_chunked_content_provider("text/plain", [&stopping](size_t, httplib::DataSink& sink) {
                static const std::string line = "Hello=" + std::string(900, 'x') + "\n";
                return !stopping && sink.write(line.data(), line.size());
            });
        });
    endless.set_keep_alive_max_count(1);
    const int port = endless.bind_to_any_port("127.0.0.1");
    std::thread serving([&endless] { endless.listen_after_bind(); });
    app().dictionaryUrl = Url(port);
    Prepare({3}, {{"Hello"}});
    EXPECT_EQ(Run(), -3);
    EXPECT_FALSE(store_->HasKey("level_300_1"));
    stopping = true;
    endless.stop();
    serving.join();
}

TEST_F(TranslationTest, NoAnswerWithinTenTimesTheTimeoutIsADeadlineError)
{
    SilentListener listener;
    ASSERT_GT(listener.Port(), 0);
    app().dictionaryUrl = Url(listener.Port());
    // The limit is ten times this value, 20 seconds on the manual clock. 19.5 seconds is still
    // waiting, and one more second makes 20.5 and passes it.
    app().infoReqTimeout = 2;
    Prepare({3}, {{"Hello"}});
    EXPECT_EQ(app().Translation(), 0);
    EXPECT_EQ(app().infoData.state, 1);
    EXPECT_EQ(app().Translation(), 0);
    EXPECT_EQ(app().infoData.state, 2);
    clock_.Advance(19.5);
    http_.Poll();
    EXPECT_EQ(app().Translation(), 0);
    EXPECT_EQ(app().infoData.state, 2);
    clock_.Advance(1.0);
    // The call that meets the deadline still returns 0, and the code comes out one call later.
    EXPECT_EQ(app().Translation(), 0);
    EXPECT_EQ(app().Translation(), -11);
    EXPECT_FALSE(store_->HasKey("level_300_1"));
}

TEST_F(TranslationTest, WithoutAnHttpClientTheRequestFailsAtOnce)
{
    platform::Scene scene;
    Services services;
    services.store = store_.get();
    // The clock is supplied but never advanced, so the result cannot come from a deadline. Only
    // the HTTP client is left unset.
    services.clock = &clock_;
    main& bare = scene.CreateRoot("Main").AddComponent<main>(services);
    bare.infoData.state = 0;
    bare.transLevels = {3};
    bare.transPhrases = {{"Hello"}};
    int result = 0;
    for (int frame = 0; frame < 10 && result == 0; ++frame) {
        result = bare.Translation();
    }
    EXPECT_EQ(result, -4);
}

} // namespace
} // namespace wordvane
