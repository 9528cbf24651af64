#pragma once
// Accounts and their synchronised items, in <data>/accounts.db. Only a salted slow hash of each
// account token is stored; the token itself (the MD5 hex of the password) never is.

#include "sqlite_db.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wordvane::service {

class AccountStore {
public:
    // Null when the database cannot be opened or created; error says why.
    static std::unique_ptr<AccountStore> Open(const std::string& path, std::string* error);

    enum class Change { Done, Exists, Missing, Invalid, Failed };
    // Logins are 1 to 100 bytes without control characters; tokens are not empty.
    Change AddAccount(std::string_view login, std::string_view token);
    Change SetToken(std::string_view login, std::string_view token);
    // Removes the account with every item it holds.
    Change RemoveAccount(std::string_view login);

    // The account id when the login exists and the token matches its stored hash.
    std::optional<int64_t> Verify(std::string_view login, std::string_view token);

    bool HasApp(int64_t account, std::string_view applicationId);
    bool AddApp(int64_t account, std::string_view applicationId);

    // Every stored item of the account with its counter, by item id.
    std::vector<std::pair<int64_t, int64_t>> ItemCounters(int64_t account);
    std::optional<std::vector<uint8_t>> LoadItem(int64_t account, int64_t item);
    enum class Save { Saved, NotNewer, Failed };
    // Stores the item only when counter is above the stored one.
    Save SaveItem(int64_t account, int64_t item, int64_t counter, const std::string& payload);

    static bool IsValidLogin(std::string_view login);

private:
    explicit AccountStore(SqlitePtr db);
    std::optional<std::pair<int64_t, std::string>> FindAccount(std::string_view login);
    std::optional<std::string> HashToken(std::string_view token);
    std::array<uint8_t, 32> TokenMac(std::string_view token) const;

    std::mutex mutex_;
    SqlitePtr db_;

    // The slow hash needs tens of megabytes each time; running one at a time bounds the memory
    // many simultaneous requests could claim.
    std::mutex hashMutex_;
    // A hash verified against nothing, so an unknown login costs as much as a wrong token.
    std::string dummyHash_;

    // Sync sends the credentials with every request. After one slow check, a keyed digest of the
    // token (never the token) is remembered per login together with the stored hash it matched; a
    // changed password changes the stored hash and so voids the entry.
    struct Verified {
        std::string storedHash;
        std::array<uint8_t, 32> mac;
    };
    std::mutex cacheMutex_;
    std::map<std::string, Verified, std::less<>> verified_;
    std::array<uint8_t, 32> macKey_ {};
};

} // namespace wordvane::service
