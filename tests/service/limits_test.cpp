// What keeps one node serving under abuse: throttled password checks after failed logins that
// still let the user and their neighbours in, a bounded share of the hash threads for unknown
// logins, bounded request read time, idle connections closed, and a bound on the connections of
// one client address.

#include "service_fixture.h"
#include "support/raw_client.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace wordvane;
using namespace wordvane::service;
using namespace wordvane::service::testing;
using wordvane::test::RawClient;
using namespace std::chrono_literals;

namespace {

const std::string kApp(platform::kDefaultApplicationId);

const std::string kInfoRequest = "POST /wordvanemulti/info/0 HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                 "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 0\r\n\r\n";

class LimitsTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        WriteCatalog(folder_, 2, 1, {{0, 2, "Hello\n"}});
        AddAccount("alice", "alice password");
        AddAccount("bob", "bob password");
    }

    // As sent through a front door that names the client's address.
    std::string StateFrom(const std::string& address, const std::string& login, const std::string& password)
    {
        auto client = Client();
        client->set_default_headers({{"X-Forwarded-For", address}});
        auto result = client->Post("/wordvanemulti/user/state", httplib::Params {{"login", login}, {"token", Token(password)}});
        if (!result)
            return "<no answer: " + httplib::to_string(result.error()) + ">";
        return result->status == 200 ? result->body : "<" + std::to_string(result->status) + ">";
    }

    std::string State(const std::string& login, const std::string& password)
    {
        auto result = PostForm("/wordvanemulti/user/state", {{"login", login}, {"token", Token(password)}});
        if (!result)
            return "<no answer: " + httplib::to_string(result.error()) + ">";
        return result->status == 200 ? result->body : "<" + std::to_string(result->status) + ">";
    }
};

} // namespace

TEST_F(LimitsTest, FailuresThrottleGuessesButNeitherTheUserNorTheirNeighbours)
{
    // The limits go by a clock the test moves; requests name their address as a front door would.
    std::atomic<int64_t> elapsedMs {0};
    const auto start = std::chrono::steady_clock::now();
    ServiceOptions options;
    options.trustedProxy = "127.0.0.1";
    options.accounts.failureLimits.freeFailures = 3;
    options.accounts.failureLimits.firstDelay = 60s;
    options.accounts.loginLimits.freeFailures = 3;
    options.accounts.loginLimits.spacing = 300ms;
    options.accounts.clock = [&elapsedMs, start] { return start + std::chrono::milliseconds(elapsedMs.load()); };
    StartService(options);
    AddAccount("carol", "carol password");
    AddAccount("dave", "dave password");
    const std::string attacker = "10.0.0.1";
    // Bob's device was verified before the attack.
    ASSERT_EQ(StateFrom("10.0.0.3", "bob", "bob password"), "none");
    for (int attempt = 0; attempt < 4; ++attempt)
        EXPECT_EQ(StateFrom(attacker, "alice", "guess " + std::to_string(attempt)), "denied");
    // The right password from the guessing address is refused unchecked until the login's next check...
    EXPECT_EQ(StateFrom(attacker, "alice", "alice password"), "denied");
    // ...but another user behind that address is checked as ever, and a verified device keeps working.
    EXPECT_EQ(StateFrom(attacker, "carol", "carol password"), "none");
    EXPECT_EQ(StateFrom(attacker, "bob", "bob password"), "none");
    // Alice from her own address waits for the login's next check instead of being refused.
    EXPECT_EQ(StateFrom("10.0.0.2", "alice", "alice password"), "none");
    // Now verified, her device keeps working whatever the address tries.
    EXPECT_EQ(StateFrom(attacker, "alice", "wrong again"), "denied");
    EXPECT_EQ(StateFrom(attacker, "alice", "alice password"), "none");
    // The guessing address has no free failures left on any login: after one failure, Dave is
    // checked once a spacing from it.
    EXPECT_EQ(StateFrom(attacker, "dave", "guess"), "denied");
    elapsedMs += 200;
    EXPECT_EQ(StateFrom(attacker, "dave", "dave password"), "denied");
    elapsedMs += 100;
    EXPECT_EQ(StateFrom(attacker, "dave", "dave password"), "none");
}

