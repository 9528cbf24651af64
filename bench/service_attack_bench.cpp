// One node under attack (a benchmark, never a test). A wordvane-service process serves a small
// catalog; each attack runs against it for a few seconds while a fresh client sends valid info
// requests, each on a new connection, and the node's resident size is sampled:
//   encoded bodies (gzip, deflate, br: under 1 MiB, inflating to 900 MiB), chunked bodies of
//   64 KiB chunks on 32 connections, 4 KiB header lines on 32 connections, all of these at once,
//   and 1,000 silent plus 1,000 slowloris connections from 1,000 addresses;
// it prints the peak resident size above idle and the valid requests' p50/p99 (goals: below
// 200 MB, p99 below 100 ms). Then the login limits: 5 wrong tokens a second for one login from 40
// rotating addresses (after 20 s, the real user's new device from its own address: time until
// accepted, goal within 10 s; a neighbour behind an attacking address; the guesses checked a minute),
// and 64 connections spraying unknown logins from 2,000 addresses while 12 real new devices log
// in (goal: at least 90 % accepted).
//
//   service_attack_bench [--seconds N]

#include "account_store.h"
#include "support/encoded_body.h"
#include "catalog.h"
#include "platform/crypto.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <brotli/encode.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <httplib.h>
#include <iostream>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <zlib.h>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

using wordvane::testing::Encoded;

int seconds = 8;

// --- The node

struct Node {
    pid_t pid = -1;
    int port = 0;
};

Node StartNode(const std::string& data, const char* perAddress)
{
    char self[4096] = {};
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string binary = std::string(self, static_cast<size_t>(std::max<ssize_t>(0, length)));
    binary = binary.substr(0, binary.rfind('/') + 1) + "wordvane-service";
    int out[2];
    if (pipe(out) != 0)
        std::exit(1);
    Node node;
    node.pid = fork();
    if (node.pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        execl(binary.c_str(), binary.c_str(), "--data", data.c_str(), "--trusted-proxy", "127.0.0.1",
            "--connections-per-address", perAddress, nullptr);
        _exit(127);
    }
    close(out[1]);
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n')
        line += c;
    close(out[0]);
    size_t colon = line.rfind(':');
    node.port = colon == std::string::npos ? 0 : std::atoi(line.c_str() + colon + 1);
    if (node.port <= 0) {
        std::cerr << "the node did not start (" << binary << ")\n";
        std::exit(1);
    }
    return node;
}

long RssKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return 0;
}

void WriteData(const std::string& folder)
{
    mkdir((folder + "/packs").c_str(), 0700);
    std::ofstream(folder + "/packs/000.dat") << "pack";
    sqlite3* db = nullptr;
    sqlite3_open((folder + "/catalog.db").c_str(), &db);
    const std::string sql = std::string(wordvane::service::kCatalogSchema)
        + "INSERT INTO meta VALUES('version', '2'), ('first_version', '1');"
          "INSERT INTO packs VALUES(0, 2, '000.dat');";
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    std::string error;
    auto accounts = wordvane::service::AccountStore::Open(folder + "/accounts.db", &error);
    if (!accounts)
        std::exit(1);
    for (int i = 0; i < 3; ++i) {
        accounts->AddAccount("victim" + std::to_string(i), wordvane::platform::Md5Hex("victim password"));
        accounts->AddAccount("neighbour" + std::to_string(i), wordvane::platform::Md5Hex("neighbour password"));
    }
    for (int i = 0; i < 12; ++i)
        accounts->AddAccount("user" + std::to_string(i), wordvane::platform::Md5Hex("user password"));
}

// --- Raw connections

int Connect(int port, const std::string& source = "127.0.0.1")
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in from {};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, source.c_str(), &from.sin_addr);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0
        || connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool SendAll(int fd, const std::string& text)
{
    size_t at = 0;
    while (at < text.size()) {
        ssize_t sent = send(fd, text.data() + at, text.size() - at, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        at += static_cast<size_t>(sent);
    }
    return true;
}

// Whether something came back within the time (an answer or a close).
bool Answered(int fd, std::chrono::milliseconds within)
{
    pollfd wait {fd, POLLIN, 0};
    return poll(&wait, 1, static_cast<int>(within.count())) > 0;
}

const std::string kInfo = "POST /wordvanemulti/info/0 HTTP/1.1\r\nHost: node\r\nContent-Length: 0\r\n\r\n";


// --- Attacks beside a valid client

using Attack = std::function<void(const std::atomic<bool>& running)>;

double Percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(share * static_cast<double>(values.size())))];
}

