// The service's request framing and handlers, run in process on each input without a socket. An
// input that starts with a method is the raw bytes of one connection's requests; any other input
// is a path below the root on its first line and the url-encoded form it posts after it. Whatever
// arrives, every request the service takes is answered with a status line, and it keeps serving.
// Content requests, which the service reads and answers without the library when they are plain,
// must get the very bytes the library's own reading and writing gives.

#include "account_store.h"
#include "catalog.h"
#include "platform/crypto.h"
#include "service.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sqlite3.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

namespace {

// A catalog of one pack and the account "fuzz" (password "secret"), so the sync routes reach the store.
void WriteData(const std::string& folder)
{
    std::string packs = folder + "/packs";
    if (mkdir(packs.c_str(), 0700) != 0)
        std::abort();
    std::ofstream(packs + "/000.dat") << "pack bytes";
    sqlite3* db = nullptr;
    if (sqlite3_open((folder + "/catalog.db").c_str(), &db) != SQLITE_OK)
        std::abort();
    const std::string sql = std::string(wordvane::service::kCatalogSchema)
        + "INSERT INTO meta VALUES('version', '2'), ('first_version', '1');"
          "INSERT INTO packs VALUES(0, 2, '000.dat'), (100, 2, '000.dat');"
          "INSERT INTO translations VALUES('en', 'ru', 'hello', 'privet');";
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        std::abort();
    sqlite3_close(db);
    std::string error;
    auto accounts = wordvane::service::AccountStore::Open(folder + "/accounts.db", &error);
    if (!accounts)
        std::abort();
    accounts->AddAccount("fuzz", wordvane::platform::Md5Hex(std::string_view("secret")));
}

wordvane::service::Service& Shared()
{
    static std::unique_ptr<wordvane::service::Service> service = [] {
        char pattern[] = "/tmp/wordvane-service-fuzz-XXXXXX";
        const char* folder = mkdtemp(pattern);
        if (!folder)
            std::abort();
        WriteData(folder);
        wordvane::service::ServiceOptions options;
        options.dataFolder = folder;
        options.maxBodyBytes = 64 * 1024;
        // Inputs never reach the socket; the loop only has to be there.
        options.connections.workers = 1;
        auto made = std::make_unique<wordvane::service::Service>(options);
        std::string error;
        if (!made->Start(&error))
            std::abort();
        return made;
    }();
    return *service;
}

bool StartsWithMethod(const std::string& input)
{
    for (const char* method : {"POST ", "GET ", "PUT ", "HEAD ", "DELETE ", "OPTIONS "}) {
        if (input.rfind(method, 0) == 0)
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string input(reinterpret_cast<const char*>(data), size);
    if (!StartsWithMethod(input)) {
        size_t newline = input.find('\n');
        std::string path = input.substr(0, newline);
        std::string body = newline == std::string::npos ? std::string() : input.substr(newline + 1);
        input = "POST /" + path + " HTTP/1.1\r\nHost: fuzz\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    }
    wordvane::service::Service& service = Shared();
    std::string answer = service.AnswerInMemory(input);
    // A request the service takes is answered with a status line (a head not yet complete is not taken).
    if (!answer.empty() && answer.rfind("HTTP/1.", 0) != 0)
        std::abort();
    // Account requests change what the next one is answered (limits, saves), so only inputs
    // without them are answered twice.
    if (input.find("user/") == std::string::npos && service.AnswerInMemory(input, "127.0.0.1", false) != answer)
        std::abort();
    // The service must still answer a plain request.
    std::string probe = service.AnswerInMemory("POST /wordvanemulti/info/0 HTTP/1.1\r\nContent-Length: 0\r\n\r\n");
    if (probe.find("base|2|") == std::string::npos)
        std::abort();
    return 0;
}