TEST(LoginThrottle, OneCheckASpacingAndACleanAddressWaitsForIt)
{
    LoginThrottleLimits limits;
    limits.freeFailures = 2;
    limits.spacing = 6s;
    limits.maxWaiting = 1;
    LoginThrottle throttle(limits);
    using Decision = LoginThrottle::Decision;
    auto now = LoginThrottle::Clock::now();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(throttle.Ask("victim", "a", false, false, now).decision, Decision::Check);
        throttle.Failed("victim", now);
    }
    // Guesses from failing addresses: one check every 6 s, ten a minute.
    int checks = 0;
    for (auto at = now + 200ms; at <= now + 60s; at += 200ms) {
        if (throttle.Ask("victim", "a", false, false, at).decision == Decision::Check) {
            ++checks;
            throttle.Failed("victim", at);
        }
    }
    EXPECT_EQ(checks, 10);
    // A clean address takes the next check, and only one waits for it.
    const auto later = now + 61s;
    LoginThrottle::Turn turn = throttle.Ask("victim", "user", true, false, later);
    EXPECT_EQ(turn.decision, Decision::Wait);
    EXPECT_LE(turn.at - later, 6s);
    EXPECT_EQ(throttle.Ask("victim", "b", true, false, later).decision, Decision::Refuse);
    EXPECT_EQ(throttle.Ask("victim", "a", false, false, turn.at).decision, Decision::Refuse);
    throttle.Waited("victim");
    // A clean address that keeps trying loses its right to wait: its third attempt is refused.
    EXPECT_EQ(throttle.Ask("victim", "b", true, false, turn.at + 1s).decision, Decision::Wait);
    throttle.Waited("victim");
    EXPECT_EQ(throttle.Ask("victim", "b", true, false, turn.at + 2s).decision, Decision::Refuse);
    throttle.Succeeded("victim");
    EXPECT_EQ(throttle.Ask("victim", "a", false, false, turn.at).decision, Decision::Check);
    // Other logins are not touched, unless the address fails across logins: then one failure counts.
    EXPECT_EQ(throttle.Ask("other", "a", false, false, later).decision, Decision::Check);
    throttle.Failed("other", later);
    EXPECT_EQ(throttle.Ask("other", "a", false, true, later + 1s).decision, Decision::Refuse);
    EXPECT_EQ(throttle.Ask("other", "a", false, false, later + 1s).decision, Decision::Check);
}

TEST(FailureLimiter, EachFailureBeyondTheFreeOnesDoublesTheWait)
{
    FailureLimits limits;
    limits.freeFailures = 2;
    limits.firstDelay = 1s;
    limits.maxDelay = 5s;
    FailureLimiter limiter(limits);
    auto start = FailureLimiter::Clock::now();
    struct Step {
        int failures;
        std::chrono::milliseconds blockedFor;
    };
    // Waits after the 1st..6th failure: none, none, 1 s, 2 s, 4 s, then the 5 s cap.
    const Step steps[] = {{1, 0ms}, {2, 0ms}, {3, 1000ms}, {4, 2000ms}, {5, 4000ms}, {6, 5000ms}};
    auto now = start;
    int failures = 0;
    for (const Step& step : steps) {
        while (failures < step.failures) {
            limiter.Failed("login:x", now);
            ++failures;
        }
        EXPECT_EQ(limiter.Blocked("login:x", now), step.blockedFor.count() > 0) << step.failures;
        EXPECT_FALSE(limiter.Blocked("login:x", now + step.blockedFor)) << step.failures;
        if (step.blockedFor.count() > 0) {
            EXPECT_TRUE(limiter.Blocked("login:x", now + step.blockedFor - 1ms)) << step.failures;
        }
        EXPECT_FALSE(limiter.Blocked("login:other", now));
    }
    limiter.Succeeded("login:x");
    EXPECT_FALSE(limiter.Blocked("login:x", now));
    // A key quiet for longer than the longest wait starts again with its free failures.
    for (int i = 0; i < 3; ++i)
        limiter.Failed("address:a", now);
    EXPECT_TRUE(limiter.Blocked("address:a", now));
    now += 6s;
    limiter.Failed("address:a", now);
    EXPECT_FALSE(limiter.Blocked("address:a", now));
}

