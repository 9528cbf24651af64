#pragma once
// The product's web service: the info answer, level pack downloads, the dictionary and account
// sync, all HTTP POST, and GET /health for a front door. Runs in its own thread, so tests and
// benchmarks start it in process.

#include "account_store.h"
#include "catalog.h"
#include "guarded_server.h"
#include "platform/product_settings.h"

#include <cstddef>
#include <httplib.h>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace wordvane::service {

struct ServiceOptions {
    std::string address = "127.0.0.1";
    // 0 picks a free port.
    int port = 0;
    // Holds catalog.db and packs/ (written by the course builder) and accounts.db (ours).
    std::string dataFolder;
    // The account database: empty for <dataFolder>/accounts.db, or a postgresql:// URL.
    std::string database;
    std::string applicationId {platform::kDefaultApplicationId};
    // Larger request bodies are refused with 413 before they are read. The largest real body is
    // one synchronised level (a zipped record list, well under 256 KiB even for a full level) or
    // the dictionary request of one level's phrases.
    size_t maxBodyBytes = kDefaultMaxBodyBytes;
    static constexpr size_t kDefaultMaxBodyBytes = 1024 * 1024;
    ConnectionLimits connections;
    AccountStoreOptions accounts;
    // Requests from this address (a front door such as HAProxy) are taken to come from the last
    // address of their X-Forwarded-For header, for the per-address login failure limit.
    std::string trustedProxy;
};

// The paths everything is served under.
inline constexpr const char* kSitePath = "/wordvanemulti/";
inline constexpr const char* kDictionaryPath = "/dictionary/";

class Service {
public:
    explicit Service(ServiceOptions options);
    ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    // Opens the account store, binds and starts serving in a thread. False (with error) when the
    // store cannot be opened or the address not bound.
    bool Start(std::string* error = nullptr);
    // Stops serving and waits for the thread; also done by the destructor.
    void Stop();

    int Port() const { return port_; }
    // "http://<address>:<port>/", the root under which the site and dictionary paths lie.
    std::string BaseUrl() const;

    // Answers raw request bytes as a connection from clientAddress would be answered, through the
    // same framing and handlers but without a socket (for fuzzing). Only while started.
    // Without ownReading, content requests too are read and answered by the library.
    std::string AnswerInMemory(
        std::string_view request, const std::string& clientAddress = "127.0.0.1", bool ownReading = true)
    {
        return server_.AnswerInMemory(request, clientAddress, ownReading);
    }

    // Extra routes (benchmarks add a no-op endpoint) are registered here before Start.
    httplib::Server& Http() { return server_; }

private:
    void RegisterRoutes();

    // The client's address for the failure limits.
    std::string ClientAddress(const httplib::Request& request) const;

    ServiceOptions options_;
    GuardedServer server_;
    std::unique_ptr<AccountStore> accounts_;
    std::unique_ptr<Catalog> catalog_;
    std::thread thread_;
    int port_ = -1;
};

} // namespace wordvane::service
