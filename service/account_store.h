#pragma once
// Accounts and their synchronised items over an account database (SQLite or PostgreSQL). Only a
// salted slow hash of each account token is stored; the token itself (the MD5 hex of the
// password) never is. Slow hashes run on a small bounded pool; repeated failures per login and
// per client address are answered without checking for a growing while.

#include "account_database.h"
#include "failure_limiter.h"
#include "hash_pool.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace wordvane::service {

struct AccountStoreOptions {
    // 0 picks about one per core, at most eight.
    size_t hashThreads = 0;
    // Logins waiting for a hash thread beyond this many are answered "busy"; 0 is four per
    // thread, at least 32.
    size_t hashQueue = 0;
    // Per client address, across logins.
    FailureLimits failureLimits;
    // Per login.
    LoginThrottleLimits loginLimits;
    // The time the limits go by; empty is the steady clock (tests drive their own).
    std::function<std::chrono::steady_clock::time_point()> clock;
    // The sum of one account's stored payloads.
    int64_t quotaBytes = 64 * 1024 * 1024;
};

class AccountStore {
public:
    // location: an SQLite file path or a postgresql:// URL. Null when the database cannot be
    // opened or migrated; error says why.
    static std::unique_ptr<AccountStore> Open(
        const std::string& location, std::string* error, AccountStoreOptions options = {});

    enum class Change { Done, Exists, Missing, Invalid, Failed };
    // Logins are 1 to 100 bytes without control characters; tokens are not empty.
    Change AddAccount(std::string_view login, std::string_view token);
    Change SetToken(std::string_view login, std::string_view token);
    // Removes the account with every item it holds.
    Change RemoveAccount(std::string_view login);

    enum class Outcome { Accepted, Denied, Busy, Failed };
    struct Verification {
        Outcome outcome = Outcome::Denied;
        int64_t account = 0;
        // Whether applicationId has been added to the accepted account.
        bool hasApp = false;
        // What was asked for with also, for an accepted account only.
        std::string counterList;
        bool itemFound = false;
        std::string payload;
    };
    // clientAddress keys the per-address failure limit; empty skips it. also is read in the same
    // round trip as the account.
    Verification Check(std::string_view login, std::string_view token, std::string_view clientAddress,
        std::string_view applicationId = {}, AccountDatabase::Also also = {});
    // The account id when the login exists and the token matches its stored hash.
    std::optional<int64_t> Verify(std::string_view login, std::string_view token);

    std::optional<bool> HasApp(int64_t account, std::string_view applicationId);
    bool AddApp(int64_t account, std::string_view applicationId);
    // Stores the item only when counter is above the stored one and the quota allows it.
    AccountDatabase::Save SaveItem(int64_t account, int64_t item, int64_t counter, std::string_view payload);
    // A save by a device whose token this node has verified before, checked and stored in one
    // round trip. Null when this node has not verified it or its account's stored hash has changed
    // since: nothing is stored, and the caller checks in full.
    std::optional<AccountDatabase::VerifiedSave> SaveVerified(std::string_view login, std::string_view token,
        std::string_view applicationId, int64_t item, int64_t counter, std::string_view payload);
    // Whether the database answers now.
    bool Ping();

    static bool IsValidLogin(std::string_view login);

private:
    AccountStore(std::unique_ptr<AccountDatabase> database, AccountStoreOptions options);
    std::optional<std::string> HashToken(std::string_view token);
    // Null when the hash pool is full.
    std::optional<bool> VerifyHash(const std::string& storedHash, std::string_view token);
    // The check of a login this store does not hold: the dummy hash while the unknown-login budget
    // allows, else a wait as long as a hash takes, so either way it answers as a wrong password does.
    void CheckUnknown(std::string_view token, bool addressFailing);
    std::chrono::steady_clock::time_point Now() const;
    std::array<uint8_t, 32> TokenMac(std::string_view token) const;


    std::unique_ptr<AccountDatabase> database_;
    AccountStoreOptions options_;
    HashPool hashes_;
    FailureLimiter failures_;
    LoginThrottle logins_;
    // Hashes for unknown logins running now, and how long a hash takes (microseconds, smoothed).
    std::atomic<size_t> unknownChecks_ {0};
    std::atomic<int64_t> hashMicros_ {50000};
    // A hash verified against nothing, so an unknown login costs as much as a wrong token.
    std::string dummyHash_;

    // Sync sends the credentials with every request. After one slow check, a keyed digest of the
    // token (never the token) is remembered per login together with the stored hash it matched.
    // Every request reads the stored hash from the database, so a password changed through any
    // node voids the entry on every node at once.
    struct Verified {
        int64_t account = 0;
        std::string storedHash;
        std::array<uint8_t, 32> mac;
    };
    // Looked up by the login as it came, without a copy.
    struct LoginHash {
        using is_transparent = void;
        size_t operator()(std::string_view login) const { return std::hash<std::string_view> {}(login); }
    };
    // Every sync request looks here; shards keep the workers from queueing on one lock.
    struct Shard {
        std::mutex mutex;
        std::unordered_map<std::string, Verified, LoginHash, std::equal_to<>> verified;
    };
    static constexpr size_t kShards = 16;
    Shard& ShardOf(std::string_view login) { return shards_[LoginHash {}(login) % kShards]; }
    // The login's entry when the token's digest matches it (a copy, taken under its shard's lock).
    std::optional<Verified> Remembered(std::string_view login, const std::array<uint8_t, 32>& mac);
    bool CachedMatch(std::string_view login, const std::string& storedHash, const std::array<uint8_t, 32>& mac);
    std::array<Shard, kShards> shards_;
    std::array<uint8_t, 32> macKey_ {};
};

} // namespace wordvane::service
