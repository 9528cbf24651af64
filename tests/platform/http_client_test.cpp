/*
 * Runs the HTTP client against real servers on loopback ports and checks the result class, the
 * answer and what is left on disk. A test starts a server on its own thread, posts a request and
 * then pumps the client from the test thread until the request is done. Servers built on httplib
 * give well-formed answers, a raw socket server gives truncated or silent ones, and a TLS server
 * presents a self-signed certificate. State shared between server and test threads sits behind a
 * mutex or an atomic. The fixture places an old file at the download target, so failed transfers
 * can be shown to leave it untouched with no temporary beside it.
 */
#include "platform/http_client.h"
#include "support/closed_port.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <httplib.h>
#include <iterator>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace wordvane::platform;
using namespace std::chrono_literals;

namespace {

// --- Loopback servers ---

// What the server saw of the last request.
struct Seen {
    // The bytes as they came over the wire, still percent-encoded for a form, while params holds
    // the decoded pairs.
    std::string body;
    std::string contentType;
    // A multimap, so a field sent twice is kept twice.
    httplib::Params params;
    // httplib puts every part of a multipart body in here, plain fields as well as files.
    httplib::MultipartFormDataMap files;
};

class TestServer {
public:
    TestServer()
    {
        // Handlers run on the server's threads while the test thread reads seen_, hence the lock
        // here and in LastRequest.
        server_.Post("/echo", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex_);
            seen_.body = request.body;
            seen_.contentType = request.get_header_value("Content-Type");
            seen_.params = request.params;
            seen_.files = request.files;
            response.set_content("answer ü", "text/plain; charset=utf-8");
        });
        // The status comes from the path, so /status/404 answers 404. The body is there to show
        // that the client does not hand out an error page as its text.
        server_.Post(R"(/status/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
            response.status = std::stoi(request.matches[1]);
            response.set_content("error page", "text/plain");
        });
        // set_content knows the whole size, so this answer announces its length up front, in
        // contrast to the chunked route.
        server_.Post(R"(/bytes/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content(
                std::string(std::stoul(request.matches[1]), 'b'), "application/octet-stream");
        });
        // Sends the same kind of answer without announcing a length, so the client learns the size
        // only as the data arrives.
        server_.Post(R"(/chunked/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
            size_t total = std::stoul(request.matches[1]);
            response.set_chunked_content_provider("application/octet-stream",
                [total, sent = size_t {0}](size_t, httplib::DataSink& sink) mutable {
                    // httplib calls the provider again until done() is signalled, and sent carries
                    // the progress between calls. A total of 250 would go out as 100, 100 and 50
                    // bytes, and the fourth call ends the answer.
                    if (sent < total) {
                        std::string piece(std::min<size_t>(100, total - sent), 'c');
                        sent += piece.size();
                        sink.write(piece.data(), piece.size());
                    } else {
                        sink.done();
                    }
                    return true;
                });
        });
        server_.Post("/moved", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("/bytes/5", 307);
        });
        // One request per connection, so stopping the server never waits out a kept-alive one.
        server_.set_keep_alive_max_count(1);
        // Binding before the thread starts means that port_ is set when the constructor returns,
        // so Url can be used at once.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~TestServer()
    {
        // stop makes listen_after_bind return; without it the join would wait forever.
        server_.stop();
        thread_.join();
    }

    std::string Url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // Returns a copy taken under the lock, so the test can inspect it while the server is still
    // running.
    Seen LastRequest()
    {
        std::lock_guard lock(mutex_);
        return seen_;
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    Seen seen_;
};