void Measure(const Node& node, const std::string& name, const std::vector<Attack>& attacks)
{
    const long idle = RssKiB(node.pid);
    std::atomic<bool> running {true};
    std::vector<std::thread> threads;
    for (const Attack& attack : attacks)
        threads.emplace_back([&attack, &running] { attack(running); });
    std::vector<double> latencies;
    int unanswered = 0;
    long peak = idle;
    const auto until = Clock::now() + std::chrono::seconds(seconds);
    // Valid requests every 10 ms, each on a fresh connection, sampling the node's size between them.
    while (Clock::now() < until) {
        peak = std::max(peak, RssKiB(node.pid));
        const auto start = Clock::now();
        int fd = Connect(node.port);
        bool ok = fd >= 0 && SendAll(fd, kInfo) && Answered(fd, 5000ms);
        char buffer[512];
        ok = ok && recv(fd, buffer, sizeof buffer, 0) > 0 && std::strstr(buffer, "200 OK");
        if (fd >= 0)
            close(fd);
        if (ok)
            latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        else
            ++unanswered;
        std::this_thread::sleep_for(10ms);
    }
    running = false;
    for (std::thread& thread : threads)
        thread.join();
    std::printf("%-34s peak RSS above idle %7.1f MB   valid p50 %6.2f ms  p99 %6.2f ms  unanswered %d\n", name.c_str(),
        static_cast<double>(peak - idle) / 1024.0, Percentile(latencies, 0.5), Percentile(latencies, 0.99), unanswered);
    std::fflush(stdout);
}

