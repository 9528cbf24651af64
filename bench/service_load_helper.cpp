// Helper of the service load benchmark (bench/service_load.sh), not a benchmark by itself:
//   service_load_helper seed DATABASE ACCOUNTS [ITEMS]
//                                  accounts user1..userN, one app, ITEMS items each (3 unless
//                                  given: items 0, 100 and 200, then on by hundreds)
//   service_load_helper warm URL ACCOUNTS
//                                  one verified request per account, so the node has checked
//                                  every token before it is measured
//   service_load_helper baseline URL
//                                  a minimal server on the same HTTP library (and the service's 64
//                                  workers) answering each route with the bytes the service at URL
//                                  answers to the benchmark's requests (asked once at start)
//   service_load_helper epoll URL
//                                  the same answers from a minimal epoll server: one thread per
//                                  usable core, each with its own epoll set, no library
// WORDVANE_LOAD_LOGIN replaces the logins' "user" prefix, so accounts of several sizes can share
// one database.
// The seeded accounts share one token whose stored hash uses the smallest hash cost, so the run
// measures serving, not the once-per-account slow check (which has its own limits and figures).

#include "account_database.h"
#include "platform/crypto.h"
#include "platform/product_settings.h"

#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sched.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <unordered_map>
#include <chrono>
#include <csignal>
#include <httplib.h>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <sodium.h>
#include <string>
#include <thread>
#include <vector>

using namespace wordvane;