// A server that answers one connection with whatever bytes the test scripts.
class RawServer {
public:
    // Sets up the listening socket before the thread starts, so the URL is usable on return. The
    // thread then serves one connection: it reads the request, runs the scripted answer and
    // closes.
    explicit RawServer(std::function<void(int socket)> answer)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        // The port stays 0 from the zeroed struct, which lets the system choose a free one.
        // getsockname then writes the chosen port back into the same struct.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 1);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // answer is captured by copy because the constructor's parameter is gone while the thread
        // still needs it.
        thread_ = std::thread([this, answer] {
            // Five seconds as a receive timeout on both sockets. On the listener it also limits
            // accept, so a client that does not connect cannot hold the thread forever.
            timeval wait {5, 0};
            setsockopt(listener_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
            int connection = ::accept(listener_, nullptr, nullptr);
            if (connection < 0)
                return;
            setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
            // The request is read to its end before answering, because closing a socket with
            // unread input can reset the connection and cost the client the answer.
            ReadRequest(connection);
            answer(connection);
            ::close(connection);
        });
    }
    ~RawServer()
    {
        ::shutdown(listener_, SHUT_RDWR);
        // The shutdown above wakes an accept that is still waiting on Linux. The listener is
        // closed only after the join, so the thread cannot use a descriptor number that has been
        // closed or given to something else.
        thread_.join();
        ::close(listener_);
    }

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/pack"; }

    // MSG_NOSIGNAL turns a write to a connection the client has closed into an error return;
    // otherwise SIGPIPE would end the test program.
    static void Send(int socket, const std::string& bytes)
    {
        ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }
    // Blocks until the client closes its side (or the receive timeout passes).
    static void WaitForClose(int socket)
    {
        char buffer[256];
        // recv gives 0 on an orderly close and -1 on an error or timeout, and either one ends the
        // loop.
        while (::recv(socket, buffer, sizeof buffer, 0) > 0) { }
    }

private:
    // Collects the header up to the blank line, then as much body as Content-Length announces. It
    // returns early when the peer closes or the timeout passes.
    static void ReadRequest(int socket)
    {
        std::string data;
        char buffer[4096];
        size_t headerEnd = std::string::npos;
        while (headerEnd == std::string::npos) {
            ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
            if (got <= 0)
                return;
            data.append(buffer, static_cast<size_t>(got));
            headerEnd = data.find("\r\n\r\n");
        }
        size_t bodyLength = 0;
        size_t at = data.find("Content-Length: ");
        // A match behind the header's end would be body text, so it is ignored. The 16 skips the
        // searched name with its colon and space, and stoul stops at the line end.
        if (at != std::string::npos && at < headerEnd)
            bodyLength = std::stoul(data.substr(at + 16));
        // The 4 is the blank line's \r\n\r\n. With an 8 byte body the loop runs until headerEnd +
        // 12 bytes are in, counting body bytes that came along with the header.
        while (data.size() < headerEnd + 4 + bodyLength) {
            ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
            if (got <= 0)
                return;
            data.append(buffer, static_cast<size_t>(got));
        }
    }

    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

// --- Helpers ---

bool PollUntilDone(HttpClient& client, const HttpRequest& request, std::chrono::milliseconds limit = 10s)
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!request.Done() && std::chrono::steady_clock::now() < deadline) {
        client.Poll();
        std::this_thread::sleep_for(1ms);
    }
    return request.Done();
}

