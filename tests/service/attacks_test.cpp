// What one node does against clients that try to make it hold memory or workers: encoded bodies
// refused before they inflate, heads and bodies refused once past their bounds, slow and silent
// connections beside a client that is served at once, and every accepted connection answered or
// closed with a status.

#include "service_fixture.h"
#include "support/encoded_body.h"
#include "support/raw_client.h"

#include <brotli/encode.h>
#include <chrono>
#include <fstream>
#include <functional>
#include <zlib.h>

using namespace wordvane;
using namespace wordvane::service;
using namespace wordvane::service::testing;
using wordvane::test::RawClient;
using namespace std::chrono_literals;

namespace {

using wordvane::testing::Encoded;

const std::string kInfoRequest = "POST /wordvanemulti/info/0 HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                 "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 0\r\n\r\n";


// The peak resident size of this process (where the node runs) since the last reset, in KiB.
long PeakKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

std::string StatusLine(const std::string& answer)
{
    return answer.substr(0, answer.find("\r\n"));
}

class AttacksTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        WriteCatalog(folder_, 2, 1, {{0, 2, "Hello\n"}});
    }
};

} // namespace

TEST_F(AttacksTest, EncodedBodiesAreRefusedWithoutInflating)
{
    StartService();
    constexpr size_t kInflated = 48 * 1024 * 1024;
    for (const std::string coding : {"gzip", "deflate", "br"}) {
        const std::string body = Encoded(coding, kInflated);
        ASSERT_LT(body.size(), ServiceOptions::kDefaultMaxBodyBytes) << coding;
        ResetPeak();
        const long before = PeakKiB();
        RawClient client(service_->Port());
        ASSERT_TRUE(client.Connected());
        client.Send("POST /wordvanemulti/user/state HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                    "Content-Type: application/x-www-form-urlencoded\r\nContent-Encoding: "
            + coding + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
        bool closed = false;
        const std::string answer = client.Receive(10s, &closed);
        EXPECT_EQ(StatusLine(answer), "HTTP/1.1 415 Unsupported Media Type") << coding;
        EXPECT_TRUE(closed) << coding;
        EXPECT_LT(PeakKiB() - before, 16 * 1024) << coding;
    }
}

TEST_F(AttacksTest, RequestsPastTheirBoundsAreRefusedWithoutReadingOn)
{
    constexpr size_t kMaxBody = 256 * 1024;
    struct Case {
        const char* attack;
        std::string head;
        std::string piece;
        // The answer is due once this much is sent.
        size_t dueAfter;
        const char* status;
    };
    const std::string post = "POST /wordvanemulti/user/state HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                             "Content-Type: application/x-www-form-urlencoded\r\n";
    const std::string chunk = "10000\r\n" + std::string(0x10000, 'a') + "\r\n";
    const Case cases[] = {
        {"chunked body", post + "Transfer-Encoding: chunked\r\n\r\n", chunk, kMaxBody + 2 * chunk.size(),
            "HTTP/1.1 413 Payload Too Large"},
        {"declared length", post + "Content-Length: 10000000\r\n\r\n", std::string(0x10000, 'a'), 0,
            "HTTP/1.1 413 Payload Too Large"},
        {"endless header line", post + "X-Fill: ", std::string(4096, 'a'), 16 * 1024 + 4096,
            "HTTP/1.1 431 Request Header Fields Too Large"},
        {"endless header lines", post, std::string("X-Fill: a\r\n"), 101 * 11 + 1024,
            "HTTP/1.1 431 Request Header Fields Too Large"},
    };
    for (const Case& attack : cases) {
        StartService(kMaxBody);
        RawClient client(service_->Port());
        ASSERT_TRUE(client.Connected());
        ASSERT_TRUE(client.Send(attack.head)) << attack.attack;
        for (size_t sent = 0; sent < attack.dueAfter; sent += attack.piece.size()) {
            if (!client.Send(attack.piece))
                break;
        }
        bool closed = false;
        const std::string answer = client.Receive(5s, &closed);
        EXPECT_EQ(StatusLine(answer), attack.status) << attack.attack;
        EXPECT_TRUE(closed) << attack.attack;
    }
}

TEST_F(AttacksTest, SlowAndSilentClientsDoNotKeepAValidOneWaiting)
{
    const std::string partialBody = "POST /wordvanemulti/info/0 HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                    "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 10\r\n\r\nabc";
    struct Case {
        const char* attack;
        std::string sent;
        // Whether the connection has had an answer first and now idles, kept alive.
        bool keptAlive;
    };
    const Case cases[] = {
        {"silent", "", false},
        {"slow head", kInfoRequest.substr(0, 20), false},
        {"slow body", partialBody, false},
        {"idle kept alive", kInfoRequest, true},
    };
    for (const Case& attack : cases) {
        ServiceOptions options;
        options.connections.workers = 2;
        // Far beyond any wait below, so none of them is ended meanwhile.
        options.connections.requestRead = 60s;
        options.connections.idle = 60s;
        StartService(options);
        std::vector<std::unique_ptr<RawClient>> holders;
        for (int i = 0; i < 8; ++i) {
            const std::string source = "127.0.0." + std::to_string(10 + i);
            holders.push_back(std::make_unique<RawClient>(service_->Port(), source.c_str()));
            ASSERT_TRUE(holders.back()->Connected());
            if (!attack.sent.empty()) {
                ASSERT_TRUE(holders.back()->Send(attack.sent));
            }
            if (attack.keptAlive) {
                ASSERT_NE(holders.back()->Receive(5s).find("base|2|0"), std::string::npos) << attack.attack;
            }
        }
        RawClient valid(service_->Port(), "127.0.0.3");
        ASSERT_TRUE(valid.Connected());
        ASSERT_TRUE(valid.Send(kInfoRequest));
        EXPECT_NE(valid.Receive(5s).find("base|2|0"), std::string::npos) << attack.attack;
        // The slow ones are served too once they finish.
        if (attack.attack == std::string("slow head")) {
            ASSERT_TRUE(holders.front()->Send(kInfoRequest.substr(20)));
            EXPECT_NE(holders.front()->Receive(5s).find("base|2|0"), std::string::npos);
        }
    }
}

TEST_F(AttacksTest, ClientsThatDoNotReadTheirAnswersDoNotStallOthers)
{
    AddTranslation(folder_, "en", "es", "Hello", std::string(100 * 1024, 'h'));
    ServiceOptions options;
    // Far beyond the wait below: a thread that waited for one of them would miss it.
    options.connections.socketTimeout = 60s;
    options.connections.requestRead = 60s;
    options.connections.idle = 60s;
    StartService(options);
    const std::string body = "phrases=Hello";
    const std::string request = "POST /dictionary/info/en/es HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
        + std::to_string(body.size()) + "\r\n\r\n" + body;
    std::string pipeline;
    for (int i = 0; i < 200; ++i)
        pipeline += request;
    // More of them than there are loop threads: each has some, and their answers (20 MB each)
    // fill every socket buffer on the way.
    std::vector<std::unique_ptr<RawClient>> readers;
    for (int i = 0; i < 16; ++i) {
        const std::string source = "127.0.0." + std::to_string(10 + i);
        readers.push_back(std::make_unique<RawClient>(service_->Port(), source.c_str()));
        ASSERT_TRUE(readers.back()->Connected());
        ASSERT_TRUE(readers.back()->Send(pipeline));
    }
    for (int i = 0; i < 8; ++i) {
        RawClient valid(service_->Port(), "127.0.0.3");
        ASSERT_TRUE(valid.Connected());
        ASSERT_TRUE(valid.Send(kInfoRequest));
        EXPECT_NE(valid.Receive(5s).find("base|2|0"), std::string::npos) << i;
    }
    // Closed unread, so their sends fail at once.
    readers.clear();
}

TEST_F(AttacksTest, EveryAcceptedConnectionIsAnsweredWithAStatus)
{
    const std::string saveHead = "POST /wordvanemulti/info/0 HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                 "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 9\r\n\r\n";
    struct Case {
        const char* attack;
        // Sent first; the answer is awaited; then the rest is sent, which must still be taken.
        std::string first;
        std::string rest;
        const char* source;
        const char* status;
    };
    const Case cases[] = {
        {"over its address's bound", saveHead, "login=abc", "127.0.0.4", "HTTP/1.1 503 Service Unavailable"},
        {"head not finished in time", kInfoRequest.substr(0, 30), "", "127.0.0.5", "HTTP/1.1 408 Request Timeout"},
        {"nothing sent in time", "", "", "127.0.0.5", "HTTP/1.1 408 Request Timeout"},
    };
    for (const Case& attack : cases) {
        ServiceOptions options;
        options.connections.perAddress = 1;
        options.connections.requestRead = 200ms;
        StartService(options);
        // Holds its address's one connection.
        RawClient holder(service_->Port(), "127.0.0.4");
        ASSERT_TRUE(holder.Connected());
        RawClient client(service_->Port(), attack.source);
        ASSERT_TRUE(client.Connected());
        if (!attack.first.empty()) {
            ASSERT_TRUE(client.Send(attack.first));
        }
        const std::string answer = client.Receive(5s);
        EXPECT_EQ(StatusLine(answer), attack.status) << attack.attack;
        if (!attack.rest.empty()) {
            EXPECT_TRUE(client.Send(attack.rest)) << attack.attack;
        }
        bool closed = false;
        client.Receive(5s, &closed);
        EXPECT_TRUE(closed) << attack.attack;
    }
}
