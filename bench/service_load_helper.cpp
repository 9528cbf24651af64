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
// WORDVANE_LOAD_LOGIN replaces the logins' "user" prefix, so accounts of several sizes can share
// one database.
// The seeded accounts share one token whose stored hash uses the smallest hash cost, so the run
// measures serving, not the once-per-account slow check (which has its own limits and figures).

#include "account_database.h"
#include "platform/crypto.h"
#include "platform/product_settings.h"

#include <atomic>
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

int Baseline(const std::string& serviceUrl)
{
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    // The same requests as bench/service_load.lua sends, for a seeded account.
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
    fixed(R"(/wordvanemulti/info/\d+)", *info);
    fixed(R"(/dictionary/info/[a-z]+/[a-z]+)", *dictionary);
    fixed("/wordvanemulti/user/state", *state);
    fixed("/wordvanemulti/user/load", *load);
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
    std::cerr << "usage: service_load_helper seed DATABASE ACCOUNTS [ITEMS] | warm URL ACCOUNTS | baseline URL\n";
    return 2;
}