namespace {

const std::string kToken = platform::Md5Hex("bench password");
const std::string kPayload(600, 'p');

std::string Environment(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

const std::string kLogin = Environment("WORDVANE_LOAD_LOGIN", "user");

int Seed(const std::string& location, int accounts, int items)
{
    if (sodium_init() < 0)
        return 1;
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, kToken.data(), kToken.size(), crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN)
        != 0)
        return 1;
    // The file and its schema are made once, before the writers open it together: openings that
    // race to make them can fail with "database is locked".
    {
        std::string error;
        if (!service::OpenAccountDatabase(location, &error)) {
            std::cerr << error << "\n";
            return 1;
        }
    }
    std::atomic<int> next {1};
    std::atomic<int> failed {0};
    std::vector<std::thread> workers;
    for (int worker = 0; worker < 8; ++worker) {
        workers.emplace_back([&] {
            std::string error;
            auto db = service::OpenAccountDatabase(location, &error);
            if (!db) {
                std::cerr << error << "\n";
                ++failed;
                return;
            }
            for (int index = next++; index <= accounts; index = next++) {
                std::string login = kLogin + std::to_string(index);
                service::AccountDatabase::Account account;
                if (db->FindAccount(login, {}, account) != service::AccountDatabase::Lookup::Found) {
                    if (db->InsertAccount(login, hash) != service::AccountDatabase::Change::Done
                        || db->FindAccount(login, {}, account) != service::AccountDatabase::Lookup::Found) {
                        ++failed;
                        continue;
                    }
                }
                db->AddApp(account.id, platform::kDefaultApplicationId);
                for (int item = 0; item < items; ++item)
                    db->SaveItem(account.id, item * 100, 1, kPayload, int64_t {1} << 40);
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    std::cout << "seeded " << accounts << " accounts, " << failed.load() << " failures\n";
    return failed.load() == 0 ? 0 : 1;
}

int Warm(const std::string& url, int accounts)
{
    std::string host = url.substr(url.find("//") + 2);
    int port = std::stoi(host.substr(host.find(':') + 1));
    std::atomic<int> next {1};
    std::atomic<int> failed {0};
    std::vector<std::thread> workers;
    for (int worker = 0; worker < 16; ++worker) {
        workers.emplace_back([&] {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            client.set_read_timeout(30);
            for (int index = next++; index <= accounts; index = next++) {
                httplib::Params form {{"login", kLogin + std::to_string(index)}, {"token", kToken}};
                // A node short of hash workers answers 503: try again a little later.
                bool done = false;
                for (int attempt = 0; attempt < 50 && !done; ++attempt) {
                    auto result = client.Post("/wordvanemulti/user/state", form);
                    done = result && result->status == 200 && result->body.rfind("ok|", 0) == 0;
                    if (!done)
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
                if (!done)
                    ++failed;
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    return failed.load() == 0 ? 0 : 1;
}

// The service's answer to one of the benchmark's requests; null when it gives none.
std::optional<std::string> AnswerOf(httplib::Client& client, const std::string& path, const std::string& body)
{
    auto result = client.Post(path, body, "application/x-www-form-urlencoded");
    if (!result || result->status != 200 || result->body.empty()) {
        std::cerr << "no answer from the service to " << path << "\n";
        return std::nullopt;
    }
    return result->body;
}

// The service's answers to the requests bench/service_load.lua sends, for the first seeded account.
struct ServiceAnswers {
    std::string info, dictionary, state, load;
};

std::optional<ServiceAnswers> AskService(const std::string& serviceUrl)
{
    std::string host = serviceUrl.substr(serviceUrl.find("//") + 2);
    httplib::Client service("127.0.0.1", std::stoi(host.substr(host.find(':') + 1)));
    const std::string credentials = "login=" + kLogin + "1&token=" + kToken;
    std::optional<std::string> info = AnswerOf(service, "/wordvanemulti/info/0", "");
    std::optional<std::string> dictionary = AnswerOf(service,
        "/dictionary/info/" + Environment("WORDVANE_LOAD_LANGUAGES", "en/es"),
        "phrases=" + Environment("WORDVANE_LOAD_PHRASES", "Hello,Thank you"));
    std::optional<std::string> state = AnswerOf(service, "/wordvanemulti/user/state", credentials);
    std::optional<std::string> load = AnswerOf(service, "/wordvanemulti/user/load", credentials + "&level=0");
    if (!info || !dictionary || !state || !load)
        return std::nullopt;
    return ServiceAnswers {*info, *dictionary, *state, *load};
}

int Baseline(const std::string& serviceUrl)
{
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    const std::optional<ServiceAnswers> answers = AskService(serviceUrl);
    if (!answers)
        return 1;

    httplib::Server server;
    // As many workers as the service has: with the library's default (one per core) most of 64 or
    // 256 connections would simply wait unserved, which flatters its throughput.
    server.new_task_queue = [] { return new httplib::ThreadPool(64); };
    server.set_tcp_nodelay(true);
    server.set_keep_alive_max_count(10000);
    auto fixed = [&server](const std::string& pattern, std::string body) {
        server.Post(pattern, [body](const httplib::Request&, httplib::Response& response) {
            response.set_content(body, "text/plain; charset=utf-8");
        });
    };
    fixed(R"(/wordvanemulti/info/\d+)", answers->info);
    fixed(R"(/dictionary/info/[a-z]+/[a-z]+)", answers->dictionary);
    fixed("/wordvanemulti/user/state", answers->state);
    fixed("/wordvanemulti/user/load", answers->load);
    fixed("/wordvanemulti/user/save", "0");
    int port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0)
        return 1;
    std::thread serving([&server] { server.listen_after_bind(); });
    std::cout << "http://127.0.0.1:" << port << "/" << std::endl;
    int received = 0;
    sigwait(&stop, &received);
    server.stop();
    serving.join();
    return 0;
}

// One thread's share of the minimal epoll server.
void ServeEpoll(int listening, const std::vector<std::pair<std::string, std::string>>& routes)
{
    int epoll = epoll_create1(EPOLL_CLOEXEC);
    epoll_event event {};
    event.events = EPOLLIN | EPOLLEXCLUSIVE;
    event.data.fd = listening;
    epoll_ctl(epoll, EPOLL_CTL_ADD, listening, &event);
    std::unordered_map<int, std::string> buffers;
    std::vector<epoll_event> ready(256);
    char chunk[65536];
    for (;;) {
        int count = epoll_wait(epoll, ready.data(), static_cast<int>(ready.size()), -1);
        for (int i = 0; i < count; ++i) {
            int fd = ready[static_cast<size_t>(i)].data.fd;
            if (fd == listening) {
                for (int client; (client = accept4(listening, nullptr, nullptr, SOCK_NONBLOCK)) >= 0;) {
                    int on = 1;
                    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                    epoll_event added {};
                    added.events = EPOLLIN;
                    added.data.fd = client;
                    epoll_ctl(epoll, EPOLL_CTL_ADD, client, &added);
                }
                continue;
            }
            ssize_t got = recv(fd, chunk, sizeof chunk, 0);
            if (got <= 0) {
                if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                    buffers.erase(fd);
                    close(fd);
                }
                continue;
            }
            std::string& in = buffers[fd];
            in.append(chunk, static_cast<size_t>(got));
            std::string out;
            for (;;) {
                size_t head = in.find("\r\n\r\n");
                if (head == std::string::npos)
                    break;
                size_t length = 0;
                size_t field = in.find("Content-Length:");
                if (field != std::string::npos && field < head)
                    length = std::strtoul(in.c_str() + field + 15, nullptr, 10);
                if (in.size() < head + 4 + length)
                    break;
                std::string_view target(in.data(), in.find("\r\n"));
                const std::string* body = nullptr;
                for (const auto& [prefix, answer] : routes) {
                    if (target.find(prefix) != std::string_view::npos) {
                        body = &answer;
                        break;
                    }
                }
                static const std::string none = "0";
                if (!body)
                    body = &none;
                out += "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: "
                    + std::to_string(body->size()) + "\r\nKeep-Alive: timeout=5, max=10000\r\n\r\n" + *body;
                in.erase(0, head + 4 + length);
            }
            if (!out.empty())
                send(fd, out.data(), out.size(), MSG_NOSIGNAL);
        }
    }
}

int EpollBaseline(const std::string& serviceUrl)
{
    const std::optional<ServiceAnswers> answers = AskService(serviceUrl);
    if (!answers)
        return 1;
    const std::vector<std::pair<std::string, std::string>> routes
        = {{"/info/", answers->info}, {"/dictionary/", answers->dictionary}, {"/user/state", answers->state},
            {"/user/load", answers->load}};
    int listening = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listening, SOMAXCONN) != 0
        || getsockname(listening, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 1;
    cpu_set_t set;
    CPU_ZERO(&set);
    size_t threads = sched_getaffinity(0, sizeof set, &set) == 0 ? static_cast<size_t>(CPU_COUNT(&set)) : 2;
    std::cout << "http://127.0.0.1:" << ntohs(address.sin_port) << "/" << std::endl;
    std::vector<std::thread> serving;
    for (size_t i = 0; i < std::max<size_t>(1, threads); ++i)
        serving.emplace_back([listening, &routes] { ServeEpoll(listening, routes); });
    for (std::thread& thread : serving)
        thread.join();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if ((args.size() == 3 || args.size() == 4) && args[0] == "seed")
        return Seed(args[1], std::stoi(args[2]), args.size() == 4 ? std::stoi(args[3]) : 3);
    if (args.size() == 3 && args[0] == "warm")
        return Warm(args[1], std::stoi(args[2]));
    if (args.size() == 2 && args[0] == "baseline")
        return Baseline(args[1]);
    if (args.size() == 2 && args[0] == "epoll")
        return EpollBaseline(args[1]);
    std::cerr << "usage: service_load_helper seed DATABASE ACCOUNTS [ITEMS] | warm URL ACCOUNTS | baseline URL | epoll URL\n";
    return 2;
}