// Leaves targetPath empty, so the answer is kept in memory, and sends no fields.
HttpPost MemoryPost(const std::string& url)
{
    HttpPost post;
    post.url = url;
    return post;
}

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "wordvane-http-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern + "/";
        target_ = folder_ + "1200.dat";
        // Every test starts with an existing target, so a download that fails can be seen to have
        // kept the old content.
        std::ofstream(target_) << "old pack";
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string TargetContent() const
    {
        // Binary mode keeps the bytes as they are. A missing file reads as an empty string, which
        // differs from the old content the tests look for.
        std::ifstream in(target_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<std::string> FolderNames() const
    {
        std::vector<std::string> names;
        // The iteration order is unspecified, so tests compare this only with a single name or by
        // its size.
        for (const auto& entry : fs::directory_iterator(folder_))
            names.push_back(entry.path().filename().string());
        return names;
    }

    // A request whose answer goes to the fixture's target file, with one login field as its form.
    HttpPost Download(const std::string& url) const
    {
        HttpPost post;
        post.url = url;
        post.fields = {{"login", "me"}};
        post.targetPath = target_;
        return post;
    }

    std::string folder_;
    std::string target_;
    // A new client for each test. The servers are locals of the test bodies, so they are destroyed
    // before it.
    HttpClient client_;
};

// --- Request bodies ---

TEST_F(HttpClientTest, UrlEncodedFieldsArriveAsSent)
{
    TestServer server;
    HttpPost post;
    post.url = server.Url("/echo");
    // Covers the awkward cases of form encoding: separators inside a value, UTF-8, a literal plus
    // and percent sign, an empty value and a repeated name. A space must go out as %20, ü as its
    // two bytes %C3%BC, and the second login must not replace the first.
    post.fields = {{"login", "a b&c=d"}, {"token", "ünï+/%?"}, {"empty", ""}, {"login", "second"}};
    auto request = client_.Post(post);
    // Post returns before the transfer is finished; Poll or Wait carries it on.
    EXPECT_EQ(request->State(), HttpState::Running);
    ASSERT_TRUE(PollUntilDone(client_, *request));

    EXPECT_EQ(request->Result(), HttpResult::Success) << request->Error();
    EXPECT_EQ(request->ResultCode(), 1);
    EXPECT_EQ(request->Status(), 200);
    EXPECT_EQ(request->Text(), "answer ü");
    Seen seen = server.LastRequest();
    EXPECT_EQ(seen.contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(seen.body, "login=a%20b%26c%3Dd&token=%C3%BCn%C3%AF%2B%2F%25%3F&empty=&login=second");
    auto login = seen.params.equal_range("login");
    ASSERT_EQ(std::distance(login.first, login.second), 2);
    // Equal keys in a multimap keep their insertion order, so the first entry is the login that
    // was sent first.
    EXPECT_EQ(login.first->second, "a b&c=d");
    EXPECT_EQ(seen.params.find("token")->second, "ünï+/%?");
    EXPECT_EQ(seen.params.find("empty")->second, "");
}

// Wait sleeps until the transfer moves rather than returning at once, so a few calls see an
// answer through; a Wait that only polled would spin many times while the server works.
TEST_F(HttpClientTest, WaitBlocksUntilTheTransferMoves)
{
    TestServer server;
    auto request = client_.Post(MemoryPost(server.Url("/echo")));
    int waits = 0;
    // The cap only keeps a Wait that returns immediately from looping without end; the bound on
    // waits below is the real check.
    while (!request->Done() && waits < 100000) {
        client_.Wait(60000);
        ++waits;
    }
    ASSERT_TRUE(request->Done());
    EXPECT_EQ(request->Result(), HttpResult::Success) << request->Error();
    EXPECT_EQ(request->Text(), "answer ü");
    // Each wake-up is a step of the transfer: connecting, sending, the answer.
    EXPECT_LE(waits, 20) << waits;
    // Nothing running: Wait returns instead of sleeping out its time (a hang here fails the run).
    client_.Wait(600000);
}

TEST_F(HttpClientTest, FlatFormListsBecomePairs)
{
    // Five entries make two pairs, and the last name has no value and is dropped.
    EXPECT_EQ(FormFromFlatList({"login", "me", "token", "t", "dangling"}),
        (FormFields {{"login", "me"}, {"token", "t"}}));
    EXPECT_TRUE(FormFromFlatList({}).empty());
}

TEST_F(HttpClientTest, AnEmptyFormIsStillAPost)
{
    TestServer server;
    // The server registers /echo for POST alone, so success also shows that a request without
    // fields is not turned into a GET.
    auto request = client_.Post(MemoryPost(server.Url("/echo")));
    ASSERT_TRUE(PollUntilDone(client_, *request));
    EXPECT_EQ(request->Result(), HttpResult::Success) << request->Error();
    EXPECT_EQ(server.LastRequest().body, "");
}

TEST_F(HttpClientTest, MultipartFieldsAndTheFileArriveAsSent)
{
    TestServer server;
    // Zeros, a line break followed by dashes as in a part boundary, bytes above 0x7f and a
    // trailing zero: each would be damaged by string handling or careless splitting of the parts.
    std::vector<uint8_t> payload = {'P', 'K', 3, 4, 0, 0, '\r', '\n', '-', '-', 0xff, 0x80, 0};
    HttpPost post;
    post.url = server.Url("/echo");
    post.fields = {{"login", "me@example.org"}, {"token", "0123abcd"}, {"level", "1200"}, {"iter", "57"}};
    post.file = HttpFilePart {"data", "level.dat", "application/octet-stream", payload};
    auto request = client_.Post(post);
    ASSERT_TRUE(PollUntilDone(client_, *request));
    ASSERT_EQ(request->Result(), HttpResult::Success) << request->Error();

    Seen seen = server.LastRequest();
    // rfind with position 0 tests for a prefix, because the header goes on with a boundary that
    // differs between requests.
    EXPECT_EQ(seen.contentType.rfind("multipart/form-data", 0), 0u) << seen.contentType;
    ASSERT_EQ(seen.files.count("data"), 1u);
    const httplib::MultipartFormData& file = seen.files.find("data")->second;
    EXPECT_EQ(file.filename, "level.dat");
    EXPECT_EQ(file.content_type, "application/octet-stream");
    EXPECT_EQ(file.content, std::string(payload.begin(), payload.end()));
    for (const auto& [name, value] : post.fields) {
        ASSERT_EQ(seen.files.count(name), 1u) << name;
        EXPECT_EQ(seen.files.find(name)->second.content, value);
    }
}

// --- Result classes ---

TEST_F(HttpClientTest, ErrorStatusesAreProtocolErrorsAndLeaveTheOldFile)
{
    TestServer server;
    for (int status : {404, 500}) {
        SCOPED_TRACE(status);
        HttpPost post;
        post.url = server.Url("/status/" + std::to_string(status));
        // Both requests are started before either is polled, so the client has two transfers in
        // flight at once.
        auto inMemory = client_.Post(post);
        auto toFile = client_.Post(Download(post.url));
        ASSERT_TRUE(PollUntilDone(client_, *inMemory));
        ASSERT_TRUE(PollUntilDone(client_, *toFile));
        EXPECT_EQ(inMemory->Result(), HttpResult::ProtocolError);
        // The numeric codes mirror the result classes: 1 for success, -1 for a connection error,
        // -2 for a protocol error and -3 for a data processing error.
        EXPECT_EQ(inMemory->ResultCode(), -2);
        EXPECT_EQ(inMemory->Status(), status);
        // The server did send a body with the status, but it must not be available as an answer.
        EXPECT_EQ(inMemory->Text(), "");
        EXPECT_EQ(toFile->Result(), HttpResult::ProtocolError);
        EXPECT_EQ(TargetContent(), "old pack");
        EXPECT_EQ(FolderNames(), std::vector<std::string> {"1200.dat"});
    }
}

TEST_F(HttpClientTest, ARefusedPortIsAConnectionError)
{
    // Binding to port 0 and closing again yields a port number that was free a moment ago, without
    // guessing one.
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe); // bound but never listening: nothing accepts on this port now

    auto request
        = client_.Post(Download("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/info/0"));
    ASSERT_TRUE(PollUntilDone(client_, *request));
    EXPECT_EQ(request->Result(), HttpResult::ConnectionError) << request->Error();
    EXPECT_EQ(request->ResultCode(), -1);
    EXPECT_EQ(TargetContent(), "old pack");
    EXPECT_EQ(FolderNames(), std::vector<std::string> {"1200.dat"});
}

TEST_F(HttpClientTest, ABodyCutShortFailsAndLeavesNoPartialFile)
{
    // Announces 1000 bytes and sends 10. The server thread closes the connection as soon as this
    // returns, so the client sees the body end early.
    auto cutShort = [](int socket) {
        RawServer::Send(socket,
            "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nContent-Type: application/octet-stream\r\n\r\n"
            "only ten b");
    };
    for (bool toFile : {false, true}) {
        SCOPED_TRACE(toFile ? "to a file" : "in memory");
        RawServer server(cutShort);
        HttpPost post = Download(server.Url());
        // Without a target path the same request keeps its answer in memory, which gives the
        // second variant of the test.
        if (!toFile)
            post.targetPath.clear();
        auto request = client_.Post(post);
        ASSERT_TRUE(PollUntilDone(client_, *request));
        // The exact failure class is left open; what matters is that it fails with a negative code
        // and hands out none of the ten bytes.
        EXPECT_NE(request->Result(), HttpResult::Success);
        EXPECT_LT(request->ResultCode(), 0);
        EXPECT_EQ(request->Text(), "");
        EXPECT_EQ(TargetContent(), "old pack");
        EXPECT_EQ(FolderNames(), std::vector<std::string> {"1200.dat"});
    }
}

// --- Answers ---

TEST_F(HttpClientTest, AStreamedDownloadReplacesTheOldFileOnSuccess)
{
    TestServer server;
    // At 100 bytes a piece this arrives as 250 chunks, so the file is put together from many
    // writes.
    auto request = client_.Post(Download(server.Url("/chunked/25000")));
    ASSERT_TRUE(PollUntilDone(client_, *request));
    ASSERT_EQ(request->Result(), HttpResult::Success) << request->Error();
    EXPECT_EQ(TargetContent(), std::string(25000, 'c'));
    EXPECT_EQ(request->Text(), "") << "a download to a file keeps nothing in memory";
    EXPECT_EQ(FolderNames(), std::vector<std::string> {"1200.dat"});
}

TEST_F(HttpClientTest, AnswersInMemoryAreBounded)
{
    TestServer server;
    struct Case {
        const char* path; // with and without a length announced up front
        size_t bound;
        HttpResult expected;
    };
    // The bound is inclusive: 1000 bytes pass a bound of 1000 and fail one of 999, with or without
    // an announced length. A bound of 0 allows no data at all and does not mean unlimited.
    const Case cases[] = {
        {"/bytes/1000", 1000, HttpResult::Success},
        {"/bytes/1000", 999, HttpResult::DataProcessingError},
        {"/chunked/1000", 1000, HttpResult::Success},
        {"/chunked/1000", 999, HttpResult::DataProcessingError},
        {"/chunked/1000", 0, HttpResult::DataProcessingError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " bound " + std::to_string(c.bound));
        HttpPost post;
        post.url = server.Url(c.path);
        post.maxAnswerBytes = c.bound;
        auto request = client_.Post(post);
        ASSERT_TRUE(PollUntilDone(client_, *request));
        EXPECT_EQ(request->Result(), c.expected) << request->Error();
        if (c.expected == HttpResult::Success) {
            EXPECT_EQ(request->Bytes().size(), 1000u);
        } else {
            EXPECT_EQ(request->ResultCode(), -3);
            EXPECT_TRUE(request->Text().empty());
        }
    }
}

// A loopback server whose "/go" answers a redirect to wherever the test says, and which counts
// the requests each path received.
class RedirectServer {
public:
    RedirectServer()
    {
        // One pattern catches every POST path, so a request that ends up somewhere unexpected is
        // still counted under its own path.
        server_.Post(R"(/.*)", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex_);
            ++hits_[request.path];
            bodies_[request.path] = request.body;
            // /go answers with the status and location the test has set, while /loop points back
            // at itself and so would redirect forever.
            if (request.path == "/go" || request.path == "/loop") {
                response.status = status_;
                response.set_header("Location", request.path == "/loop" ? Url("/loop") : location_);
                return;
            }
            response.set_content("arrived at " + request.path, "text/plain");
        });
        server_.set_keep_alive_max_count(1);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~RedirectServer()
    {
        server_.stop();
        thread_.join();
    }
    // The host can be replaced, so a test can reach the same loopback address under another name.
    std::string Url(const std::string& path, const std::string& host = "127.0.0.1") const
    {
        return "http://" + host + ":" + std::to_string(port_) + path;
    }
    // Takes effect from the next request; the lock is needed because a handler reads both values
    // on a server thread.
    void Redirect(int status, std::string location)
    {
        std::lock_guard lock(mutex_);
        status_ = status;
        location_ = std::move(location);
    }
    int Hits(const std::string& path)
    {
        std::lock_guard lock(mutex_);
        // Indexing the map adds a zero for a path that was not requested, so an unknown path
        // simply counts as 0.
        return hits_[path];
    }
    std::string Body(const std::string& path)
    {
        std::lock_guard lock(mutex_);
        return bodies_[path];
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    int status_ = 307;
    std::string location_;
    std::map<std::string, int> hits_;
    std::map<std::string, std::string> bodies_;
};

TEST_F(HttpClientTest, RedirectsAreFollowedOnlyToTheSameHostAndNeverWithCredentials)
{
    RedirectServer server;
    RedirectServer other;
    struct Case {
        const char* what;
        int status;
        std::string location;
        Redirects redirects;
        bool followed;
    };
    // A followed redirect has to keep scheme, host and port alike. The refused rows change one or
    // more of these, turn redirects off or give an empty location, and each must end as a protocol
    // error without a further request.
    const Case cases[] = {
        {"a 307 on the same host", 307, server.Url("/there"), Redirects::SameHost, true},
        {"a 302 to a relative path", 302, "/there", Redirects::SameHost, true},
        {"a 308 on the same host", 308, server.Url("/there"), Redirects::SameHost, true},
        {"a request with credentials", 307, server.Url("/there"), Redirects::None, false},
        {"another host", 307, other.Url("/there", "localhost"), Redirects::SameHost, false},
        {"another port of the same host", 307, other.Url("/there"), Redirects::SameHost, false},
        {"another scheme", 307, "ftp://127.0.0.1/there", Redirects::SameHost, false},
        {"a local file", 307, "file:///etc/passwd", Redirects::SameHost, false},
        {"no location", 301, "", Redirects::SameHost, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.Redirect(c.status, c.location);
        // The server lives through all the cases and its counts add up, so each case compares with
        // the count from before it.
        const int before = server.Hits("/there");
        HttpPost post;
        post.url = server.Url("/go");
        // The comma is sent as %2C, and the check below compares the raw body. That holds for the
        // 302 row too, where many HTTP clients would switch to a GET and drop the form.
        post.fields = {{"phrases", "a,b"}};
        post.redirects = c.redirects;
        auto request = client_.Post(post);
        ASSERT_TRUE(PollUntilDone(client_, *request));
        if (c.followed) {
            EXPECT_EQ(request->Result(), HttpResult::Success) << request->Error();
            EXPECT_EQ(request->Text(), "arrived at /there");
            EXPECT_EQ(request->RedirectCount(), 1);
            EXPECT_EQ(server.Hits("/there"), before + 1);
            // The same POST goes on, form and all.
            EXPECT_EQ(server.Body("/there"), "phrases=a%2Cb");
        } else {
            EXPECT_EQ(request->Result(), HttpResult::ProtocolError) << request->Error();
            EXPECT_EQ(request->Text(), "");
            EXPECT_EQ(server.Hits("/there"), before);
        }
    }
    // Holds over all cases together: a refused redirect does not deliver the form to the other
    // server even once.
    EXPECT_EQ(other.Hits("/there"), 0);
}

TEST_F(HttpClientTest, ARedirectLoopEndsAfterAFewAndADownloadKeepsOnlyTheFinalAnswer)
{
    RedirectServer server;
    HttpPost loop;
    loop.url = server.Url("/loop");
    loop.redirects = Redirects::SameHost;
    auto looping = client_.Post(loop);
    ASSERT_TRUE(PollUntilDone(client_, *looping));
    EXPECT_EQ(looping->Result(), HttpResult::ProtocolError);
    EXPECT_EQ(looping->RedirectCount(), kMaxRedirects);
    // The first request plus one for each redirect that was followed.
    EXPECT_EQ(server.Hits("/loop"), kMaxRedirects + 1);

    server.Redirect(307, server.Url("/there"));
    HttpPost download = Download(server.Url("/go"));
    // Download fills in a login field; it is removed here so that the redirected request carries
    // no credentials.
    download.fields.clear();
    download.redirects = Redirects::SameHost;
    auto request = client_.Post(download);
    ASSERT_TRUE(PollUntilDone(client_, *request));
    ASSERT_EQ(request->Result(), HttpResult::Success) << request->Error();
    EXPECT_EQ(TargetContent(), "arrived at /there");
    EXPECT_EQ(FolderNames(), std::vector<std::string> {"1200.dat"});
}

TEST_F(HttpClientTest, AStreamedDownloadStopsAtItsBound)
{
    TestServer server;
    // One path announces no length and the other does. Without a length, the client can have
    // stored part of the answer before it passes 20000, and that partial file has to go as well.
    for (const char* path : {"/chunked/30000", "/bytes/30000"}) {
        SCOPED_TRACE(path);
        HttpPost post = Download(server.Url(path));
        post.maxAnswerBytes = 20000;
        auto request = client_.Post(post);
        ASSERT_TRUE(PollUntilDone(client_, *request));
        EXPECT_EQ(request->Result(), HttpResult::DataProcessingError) << request->Error();
        EXPECT_EQ(TargetContent(), "old pack");
        EXPECT_EQ(FolderNames(), std::vector<std::string> {"1200.dat"});
    }
}

// --- TLS ---

// A server with a freshly made self-signed certificate for 127.0.0.1, which no CA vouches for.
class SelfSignedServer {
public:
    SelfSignedServer()
    {
        EVP_PKEY* key = EVP_EC_gen("P-256");
        X509* certificate = X509_new();
        // The version field counts from zero, so 2 means X.509 version 3, which is needed for the
        // extension added below.
        X509_set_version(certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
        // Valid from a minute ago for an hour, so a small clock difference cannot make the dates
        // the reason for a refusal.
        X509_gmtime_adj(X509_getm_notBefore(certificate), -60);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
        X509_set_pubkey(certificate, key);
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(
            name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        // Issuer and subject are the same name and the certificate is signed with its own key,
        // which is what makes it self-signed.
        X509_set_issuer_name(certificate, name);
        // Clients match an IP address in a URL against this extension. With the address correct,
        // the missing trust is the only ground left for refusing.
        X509_EXTENSION* altName = X509V3_EXT_conf_nid(nullptr, nullptr, NID_subject_alt_name, "IP:127.0.0.1");
        X509_add_ext(certificate, altName, -1);
        X509_EXTENSION_free(altName);
        // Signing comes last because the signature covers every field set above; a later change
        // would make it invalid.
        X509_sign(certificate, key, EVP_sha256());
        server_ = std::make_unique<httplib::SSLServer>(certificate, key);
        // OpenSSL counts references and the server's context holds its own, so these calls give up
        // only the constructor's share.
        X509_free(certificate);
        EVP_PKEY_free(key);

        server_->Post("/echo", [this](const httplib::Request&, httplib::Response& response) {
            reached_ = true;
            response.set_content("secret", "text/plain");
        });
        server_->set_keep_alive_max_count(1);
        port_ = server_->bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_->listen_after_bind(); });
    }
    ~SelfSignedServer()
    {
        server_->stop();
        thread_.join();
    }

    // False when httplib could not set up its TLS context. The test asserts this first, since a
    // broken server would also make the request fail.
    bool Valid() const { return server_->is_valid(); }
    std::string Url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/echo"; }
    bool Reached() const { return reached_; }

private:
    std::unique_ptr<httplib::SSLServer> server_;
    int port_ = 0;
    std::thread thread_;
    // Set on a server thread and read by the test thread, hence atomic.
    std::atomic<bool> reached_ {false};
};

TEST_F(HttpClientTest, AnUntrustedCertificateIsRefused)
{
    SelfSignedServer server;
    ASSERT_TRUE(server.Valid());
    HttpPost post = MemoryPost(server.Url());
    post.fields = {{"token", "must not leave"}};
    auto request = client_.Post(post);
    ASSERT_TRUE(PollUntilDone(client_, *request));
    EXPECT_EQ(request->Result(), HttpResult::ConnectionError) << request->Error();
    // A refused port gives the same result class, so the message has to show that the certificate
    // was the cause.
    EXPECT_NE(request->Error().find("certificate"), std::string::npos) << request->Error();
    // The handler did not run, so the token field was not delivered.
    EXPECT_FALSE(server.Reached());
    EXPECT_EQ(request->Text(), "");
}

// --- Stopping ---

TEST_F(HttpClientTest, TheTotalTimeoutEndsASilentServer)
{
    // Accepts and reads the request but sends nothing, so only the client's own time limit can end
    // the transfer.
    RawServer server([](int socket) { RawServer::WaitForClose(socket); });
    HttpPost post = Download(server.Url());
    post.totalTimeoutMs = 200;
    auto request = client_.Post(post);
    // Polls for up to 5 seconds, far beyond the 200 ms limit, so a slow machine does not fail the
    // test while a missing timeout does.
    ASSERT_TRUE(PollUntilDone(client_, *request, 5s));
    EXPECT_EQ(request->Result(), HttpResult::ConnectionError) << request->Error();
    EXPECT_EQ(TargetContent(), "old pack");
    EXPECT_EQ(FolderNames(), std::vector<std::string> {"1200.dat"});
}

TEST_F(HttpClientTest, AbortStopsAtOnceAndRemovesThePartialFile)
{
    auto slow = [](int socket) {
        // 5000 of the 100000 announced bytes arrive and the connection then stays open, which
        // leaves the download unfinished for as long as the test needs.
        RawServer::Send(socket, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + std::string(5000, 'p'));
        RawServer::WaitForClose(socket);
    };
    RawServer server(slow);
    auto request = client_.Post(Download(server.Url()));
    // Poll until part of the answer sits in the temporary file.
    auto deadline = std::chrono::steady_clock::now() + 10s;
    // Two names mean that the old target and the temporary are both there.
    while (FolderNames().size() < 2 && std::chrono::steady_clock::now() < deadline) {
        client_.Poll();
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(FolderNames().size(), 2u);
    // A few more polls let more of the body reach the temporary; the request cannot finish,
    // because 95000 bytes are still missing.
    for (int i = 0; i < 20; ++i) {
        client_.Poll();
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_FALSE(request->Done());

    request->Abort();
    // Checked before any further Poll: Abort itself has to settle the result and remove the
    // temporary.
    EXPECT_TRUE(request->Done());
    EXPECT_TRUE(request->Aborted());
    EXPECT_EQ(request->Result(), HttpResult::OtherFailure);
    EXPECT_EQ(TargetContent(), "old pack");
    EXPECT_EQ(FolderNames(), std::vector<std::string> {"1200.dat"});
    client_.Poll();
    EXPECT_EQ(client_.RunningCount(), 0u);
}

TEST_F(HttpClientTest, ARequestNobodyHoldsIsAbortedByTheNextPoll)
{
    auto holdOpen = [](int socket) {
        RawServer::Send(socket, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\nabc");
        RawServer::WaitForClose(socket);
    };
    RawServer server(holdOpen);
    // The returned handle is dropped at once, so nobody outside the client holds the request. It
    // still counts as running until Poll notices.
    client_.Post(Download(server.Url()));
    EXPECT_EQ(client_.RunningCount(), 1u);
    client_.Poll();
    EXPECT_EQ(client_.RunningCount(), 0u);
    EXPECT_EQ(FolderNames(), std::vector<std::string> {"1200.dat"});
}

TEST_F(HttpClientTest, AnUnwritableTargetIsADataProcessingErrorAtOnce)
{
    // Nothing listens at this address, so a client that went to the network first would report a
    // connection error. Being done with a data processing error before any Poll shows that the
    // target is opened first.
    HttpPost post = Download(wordvane::test::ClosedLoopbackUrl() + "/never");
    post.targetPath = folder_ + "missing-folder/1200.dat";
    auto request = client_.Post(post);
    EXPECT_TRUE(request->Done());
    EXPECT_EQ(request->Result(), HttpResult::DataProcessingError);
}

} // namespace
