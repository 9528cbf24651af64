#include "account_store.h"

#include <sodium.h>

namespace wordvane::service {

namespace {

constexpr const char* kAccountSchema = R"sql(
PRAGMA journal_mode = WAL;
PRAGMA foreign_keys = ON;
CREATE TABLE IF NOT EXISTS accounts(id INTEGER PRIMARY KEY, login TEXT NOT NULL UNIQUE, token_hash TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS account_apps(account INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    app TEXT NOT NULL, PRIMARY KEY(account, app));
CREATE TABLE IF NOT EXISTS items(account INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    item INTEGER NOT NULL, iter INTEGER NOT NULL, payload BLOB NOT NULL, PRIMARY KEY(account, item));
)sql";

} // namespace

std::unique_ptr<AccountStore> AccountStore::Open(const std::string& path, std::string* error)
{
    if (sodium_init() < 0) {
        if (error)
            *error = "libsodium could not be initialised";
        return nullptr;
    }
    SqlitePtr db = OpenDatabase(path, OpenMode::ReadWriteCreate, error);
    if (!db || !Execute(db.get(), kAccountSchema, error))
        return nullptr;
    std::unique_ptr<AccountStore> store(new AccountStore(std::move(db)));
    std::optional<std::string> dummy = store->HashToken("not a token of any account");
    if (!dummy) {
        if (error)
            *error = "the password hash could not be computed";
        return nullptr;
    }
    store->dummyHash_ = *dummy;
    return store;
}

AccountStore::AccountStore(SqlitePtr db)
    : db_(std::move(db))
{
    randombytes_buf(macKey_.data(), macKey_.size());
}

bool AccountStore::IsValidLogin(std::string_view login)
{
    if (login.empty() || login.size() > 100)
        return false;
    for (unsigned char c : login) {
        if (c < 0x20 || c == 0x7f)
            return false;
    }
    return true;
}

std::optional<std::string> AccountStore::HashToken(std::string_view token)
{
    char hash[crypto_pwhash_STRBYTES];
    std::lock_guard lock(hashMutex_);
    if (crypto_pwhash_str(hash, token.data(), token.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
            crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        return std::nullopt;
    return std::string(hash);
}

std::array<uint8_t, 32> AccountStore::TokenMac(std::string_view token) const
{
    std::array<uint8_t, 32> mac {};
    crypto_generichash(mac.data(), mac.size(), reinterpret_cast<const unsigned char*>(token.data()),
        token.size(), macKey_.data(), macKey_.size());
    return mac;
}

std::optional<std::pair<int64_t, std::string>> AccountStore::FindAccount(std::string_view login)
{
    std::lock_guard lock(mutex_);
    Statement query(db_.get(), "SELECT id, token_hash FROM accounts WHERE login = ?1");
    query.Bind(1, login);
    if (!query.Step())
        return std::nullopt;
    return std::make_pair(query.Int(0), query.Text(1));
}

AccountStore::Change AccountStore::AddAccount(std::string_view login, std::string_view token)
{
    if (!IsValidLogin(login) || token.empty())
        return Change::Invalid;
    if (FindAccount(login))
        return Change::Exists;
    std::optional<std::string> hash = HashToken(token);
    if (!hash)
        return Change::Failed;
    std::lock_guard lock(mutex_);
    Statement insert(db_.get(), "INSERT INTO accounts(login, token_hash) VALUES(?1, ?2)");
    insert.Bind(1, login).Bind(2, *hash);
    if (!insert.Run())
        return sqlite3_extended_errcode(db_.get()) == SQLITE_CONSTRAINT_UNIQUE ? Change::Exists
                                                                               : Change::Failed;
    return Change::Done;
}

AccountStore::Change AccountStore::SetToken(std::string_view login, std::string_view token)
{
    if (!IsValidLogin(login) || token.empty())
        return Change::Invalid;
    std::optional<std::string> hash = HashToken(token);
    if (!hash)
        return Change::Failed;
    std::lock_guard lock(mutex_);
    Statement update(db_.get(), "UPDATE accounts SET token_hash = ?2 WHERE login = ?1");
    update.Bind(1, login).Bind(2, *hash);
    if (!update.Run())
        return Change::Failed;
    return sqlite3_changes(db_.get()) == 1 ? Change::Done : Change::Missing;
}

AccountStore::Change AccountStore::RemoveAccount(std::string_view login)
{
    std::lock_guard lock(mutex_);
    Statement remove(db_.get(), "DELETE FROM accounts WHERE login = ?1");
    remove.Bind(1, login);
    if (!remove.Run())
        return Change::Failed;
    return sqlite3_changes(db_.get()) == 1 ? Change::Done : Change::Missing;
}

std::optional<int64_t> AccountStore::Verify(std::string_view login, std::string_view token)
{
    std::optional<std::pair<int64_t, std::string>> account = FindAccount(login);
    if (!account || token.empty()) {
        std::lock_guard lock(hashMutex_);
        int ignored = crypto_pwhash_str_verify(dummyHash_.c_str(), token.data(), token.size());
        (void)ignored;
        return std::nullopt;
    }
    const auto& [id, storedHash] = *account;
    std::array<uint8_t, 32> mac = TokenMac(token);
    {
        std::lock_guard lock(cacheMutex_);
        auto known = verified_.find(login);
        if (known != verified_.end() && known->second.storedHash == storedHash
            && sodium_memcmp(known->second.mac.data(), mac.data(), mac.size()) == 0)
            return id;
    }
    int result;
    {
        std::lock_guard lock(hashMutex_);
        result = crypto_pwhash_str_verify(storedHash.c_str(), token.data(), token.size());
    }
    if (result != 0)
        return std::nullopt;
    std::lock_guard lock(cacheMutex_);
    verified_.insert_or_assign(std::string(login), Verified {storedHash, mac});
    return id;
}

bool AccountStore::HasApp(int64_t account, std::string_view applicationId)
{
    std::lock_guard lock(mutex_);
    Statement query(db_.get(), "SELECT 1 FROM account_apps WHERE account = ?1 AND app = ?2");
    query.Bind(1, account).Bind(2, applicationId);
    return query.Step();
}

bool AccountStore::AddApp(int64_t account, std::string_view applicationId)
{
    std::lock_guard lock(mutex_);
    Statement insert(db_.get(), "INSERT OR IGNORE INTO account_apps(account, app) VALUES(?1, ?2)");
    insert.Bind(1, account).Bind(2, applicationId);
    return insert.Run();
}

std::vector<std::pair<int64_t, int64_t>> AccountStore::ItemCounters(int64_t account)
{
    std::vector<std::pair<int64_t, int64_t>> counters;
    std::lock_guard lock(mutex_);
    Statement query(db_.get(), "SELECT item, iter FROM items WHERE account = ?1 ORDER BY item");
    query.Bind(1, account);
    while (query.Step())
        counters.emplace_back(query.Int(0), query.Int(1));
    return counters;
}

std::optional<std::vector<uint8_t>> AccountStore::LoadItem(int64_t account, int64_t item)
{
    std::lock_guard lock(mutex_);
    Statement query(db_.get(), "SELECT payload FROM items WHERE account = ?1 AND item = ?2");
    query.Bind(1, account).Bind(2, item);
    if (!query.Step())
        return std::nullopt;
    return query.Blob(0);
}

AccountStore::Save AccountStore::SaveItem(
    int64_t account, int64_t item, int64_t counter, const std::string& payload)
{
    std::lock_guard lock(mutex_);
    // One statement decides and writes, so two devices saving at once cannot both win.
    Statement upsert(db_.get(),
        "INSERT INTO items(account, item, iter, payload) VALUES(?1, ?2, ?3, ?4) "
        "ON CONFLICT(account, item) DO UPDATE SET iter = excluded.iter, payload = excluded.payload "
        "WHERE excluded.iter > items.iter");
    upsert.Bind(1, account).Bind(2, item).Bind(3, counter).BindBlob(4, payload.data(), payload.size());
    if (!upsert.Run())
        return Save::Failed;
    return sqlite3_changes(db_.get()) == 1 ? Save::Saved : Save::NotNewer;
}

} // namespace wordvane::service
