/*
 * Checks logins against slow password hashes and passes account, app and item changes on to the
 * database. Check reads the account row first, then tries the digest remembered for the login,
 * then the failure limits, and last the slow hash on the pool; a match is remembered in the
 * login's shard. SaveVerified lives off that memory, so it stores nothing until a Check in the
 * same store has succeeded. Open initialises libsodium and sets dummyHash_ before handing the
 * store out. Requests may run concurrently: each shard is used under its own mutex, and the
 * counters are atomic.
 */
#include "account_store.h"

#include <sodium.h>

#include <algorithm>
#include <thread>

namespace wordvane::service {

namespace {

// Enough for every account of a large deployment; a full shard only costs slow checks again.
constexpr size_t kMaxVerified = 200000;

// Failed leaves the switch by break, so it shares the last return with any value outside the enum.
AccountStore::Change FromDatabase(AccountDatabase::Change change)
{
    switch (change) {
    case AccountDatabase::Change::Done:
        return AccountStore::Change::Done;
    case AccountDatabase::Change::Exists:
        return AccountStore::Change::Exists;
    case AccountDatabase::Change::Missing:
        return AccountStore::Change::Missing;
    case AccountDatabase::Change::Failed:
        break;
    }
    return AccountStore::Change::Failed;
}

// Fills in the outcome alone, so a refused caller gets account 0 and none of what was read from
// the database.
AccountStore::Verification Refusal(AccountStore::Outcome outcome)
{
    AccountStore::Verification verification;
    verification.outcome = outcome;
    return verification;
}

} // namespace

std::unique_ptr<AccountStore> AccountStore::Open(
    const std::string& location, std::string* error, AccountStoreOptions options)
{
    // Must come before the constructor, which draws macKey_, and before the first hash. Zero and 1
    // (already initialised) both pass, so opening a second store works.
    if (sodium_init() < 0) {
        if (error)
            *error = "libsodium could not be initialised";
        return nullptr;
    }
    std::unique_ptr<AccountDatabase> database = OpenAccountDatabase(location, error);
    if (!database)
        return nullptr;
    std::unique_ptr<AccountStore> store(new AccountStore(std::move(database), options));
    // Runs through the store's own pool, so the store has to exist first. The result is a real
    // hash with its own salt and cost settings, and verifying against it takes the same work as
    // for an account.
    std::optional<std::string> dummy = store->HashToken("not a token of any account");
    if (!dummy) {
        if (error)
            *error = "the password hash could not be computed";
        return nullptr;
    }
    store->dummyHash_ = *dummy;
    return store;
}

AccountStore::AccountStore(std::unique_ptr<AccountDatabase> database, AccountStoreOptions options)
    : database_(std::move(database))
    , options_(options)
    , hashes_(options.hashThreads, options.hashQueue)
    , failures_(options.failureLimits)
    , logins_(options.loginLimits)
{
    // A fresh key for each store: remembered digests mean nothing to another node or after a
    // restart, when each device goes through one slow check again.
    randombytes_buf(macKey_.data(), macKey_.size());
}

bool AccountStore::IsValidLogin(std::string_view login)
{
    if (login.empty() || login.size() > 100)
        return false;
    // Unsigned matters here: bytes from 0x80 up, as in UTF-8 logins, pass. As signed chars they
    // would be negative and fall under the 0x20 test.
    for (unsigned char c : login) {
        if (c < 0x20 || c == 0x7f)
            return false;
    }
    return true;
}

std::optional<std::string> AccountStore::HashToken(std::string_view token)
{
    std::string owned(token);
    std::string hash;
    // The job writes to this function's locals by reference, so the get() below has to finish
    // before they go out of scope.
    std::optional<std::future<bool>> done = hashes_.Submit([&owned, &hash] {
        char text[crypto_pwhash_STRBYTES];
        if (crypto_pwhash_str(text, owned.data(), owned.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                crypto_pwhash_MEMLIMIT_INTERACTIVE)
            != 0)
            return false;
        hash = text;
        return true;
    });
    if (!done || !done->get())
        return std::nullopt;
    return hash;
}

std::optional<bool> AccountStore::VerifyHash(const std::string& storedHash, std::string_view token)
{
    std::optional<std::future<bool>> done = hashes_.Submit([&storedHash, token] {
        return crypto_pwhash_str_verify(storedHash.c_str(), token.data(), token.size()) == 0;
    });
    // The job borrows the caller's strings, so the caller always waits for a queued job.
    if (!done)
        return std::nullopt;
    return done->get();
}

std::array<uint8_t, 32> AccountStore::TokenMac(std::string_view token) const
{
    std::array<uint8_t, 32> mac {};
    crypto_generichash(mac.data(), mac.size(), reinterpret_cast<const unsigned char*>(token.data()),
        token.size(), macKey_.data(), macKey_.size());
    return mac;
}

AccountStore::Change AccountStore::AddAccount(std::string_view login, std::string_view token)
{
    if (!IsValidLogin(login) || token.empty())
        return Change::Invalid;
    AccountDatabase::Account existing;
    // Looking first saves a slow hash for a login already taken. A lookup that fails, or a login
    // added meanwhile by someone else, is left to InsertAccount to decide.
    if (database_->FindAccount(login, {}, existing) == AccountDatabase::Lookup::Found)
        return Change::Exists;
    std::optional<std::string> hash = HashToken(token);
    if (!hash)
        return Change::Failed;
    return FromDatabase(database_->InsertAccount(login, *hash));
}

AccountStore::Change AccountStore::SetToken(std::string_view login, std::string_view token)
{
    if (!IsValidLogin(login) || token.empty())
        return Change::Invalid;
    std::optional<std::string> hash = HashToken(token);
    if (!hash)
        return Change::Failed;
    // The remembered entry needs no removal: the new hash has a new salt, so it differs from the
    // remembered one even for an unchanged token, and the next Check takes the slow path.
    return FromDatabase(database_->UpdateTokenHash(login, *hash));
}

AccountStore::Change AccountStore::RemoveAccount(std::string_view login)
{
    return FromDatabase(database_->DeleteAccount(login));
}

std::optional<AccountStore::Verified> AccountStore::Remembered(
    std::string_view login, const std::array<uint8_t, 32>& mac)
{
    Shard& shard = ShardOf(login);
    std::lock_guard lock(shard.mutex);
    auto known = shard.verified.find(login);
    // Compares in constant time. A wrong token leaves the entry in place, so bad guesses do not
    // push out a device that is verified.
    if (known == shard.verified.end() || sodium_memcmp(known->second.mac.data(), mac.data(), mac.size()) != 0)
        return std::nullopt;
    return known->second;
}

bool AccountStore::CachedMatch(
    std::string_view login, const std::string& storedHash, const std::array<uint8_t, 32>& mac)
{
    std::optional<Verified> known = Remembered(login, mac);
    return known && known->storedHash == storedHash;
}

AccountStore::Verification AccountStore::Check(std::string_view login, std::string_view token,
    std::string_view clientAddress, std::string_view applicationId, AccountDatabase::Also also)
{
    AccountDatabase::Account account;
    AccountDatabase::Lookup lookup = AccountDatabase::Lookup::Missing;
    // An invalid login or empty token skips the database and stays Missing, so it takes the same
    // turns and delays as an unknown login.
    if (IsValidLogin(login) && !token.empty()) {
        lookup = database_->FindAccount(login, applicationId, account, also);
        if (lookup == AccountDatabase::Lookup::Failed)
            return Refusal(Outcome::Failed);
    }
    const bool found = lookup == AccountDatabase::Lookup::Found;
    // Moves the payload and counter list out of account, so it may run once per call, as the last
    // step.
    auto accepted = [&account] {
        return Verification {Outcome::Accepted, account.id, account.hasApp, std::move(account.counterList),
            account.itemFound, std::move(account.payload)};
    };
    std::array<uint8_t, 32> mac = TokenMac(token);
    // A device already verified keeps working at full speed whatever others try meanwhile.
    if (found && CachedMatch(login, account.tokenHash, mac))
        return accepted();

    const std::string addressKey = "address:" + std::string(clientAddress);
    const auto now = Now();
    const bool addressFailing = !clientAddress.empty() && failures_.Blocked(addressKey, now);
    const bool addressClean = clientAddress.empty() || !failures_.HasFailures(addressKey, now);
    // A login's failures refuse guesses from addresses that have failed before; an attempt from
    // a clean address waits for the login's next check instead. An address failing across many
    // logins has no free failures left on any login, but one whose login has none is checked as
    // ever (another user behind the same address). Unknown logins take the same turns, so the
    // answers do not tell which logins exist.
    LoginThrottle::Turn turn = logins_.Ask(login, clientAddress, addressClean, addressFailing, now);
    if (turn.decision == LoginThrottle::Decision::Refuse)
        return Refusal(Outcome::Denied);
    if (turn.decision == LoginThrottle::Decision::Wait) {
        std::this_thread::sleep_for(turn.at - now);
        logins_.Waited(login);
    }
    // Reads the clock again, because the wait and the hash may have taken a while since now was
    // read.
    auto failed = [&] {
        logins_.Failed(login, Now());
        if (!clientAddress.empty())
            failures_.Failed(addressKey, Now());
        return Refusal(Outcome::Denied);
    };
    if (!found) {
        CheckUnknown(token, addressFailing);
        return failed();
    }
    const auto started = std::chrono::steady_clock::now();
    std::optional<bool> matches = VerifyHash(account.tokenHash, token);
    // The pool took no job, so the token was not judged and no failure is counted against the
    // login or address.
    if (!matches)
        return Refusal(Outcome::Busy);
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    // Each new time weighs one eighth: 50000 with a check of 90000 gives (350000 + 90000) / 8 =
    // 55000. CheckUnknown sleeps this long.
    hashMicros_ = (hashMicros_.load() * 7 + took.count()) / 8;
    if (!*matches)
        return failed();
    logins_.Succeeded(login);
    {
        Shard& shard = ShardOf(login);
        std::lock_guard lock(shard.mutex);
        // 200000 / 16 allows 12500 entries per shard; a full one is emptied whole.
        if (shard.verified.size() >= kMaxVerified / kShards)
            shard.verified.clear();
        // Keeps the hash read at the start of this call. If the password changed during the check,
        // the next comparison with the database fails and the entry is not used.
        shard.verified.insert_or_assign(std::string(login), Verified {account.id, account.tokenHash, mac});
    }
    return accepted();
}

void AccountStore::CheckUnknown(std::string_view token, bool addressFailing)
{
    // Half the hash threads at most, so a spray of unknown logins leaves room for real ones.
    const size_t budget = std::max<size_t>(1, hashes_.Threads() / 2);
    // fetch_add returns the count before adding: with a budget of 4, callers seeing 0 to 3 hash,
    // and one seeing 4 takes its step back below. A failing address stops before the add, so it
    // must not subtract either.
    if (!addressFailing && unknownChecks_.fetch_add(1) < budget) {
        std::optional<bool> matched = VerifyHash(dummyHash_, token);
        --unknownChecks_;
        // Whether the dummy matched is ignored, since the caller denies anyway. Null means the
        // pool was full, and the sleep below stands in for the hash.
        if (matched)
            return;
    } else if (!addressFailing) {
        --unknownChecks_;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(hashMicros_.load()));
}

std::chrono::steady_clock::time_point AccountStore::Now() const
{
    return options_.clock ? options_.clock() : std::chrono::steady_clock::now();
}

std::optional<int64_t> AccountStore::Verify(std::string_view login, std::string_view token)
{
    // The empty address skips the per-address limit, but the login's own throttle still applies.
    // Busy and Failed also come back as null, not just a wrong token.
    Verification verification = Check(login, token, {});
    if (verification.outcome != Outcome::Accepted)
        return std::nullopt;
    return verification.account;
}

std::optional<bool> AccountStore::HasApp(int64_t account, std::string_view applicationId)
{
    return database_->HasApp(account, applicationId);
}

bool AccountStore::AddApp(int64_t account, std::string_view applicationId)
{
    return database_->AddApp(account, applicationId);
}

AccountDatabase::Save AccountStore::SaveItem(
    int64_t account, int64_t item, int64_t counter, std::string_view payload)
{
    return database_->SaveItem(account, item, counter, payload, options_.quotaBytes);
}

std::optional<AccountDatabase::VerifiedSave> AccountStore::SaveVerified(std::string_view login,
    std::string_view token, std::string_view applicationId, int64_t item, int64_t counter, std::string_view payload)
{
    if (!IsValidLogin(login) || token.empty())
        return std::nullopt;
    std::optional<Verified> known = Remembered(login, TokenMac(token));
    if (!known)
        return std::nullopt;
    // Sends the remembered hash for the database to compare with the current one, so no slow hash
    // or throttle is involved.
    AccountDatabase::VerifiedSave saved = database_->SaveItemAs(
        known->account, known->storedHash, applicationId, item, counter, payload, options_.quotaBytes);
    if (saved.credentials != AccountDatabase::VerifiedSave::Credentials::Matched)
        return std::nullopt;
    // Matched speaks for the credentials alone; the caller still has to look at hasApp and save to
    // learn whether the item was stored.
    return saved;
}

bool AccountStore::Ping()
{
    return database_->Ping();
}

} // namespace wordvane::service