TEST_F(LimitsTest, ASlowClientIsCutOffAndOthersAreServedMeanwhile)
{
    ServiceOptions options;
    options.connections.requestRead = 300ms;
    StartService(options);
    RawClient slow(service_->Port());
    ASSERT_TRUE(slow.Connected());
    bool closed = false;
    std::string answer;
    // One byte of the head at a time, never finishing in time.
    for (char c : kInfoRequest.substr(0, 60)) {
        if (!slow.Send(std::string(1, c)))
            break;
        auto served = PostForm("/wordvanemulti/info/0", {});
        ASSERT_TRUE(served);
        EXPECT_EQ(served->body, "base|2|0");
        answer += slow.Receive(50ms, &closed);
        if (closed)
            break;
    }
    if (!closed)
        answer += slow.Receive(5s, &closed);
    EXPECT_TRUE(closed);
    EXPECT_EQ(answer.rfind("HTTP/1.1 408 ", 0), 0u) << answer;
}

TEST_F(LimitsTest, IdleKeptAliveConnectionsAreClosed)
{
    ServiceOptions options;
    options.connections.idle = 200ms;
    StartService(options);
    RawClient client(service_->Port());
    ASSERT_TRUE(client.Connected());
    ASSERT_TRUE(client.Send(kInfoRequest));
    EXPECT_NE(client.Receive(2s).find("base|2|0"), std::string::npos);
    // Kept alive for a further request at once...
    ASSERT_TRUE(client.Send(kInfoRequest));
    EXPECT_NE(client.Receive(2s).find("base|2|0"), std::string::npos);
    // ...and closed once idle.
    bool closed = false;
    client.Receive(3s, &closed);
    EXPECT_TRUE(closed);
}

TEST_F(LimitsTest, OneAddressCannotHoldEveryWorker)
{
    ServiceOptions options;
    options.connections.workers = 4;
    options.connections.perAddress = 2;
    StartService(options);
    // Two silent connections from one address are all it may have served.
    RawClient first(service_->Port(), "127.0.0.2");
    RawClient second(service_->Port(), "127.0.0.2");
    // Connections are counted as they are accepted, in the order they came.
    ASSERT_TRUE(first.Connected() && second.Connected());
    RawClient third(service_->Port(), "127.0.0.2");
    ASSERT_TRUE(third.Connected());
    third.Send(kInfoRequest);
    EXPECT_EQ(third.Receive(2s).rfind("HTTP/1.1 503", 0), 0u);
    // Other addresses are served.
    RawClient other(service_->Port(), "127.0.0.3");
    ASSERT_TRUE(other.Connected());
    ASSERT_TRUE(other.Send(kInfoRequest));
    EXPECT_NE(other.Receive(2s).find("base|2|0"), std::string::npos);
    // Once its connections have closed, the address is served again.
    first.Close();
    second.Close();
    bool served = false;
    for (auto until = std::chrono::steady_clock::now() + 5s; !served && std::chrono::steady_clock::now() < until;) {
        RawClient again(service_->Port(), "127.0.0.2");
        ASSERT_TRUE(again.Connected());
        again.Send(kInfoRequest);
        served = again.Receive(2s).find("base|2|0") != std::string::npos;
    }
    EXPECT_TRUE(served);
}

TEST_F(LimitsTest, PipelinedRequestsAreAllAnswered)
{
    StartService();
    RawClient client(service_->Port());
    ASSERT_TRUE(client.Connected());
    // Three requests in one send: the later ones are read along with the first.
    ASSERT_TRUE(client.Send(kInfoRequest + kInfoRequest + kInfoRequest));
    std::string received;
    auto answers = [&received] {
        size_t count = 0;
        for (size_t at = received.find("base|2|0"); at != std::string::npos; at = received.find("base|2|0", at + 1))
            ++count;
        return count;
    };
    for (auto until = std::chrono::steady_clock::now() + 3s; answers() < 3 && std::chrono::steady_clock::now() < until;)
        received += client.Receive(100ms);
    EXPECT_EQ(answers(), 3u) << received;
}

TEST_F(LimitsTest, AClientWaitingForContinueGetsItBeforeSendingTheBody)
{
    StartService();
    RawClient client(service_->Port());
    ASSERT_TRUE(client.Connected());
    const std::string body = "login=alice&token=" + Token("alice password");
    ASSERT_TRUE(client.Send("POST /wordvanemulti/user/state HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                            "Content-Type: application/x-www-form-urlencoded\r\nExpect: 100-continue\r\n"
                            "Content-Length: "
        + std::to_string(body.size()) + "\r\n\r\n"));
    // The interim answer must leave before the service waits for the body.
    std::string interim;
    for (auto until = std::chrono::steady_clock::now() + 3s;
         interim.find("\r\n\r\n") == std::string::npos && std::chrono::steady_clock::now() < until;) {
        bool closed = false;
        interim += client.Receive(100ms, &closed);
        if (closed)
            break;
    }
    EXPECT_EQ(interim.rfind("HTTP/1.1 100 Continue\r\n", 0), 0u) << interim;
    ASSERT_TRUE(client.Send(body));
    EXPECT_NE(client.Receive(3s).find("none"), std::string::npos);
}

