#pragma once
// Where accounts and their synchronised items live. Two implementations share this interface: an
// SQLite file (the embedded default, one node) and PostgreSQL (any number of nodes on one database).
// Every rule that must hold across nodes (a save only when its counter is higher, the storage quota)
// is decided by the database inside one statement, never by a lock in one process.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wordvane::service {

// What a sync request reads beside the account, in the same statement, so that the request costs
// one round trip (and, on SQLite, one read transaction). Read before the token is checked and
// handed on only when it matches.
struct AccountAlso {
    enum class Kind { Nothing, Counters, Item };
    Kind kind = Kind::Nothing;
    // The item of Kind::Item.
    int64_t item = 0;
};

class AccountDatabase {
public:
    virtual ~AccountDatabase() = default;

    using Also = AccountAlso;
    struct Account {
        int64_t id = 0;
        std::string tokenHash;
        // Whether the application asked about has been added to the account.
        bool hasApp = false;
        // Also::Counters: every stored item with its counter as "item=counter" joined by '&', by
        // item id, formatted by the database in the one read (empty for none). Holds only digits,
        // '=' and '&'; anything else is refused where it is read.
        std::string counterList;
        // Also::Item: whether the item is stored, and its payload.
        bool itemFound = false;
        std::string payload;
    };
    enum class Lookup { Found, Missing, Failed };
    // One round trip answers what every sync request needs: who, the hash, the app, and also.
    virtual Lookup FindAccount(
        std::string_view login, std::string_view applicationId, Account& account, Also also = {})
        = 0;

    enum class Change { Done, Exists, Missing, Failed };
    virtual Change InsertAccount(std::string_view login, std::string_view tokenHash) = 0;
    virtual Change UpdateTokenHash(std::string_view login, std::string_view tokenHash) = 0;
    // Removes the account with every item it holds.
    virtual Change DeleteAccount(std::string_view login) = 0;

    // Null on a database failure.
    virtual std::optional<bool> HasApp(int64_t account, std::string_view applicationId) = 0;
    virtual bool AddApp(int64_t account, std::string_view applicationId) = 0;

    // Every stored item of the account with its counter, by item id; null on a database failure.
    virtual std::optional<std::vector<std::pair<int64_t, int64_t>>> ItemCounters(int64_t account) = 0;
    enum class Load { Found, Missing, Failed };
    virtual Load LoadItem(int64_t account, int64_t item, std::string& payload) = 0;

    enum class Save { Saved, NotNewer, OverQuota, Failed };
    // Stores the item only when counter is above the stored one and the account's payloads,
    // this one included in place of the one it replaces, stay within quotaBytes.
    virtual Save SaveItem(
        int64_t account, int64_t item, int64_t counter, std::string_view payload, int64_t quotaBytes)
        = 0;

    // A save by a device this node has already verified, in one round trip: stored only when the
    // account still has tokenHash (so a password changed through any node stops it), the app is
    // added, and SaveItem's rules allow it. Credentials::Changed stores nothing, and the caller
    // checks the device again in full.
    struct VerifiedSave {
        enum class Credentials { Matched, Changed };
        Credentials credentials = Credentials::Changed;
        bool hasApp = false;
        Save save = Save::Failed;
    };
    virtual VerifiedSave SaveItemAs(int64_t account, std::string_view tokenHash, std::string_view applicationId,
        int64_t item, int64_t counter, std::string_view payload, int64_t quotaBytes)
        = 0;

    // Whether the database answers a trivial query now.
    virtual bool Ping() = 0;

protected:
    // Whether a counter list formatted by the database holds nothing but its own characters, so
    // that a stored value of another type can never change the answer's shape.
    static bool IsCounterList(std::string_view list)
    {
        for (char c : list) {
            if ((c < '0' || c > '9') && c != '=' && c != '&')
                return false;
        }
        return true;
    }
    // Why a save that stored nothing was refused, from the item's counter as stored now.
    static Save Refusal(std::optional<int64_t> storedCounter, int64_t counter)
    {
        return storedCounter && *storedCounter >= counter ? Save::NotNewer : Save::OverQuota;
    }
    // The same for a verified device's save, from what the database holds now.
    static VerifiedSave VerifiedRefusal(
        bool hashMatches, bool hasApp, std::optional<int64_t> storedCounter, int64_t counter)
    {
        if (!hashMatches)
            return {VerifiedSave::Credentials::Changed, false, Save::NotNewer};
        return {VerifiedSave::Credentials::Matched, hasApp, hasApp ? Refusal(storedCounter, counter) : Save::NotNewer};
    }
};

// A "postgresql://" (or "postgres://") location selects PostgreSQL; anything else is the path of
// an SQLite file, created owner-only when missing. Schema migrations are applied before it returns.
// Null with error when the database cannot be opened or migrated.
std::unique_ptr<AccountDatabase> OpenAccountDatabase(const std::string& location, std::string* error);

bool IsPostgresLocation(std::string_view location);

std::unique_ptr<AccountDatabase> OpenSqliteAccountDatabase(const std::string& path, std::string* error);
std::unique_ptr<AccountDatabase> OpenPostgresAccountDatabase(const std::string& url, std::string* error);

} // namespace wordvane::service