Attack EncodedBodies(int port, const std::string& coding, const std::string& body)
{
    return [port, coding, body](const std::atomic<bool>& running) {
        while (running) {
            int fd = Connect(port, "127.2.0.1");
            if (fd < 0)
                continue;
            SendAll(fd,
                "POST /wordvanemulti/user/state HTTP/1.1\r\nHost: node\r\nContent-Type: "
                "application/x-www-form-urlencoded\r\nContent-Encoding: "
                    + coding + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
            Answered(fd, 5000ms);
            close(fd);
        }
    };
}

// Connections that stream piece after the head without end, reconnecting when closed.
Attack Streams(int port, int connections, std::string head, std::string piece, std::string source)
{
    return [=](const std::atomic<bool>& running) {
        std::vector<int> fds(static_cast<size_t>(connections), -1);
        while (running) {
            for (int& fd : fds) {
                if (fd < 0) {
                    fd = Connect(port, source);
                    if (fd >= 0 && !SendAll(fd, head)) {
                        close(fd);
                        fd = -1;
                    }
                    continue;
                }
                pollfd wait {fd, POLLIN, 0};
                if (poll(&wait, 1, 0) > 0 || send(fd, piece.data(), piece.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0) {
                    if (errno == EAGAIN && !(wait.revents & POLLIN))
                        continue;
                    close(fd);
                    fd = -1;
                }
            }
        }
        for (int fd : fds) {
            if (fd >= 0)
                close(fd);
        }
    };
}

// 1,000 silent and 1,000 slowloris connections, two of each per address.
Attack SlowClients(int port)
{
    return [port](const std::atomic<bool>& running) {
        struct Slow {
            int fd;
            size_t sent;
        };
        std::vector<int> silent;
        std::vector<Slow> slow;
        const std::string head = "POST /wordvanemulti/info/0 HTTP/1.1\r\nHost: node\r\n";
        for (int address = 0; address < 500 && running; ++address) {
            const std::string source = "127.3." + std::to_string(address / 250) + "." + std::to_string(address % 250 + 1);
            for (int i = 0; i < 2; ++i) {
                silent.push_back(Connect(port, source));
                slow.push_back({Connect(port, source), 0});
            }
        }
        for (int address = 500; address < 1000 && running; ++address) {
            const std::string source = "127.3." + std::to_string(address / 250) + "." + std::to_string(address % 250 + 1);
            for (int i = 0; i < 2; ++i) {
                silent.push_back(Connect(port, source));
                slow.push_back({Connect(port, source), 0});
            }
        }
        // A header byte every second from each slow one, never ending its head.
        while (running) {
            for (Slow& connection : slow) {
                if (connection.fd < 0)
                    continue;
                char byte = connection.sent < head.size() ? head[connection.sent] : 'x';
                if (send(connection.fd, &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1)
                    ++connection.sent;
            }
            for (int i = 0; i < 10 && running; ++i)
                std::this_thread::sleep_for(100ms);
        }
        for (int fd : silent) {
            if (fd >= 0)
                close(fd);
        }
        for (const Slow& connection : slow) {
            if (connection.fd >= 0)
                close(connection.fd);
        }
    };
}

// --- Login limits

std::string StateFrom(int port, const std::string& address, const std::string& login, const std::string& password)
{
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(30);
    client.set_default_headers({{"X-Forwarded-For", address}});
    auto result = client.Post("/wordvanemulti/user/state",
        httplib::Params {{"login", login}, {"token", wordvane::platform::Md5Hex(password)}});
    if (!result)
        return "<no answer>";
    return result->status == 200 ? result->body : "<" + std::to_string(result->status) + ">";
}

void Lockout(const Node& node)
{
    for (int trial = 0; trial < 2; ++trial) {
        const std::string victim = "victim" + std::to_string(trial);
        std::atomic<bool> running {true};
        std::atomic<int> guesses {0};
        std::atomic<int> checked {0};
        std::atomic<int> address {0};
        // 5 wrong tokens a second from 40 rotating addresses, sent by 8 threads so that no answer
        // slows the next guess; an answer slower than 20 ms was checked (or waited for a check).
        std::vector<std::thread> attackers;
        for (int thread = 0; thread < 8; ++thread) {
            attackers.emplace_back([&, thread] {
                std::this_thread::sleep_for(std::chrono::milliseconds(200 * thread));
                for (int n = 0; running; ++n) {
                    const auto start = Clock::now();
                    const int at = address++ % 40;
                    StateFrom(node.port, "10.7." + std::to_string(trial) + "." + std::to_string(at), victim,
                        "guess " + std::to_string(thread) + "." + std::to_string(n));
                    ++guesses;
                    if (Clock::now() - start > 20ms)
                        ++checked;
                    std::this_thread::sleep_until(start + 1600ms);
                }
            });
        }
        // Long enough for each attacking address to have tried the login twice.
        std::this_thread::sleep_for(std::chrono::seconds(std::max(seconds, 20)));
        // The real user's new device, from its own address, tries once a second until accepted.
        const auto start = Clock::now();
        double acceptedAfter = -1;
        while (Clock::now() - start < 30s) {
            if (StateFrom(node.port, "10.8.0." + std::to_string(trial + 1), victim, "victim password") == "none") {
                acceptedAfter = std::chrono::duration<double>(Clock::now() - start).count();
                break;
            }
            std::this_thread::sleep_for(1s);
        }
        // Another user behind an address the attacker uses.
        const std::string shared = "10.7." + std::to_string(trial) + "." + std::to_string((address.load() + 39) % 40);
        const std::string neighbour = StateFrom(node.port, shared, "neighbour" + std::to_string(trial), "neighbour password");
        const double minutes
            = std::chrono::duration<double>(Clock::now() - start).count() / 60.0 + std::max(seconds, 20) / 60.0;
        running = false;
        for (std::thread& attacker : attackers)
            attacker.join();
        std::printf("lockout trial %d: real user accepted after %.2f s (goal within 10 s); neighbour behind an "
                    "attacking address: %s; %d guesses, at most %.1f checked a minute\n",
            trial, acceptedAfter, neighbour == "none" ? "accepted" : neighbour.c_str(), guesses.load(),
            checked.load() / minutes);
        std::fflush(stdout);
    }
}

void Spray(const Node& node)
{
    std::atomic<bool> running {true};
    std::atomic<int> sprayed {0};
    std::vector<std::thread> sprayers;
    for (int i = 0; i < 64; ++i) {
        sprayers.emplace_back([&, i] {
            httplib::Client client("127.0.0.1", node.port);
            client.set_keep_alive(true);
            client.set_read_timeout(30);
            for (int n = 0; running; ++n) {
                const int address = (i * 131 + n) % 2000;
                httplib::Headers headers {{"X-Forwarded-For", "10.9." + std::to_string(address / 250) + "."
                        + std::to_string(address % 250 + 1)}};
                client.Post("/wordvanemulti/user/state", headers,
                    httplib::Params {{"login", "nobody" + std::to_string(i) + "-" + std::to_string(n)}, {"token", "guess"}});
                ++sprayed;
            }
        });
    }
    std::this_thread::sleep_for(2s);
    int accepted = 0;
    std::vector<std::thread> logins;
    std::atomic<int> acceptedCount {0};
    std::vector<std::string> answers(12);
    for (int i = 0; i < 12; ++i) {
        logins.emplace_back([&, i] {
            answers[static_cast<size_t>(i)]
                = StateFrom(node.port, "10.10.0." + std::to_string(i + 1), "user" + std::to_string(i), "user password");
            if (answers[static_cast<size_t>(i)] == "none")
                ++acceptedCount;
        });
        std::this_thread::sleep_for(300ms);
    }
    for (std::thread& login : logins)
        login.join();
    accepted = acceptedCount;
    for (const std::string& answer : answers) {
        if (answer != "none")
            std::printf("  refused: %s\n", answer.c_str());
    }
    running = false;
    for (std::thread& sprayer : sprayers)
        sprayer.join();
    std::printf("spray of unknown logins (64 connections, 2,000 addresses, %d requests): %d of 12 real new-device "
                "logins accepted (goal at least 90 %%)\n",
        sprayed.load(), accepted);
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--seconds")
            seconds = std::max(1, std::atoi(argv[i + 1]));
    }
    signal(SIGPIPE, SIG_IGN);
    rlimit files {};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    char pattern[] = "/tmp/wordvane-attack-XXXXXX";
    const char* folder = mkdtemp(pattern);
    if (!folder)
        return 1;
    WriteData(folder);
    Node node = StartNode(folder, "32");
    // The login limits are measured behind a front door, which names each request's address.
    Node fronted = StartNode(folder, "0");

    const std::string gzip = Encoded("gzip", 900u << 20);
    const std::string deflate = Encoded("deflate", 900u << 20);
    const std::string brotli = Encoded("br", 900u << 20);
    const std::string post = "POST /wordvanemulti/user/state HTTP/1.1\r\nHost: node\r\nContent-Type: "
                             "application/x-www-form-urlencoded\r\n";
    const std::string chunk = "10000\r\n" + std::string(0x10000, 'a') + "\r\n";
    auto encodedAll = [&] {
        return std::vector<Attack> {EncodedBodies(node.port, "gzip", gzip), EncodedBodies(node.port, "deflate", deflate),
            EncodedBodies(node.port, "br", brotli)};
    };
    auto chunked
        = [&] { return Streams(node.port, 32, post + "Transfer-Encoding: chunked\r\n\r\n", chunk, "127.2.0.2"); };
    auto headerLines
        = [&] { return Streams(node.port, 32, post, "X-Fill: " + std::string(4096, 'h') + "\r\n", "127.2.0.3"); };

    std::printf("node pid %d, idle RSS %.1f MB; each attack %d s\n", node.pid, RssKiB(node.pid) / 1024.0, seconds);
    Measure(node, "none", {});
    Measure(node, "gzip body (" + std::to_string(gzip.size() / 1024) + " KiB to 900 MiB)",
        {EncodedBodies(node.port, "gzip", gzip)});
    Measure(node, "deflate body", {EncodedBodies(node.port, "deflate", deflate)});
    Measure(node, "br body (" + std::to_string(brotli.size() / 1024) + " KiB)", {EncodedBodies(node.port, "br", brotli)});
    Measure(node, "chunked, 32 connections", {chunked()});
    Measure(node, "4 KiB header lines, 32 connections", {headerLines()});
    std::vector<Attack> all = encodedAll();
    all.push_back(chunked());
    all.push_back(headerLines());
    Measure(node, "all of the above at once", all);
    Measure(node, "1,000 silent + 1,000 slowloris", {SlowClients(node.port)});
    Lockout(fronted);
    Spray(fronted);

    for (const Node& started : {node, fronted}) {
        kill(started.pid, SIGTERM);
        waitpid(started.pid, nullptr, 0);
    }
    std::filesystem::remove_all(folder);
    return 0;
}
