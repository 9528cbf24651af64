// The service's request handlers, reached over loopback the way any client reaches them: the
// first line of an input is the path below the root, the rest the url-encoded form it posts.
// Whatever arrives, the service answers and keeps serving.

#include "account_store.h"
#include "platform/crypto.h"
#include "service.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <httplib.h>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

struct Running {
    std::unique_ptr<wordvane::service::Service> service;
    std::unique_ptr<httplib::Client> client;
};

Running& Shared()
{
    static Running running = [] {
        Running made;
        char pattern[] = "/tmp/wordvane-service-fuzz-XXXXXX";
        const char* folder = mkdtemp(pattern);
        if (!folder) {
            std::abort();
        }
        std::string error;
        {
            auto accounts = wordvane::service::AccountStore::Open(std::string(folder) + "/accounts.db", &error);
            if (!accounts) {
                std::abort();
            }
            accounts->AddAccount("fuzz", wordvane::platform::Md5Hex(std::string_view("secret")));
        }
        wordvane::service::ServiceOptions options;
        options.dataFolder = folder;
        options.maxBodyBytes = 64 * 1024;
        made.service = std::make_unique<wordvane::service::Service>(options);
        if (!made.service->Start(&error)) {
            std::abort();
        }
        made.client = std::make_unique<httplib::Client>("127.0.0.1", made.service->Port());
        made.client->set_keep_alive(true);
        made.client->set_read_timeout(5, 0);
        return made;
    }();
    return running;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string input(reinterpret_cast<const char*>(data), size);
    size_t newline = input.find('\n');
    std::string path = input.substr(0, newline);
    std::string body = newline == std::string::npos ? std::string() : input.substr(newline + 1);
    // A request line cannot carry these; the client would refuse to send it at all.
    for (char& c : path) {
        if (static_cast<unsigned char>(c) <= ' ' || c == '#' || c == '?' || static_cast<unsigned char>(c) >= 0x7f) {
            c = '_';
        }
    }
    Running& running = Shared();
    auto answer = running.client->Post("/" + path, body, "application/x-www-form-urlencoded");
    // The service must still be there for the next input.
    if (!answer) {
        auto probe = running.client->Post("/wordvanemulti/info/0", "", "application/x-www-form-urlencoded");
        if (!probe) {
            std::abort();
        }
    }
    return 0;
}
