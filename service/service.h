#pragma once
// The product's web service: the info answer, level pack downloads, the dictionary and account
// sync, all HTTP POST. Runs in its own thread, so tests and benchmarks start it in process.

#include "account_store.h"
#include "catalog.h"
#include "platform/product_settings.h"

#include <cstddef>
#include <httplib.h>
#include <memory>
#include <string>
#include <thread>

namespace wordvane::service {

struct ServiceOptions {
    std::string address = "127.0.0.1";
    // 0 picks a free port.
    int port = 0;
    // Holds catalog.db and packs/ (written by the course builder) and accounts.db (ours).
    std::string dataFolder;
    std::string applicationId {platform::kDefaultApplicationId};
    // Larger request bodies are refused with 413 before they are read.
    size_t maxBodyBytes = 8 * 1024 * 1024;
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

    // Extra routes (benchmarks add a no-op endpoint) are registered here before Start.
    httplib::Server& Http() { return server_; }

private:
    void RegisterRoutes();

    ServiceOptions options_;
    httplib::Server server_;
    std::unique_ptr<AccountStore> accounts_;
    std::unique_ptr<Catalog> catalog_;
    std::thread thread_;
    int port_ = -1;
};

} // namespace wordvane::service