// The HTTP library listens with room for five unaccepted connections; a burst of clients beyond
// that has its packets dropped and waits a second or more, or is reset when the kernel's fallback
// for a full queue fails. The service's socket is found among the process's own descriptors.
TEST_F(LimitsTest, TheListeningSocketQueuesABurstOfConnections)
{
    StartService();
    int listening = -1;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        int fd = std::atoi(entry.path().filename().c_str());
        int accepting = 0;
        socklen_t size = sizeof accepting;
        sockaddr_in address {};
        socklen_t length = sizeof address;
        if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &accepting, &size) == 0 && accepting
            && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0
            && address.sin_family == AF_INET && ntohs(address.sin_port) == service_->Port())
            listening = fd;
    }
    ASSERT_GE(listening, 0);
    // For a listening socket the kernel reports its backlog bound in this field.
    tcp_info info {};
    socklen_t size = sizeof info;
    ASSERT_EQ(::getsockopt(listening, IPPROTO_TCP, TCP_INFO, &info, &size), 0);
    EXPECT_GE(info.tcpi_sacked, 128u);
}

TEST_F(LimitsTest, HealthAnswersWhileTheDatabaseDoes)
{
    StartService();
    auto health = Client()->Get("/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    EXPECT_EQ(health->body, "ok\n");
}

TEST_F(LimitsTest, AFullHashQueueAnswersBusyNeverAWrongPassword)
{
    ServiceOptions options;
    options.accounts.hashThreads = 1;
    options.accounts.hashQueue = 1;
    options.accounts.failureLimits.freeFailures = 1000;
    options.accounts.loginLimits.freeFailures = 1000;
    StartService(options);
    ASSERT_EQ(State("bob", "bob password"), "none");
    std::vector<std::string> answers(12);
    std::vector<std::thread> clients;
    for (size_t i = 0; i < answers.size(); ++i)
        clients.emplace_back([this, &answers, i] { answers[i] = State("alice", "guess " + std::to_string(i)); });
    // A verified device is answered meanwhile without waiting for the queue.
    EXPECT_EQ(State("bob", "bob password"), "none");
    for (std::thread& client : clients)
        client.join();
    int busy = 0;
    for (const std::string& answer : answers) {
        EXPECT_TRUE(answer == "denied" || answer == "<503>") << answer;
        busy += answer == "<503>";
    }
    // One hash runs and one waits; the other ten checks cannot all have come after them.
    EXPECT_GT(busy, 0);
}

TEST_F(LimitsTest, ASprayOfUnknownLoginsLeavesRoomForRealOnes)
{
    ServiceOptions options;
    options.trustedProxy = "127.0.0.1";
    options.accounts.hashThreads = 2;
    options.accounts.hashQueue = 2;
    StartService(options);
    const std::vector<std::string> newDevices = {"carol", "dave", "erin"};
    for (const std::string& login : newDevices)
        AddAccount(login, login + " password");
    std::atomic<bool> spraying {true};
    std::atomic<int> sprayed {0};
    std::vector<std::thread> sprayers;
    for (int i = 0; i < 16; ++i) {
        sprayers.emplace_back([&, i] {
            for (int n = 0; spraying; ++n) {
                const std::string id = std::to_string(i) + "." + std::to_string(n);
                EXPECT_NE(StateFrom("10.1." + id, "nobody" + id, "guess"), "none");
                ++sprayed;
            }
        });
    }
    // The spray is under way before the real logins come.
    for (auto until = std::chrono::steady_clock::now() + 10s; sprayed < 32 && std::chrono::steady_clock::now() < until;)
        std::this_thread::yield();
    for (const std::string& login : newDevices)
        EXPECT_EQ(StateFrom("10.2.0.1", login, login + " password"), "none") << login;
    spraying = false;
    for (std::thread& sprayer : sprayers)
        sprayer.join();
}
