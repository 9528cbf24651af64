#include "service.h"

#include "platform/sync_item.h"

#include <chrono>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>
#include <string_view>

namespace wordvane::service {

// --- Form helpers ---

namespace {

// Url-encoded fields land in params, multipart ones in files (also when they carry no file name).
// A field given twice is ambiguous and counts as malformed.
enum class FieldState { Missing, Present, Repeated };

// value points into the request, which outlives the handler.
FieldState ReadField(const httplib::Request& request, const std::string& name, std::string_view& value)
{
    auto params = request.params.equal_range(name);
    auto files = request.files.equal_range(name);
    size_t count = static_cast<size_t>(std::distance(params.first, params.second))
        + static_cast<size_t>(std::distance(files.first, files.second));
    if (count == 0)
        return FieldState::Missing;
    if (count > 1)
        return FieldState::Repeated;
    if (params.first != params.second)
        value = params.first->second;
    else
        value = files.first->second.content;
    return FieldState::Present;
}

std::optional<int64_t> ParseCount(std::string_view text, int64_t maximum)
{
    if (text.empty() || text.size() > 19)
        return std::nullopt;
    int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0 || value > maximum)
        return std::nullopt;
    return value;
}

void Answer(httplib::Response& response, std::string text)
{
    response.status = 200;
    response.set_content(std::move(text), "text/plain; charset=utf-8");
}

void Malformed(httplib::Response& response)
{
    response.status = 400;
    response.set_content("malformed request\n", "text/plain");
}

void NotFound(httplib::Response& response)
{
    response.status = 404;
    response.set_content("not found\n", "text/plain");
}

// The database or the hash workers cannot answer now; the app retries later.
void Unavailable(httplib::Response& response)
{
    response.status = 503;
    response.set_content("service unavailable\n", "text/plain");
}

// Reads the whole form before the handler runs: the library's own form reading refuses URL-encoded
// bodies above a small fixed size, so both encodings are read here, under the one body bound. The
// fields go into the request itself, the library's own object for this request, handed to handlers
// as const only by convention; a copy per request would cost more than the rest of a small answer.
httplib::Server::HandlerWithContentReader ReadForm(httplib::Server::Handler handler)
{
    return [handler = std::move(handler)](const httplib::Request& request, httplib::Response& response,
               const httplib::ContentReader& reader) {
        auto& form = const_cast<httplib::Request&>(request);
        bool read;
        if (request.is_multipart_form_data()) {
            httplib::MultipartFormDataItems items;
            read = reader(
                [&items](const httplib::MultipartFormData& header) {
                    items.push_back(header);
                    return true;
                },
                [&items](const char* data, size_t length) {
                    items.back().content.append(data, length);
                    return true;
                });
            for (httplib::MultipartFormData& item : items)
                form.files.emplace(item.name, std::move(item));
        } else {
            read = reader([&form](const char* data, size_t length) {
                form.body.append(data, length);
                return true;
            });
            if (read && request.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0)
                httplib::detail::parse_query_text(form.body, form.params);
        }
        if (!read) {
            // The library has set 413 for a body over the bound.
            if (response.status < 400)
                Malformed(response);
            return;
        }
        handler(form, response);
    };
}

constexpr int64_t kMaxInt32 = std::numeric_limits<int32_t>::max();

} // namespace

// --- Life cycle ---

namespace {

// The account database holds every account's credentials hash: a folder the service makes is its
// owner's alone. A folder that already exists (shared with the course builder) keeps its mode.
bool CreateOwnerOnlyFolder(const std::string& folder)
{
    std::error_code failed;
    std::filesystem::path path(folder);
    std::vector<std::filesystem::path> missing;
    for (std::filesystem::path at = path; !at.empty() && !std::filesystem::exists(at, failed);
         at = at.parent_path()) {
        missing.push_back(at);
        if (at == at.parent_path())
            break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (!std::filesystem::create_directory(*it, failed) && failed)
            return false;
        std::filesystem::permissions(*it, std::filesystem::perms::owner_all, failed);
    }
    return std::filesystem::is_directory(path, failed);
}

} // namespace

Service::Service(ServiceOptions options)
    : options_(std::move(options))
    , server_(options_.connections)
{
}

Service::~Service()
{
    Stop();
}

bool Service::Start(std::string* error)
{
    if (options_.dataFolder.empty()) {
        if (error)
            *error = "no data folder given";
        return false;
    }
    if (!CreateOwnerOnlyFolder(options_.dataFolder)) {
        if (error)
            *error = "cannot create " + options_.dataFolder;
        return false;
    }
    std::string database = options_.database.empty() ? options_.dataFolder + "/accounts.db" : options_.database;
    accounts_ = AccountStore::Open(database, error, options_.accounts);
    if (!accounts_)
        return false;
    catalog_ = std::make_unique<Catalog>(options_.dataFolder);
    RegisterRoutes();
    server_.set_payload_max_length(options_.maxBodyBytes);
    server_.SetMaxBodyBytes(options_.maxBodyBytes);
    // Idle connections are closed by time, not after a handful of requests.
    server_.set_keep_alive_max_count(10000);
    // Answers are small and written in pieces; waiting to coalesce them only adds latency.
    server_.set_tcp_nodelay(true);
    if (options_.port == 0) {
        port_ = server_.bind_to_any_port(options_.address);
    } else {
        port_ = server_.bind_to_port(options_.address, options_.port) ? options_.port : -1;
    }
    if (port_ <= 0) {
        if (error)
            *error = "cannot listen on " + options_.address + ":" + std::to_string(options_.port);
        return false;
    }
    server_.WidenBacklog();
    // The socket already listens, so connections made before the thread runs simply wait.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // A stop that arrives before the listening loop has begun would be lost and leave Stop waiting
    // for ever; returning only once it runs makes Start-then-Stop safe.
    for (int waited = 0; !server_.is_running() && waited < 5000; ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void Service::Stop()
{
    if (thread_.joinable()) {
        server_.stop();
        thread_.join();
    }
}

std::string Service::ClientAddress(const httplib::Request& request) const
{
    if (options_.trustedProxy.empty() || request.remote_addr != options_.trustedProxy)
        return request.remote_addr;
    std::string forwarded = request.get_header_value("X-Forwarded-For");
    size_t comma = forwarded.rfind(',');
    std::string last = comma == std::string::npos ? forwarded : forwarded.substr(comma + 1);
    size_t start = last.find_first_not_of(' ');
    size_t end = last.find_last_not_of(' ');
    return start == std::string::npos ? request.remote_addr : last.substr(start, end - start + 1);
}

std::string Service::BaseUrl() const
{
    std::string host
        = options_.address.find(':') != std::string::npos ? "[" + options_.address + "]" : options_.address;
    return "http://" + host + ":" + std::to_string(port_) + "/";
}

// --- Routes ---

void Service::RegisterRoutes()
{
    const std::string site = kSitePath;
    const std::string dictionary = kDictionaryPath;

    // Content routes: the loop threads answer the app's plain requests to them themselves, the
    // library the rest, both through the same handler.
    auto content = [this](const std::string& pattern, httplib::Server::Handler handler) {
        server_.ContentRoute(pattern, handler);
        server_.Post(pattern, ReadForm(std::move(handler)));
    };

    // The collection's version and the packs a client at that version must fetch again.
    content(
        site + R"(info/(\d+))", ([this](const httplib::Request& request, httplib::Response& response) {
            std::optional<int64_t> version
                = ParseCount(request.matches[1].str(), std::numeric_limits<int64_t>::max());
            if (!version)
                return Malformed(response);
            Answer(response, catalog_->InfoAnswer(*version));
        }));

    // A pack file exactly as stored; it is already scrambled.
    content(
        site + R"(base/([^/]+)/(\d+))", ([this](const httplib::Request& request, httplib::Response& response) {
            std::optional<int64_t> packId = ParseCount(request.matches[2].str(), kMaxInt32);
            if (request.matches[1].str() != options_.applicationId || !packId)
                return NotFound(response);
            std::optional<std::string> path = catalog_->PackPath(*packId);
            if (!path)
                return NotFound(response);
            auto file = std::shared_ptr<std::FILE>(std::fopen(path->c_str(), "rb"), [](std::FILE* f) {
                if (f)
                    std::fclose(f);
            });
            std::error_code sizeError;
            uintmax_t size = std::filesystem::file_size(*path, sizeError);
            if (!file || sizeError)
                return NotFound(response);
            response.status = 200;
            response.set_content_provider(static_cast<size_t>(size), "application/octet-stream",
                [file](size_t offset, size_t length, httplib::DataSink& sink) {
                    char chunk[65536];
                    if (std::fseek(file.get(), static_cast<long>(offset), SEEK_SET) != 0)
                        return false;
                    size_t want = std::min(length, sizeof chunk);
                    size_t got = std::fread(chunk, 1, want, file.get());
                    // A file that shrank under us ends the answer early rather than sending garbage.
                    if (got == 0)
                        return false;
                    return sink.write(chunk, got);
                });
        }));

    // Translations of the posted phrases, one "phrase=translation" line each.
    content(dictionary + R"(info/([a-z]{1,8})/([a-z]{1,8}))",
        ([this](const httplib::Request& request, httplib::Response& response) {
            std::string_view list;
            if (ReadField(request, "phrases", list) != FieldState::Present)
                return Malformed(response);
            std::string text;
            catalog_->AppendTranslations(request.matches[1].str(), request.matches[2].str(), list, text);
            // The app takes an empty answer for a failed request; knowing none of the phrases is
            // not a failure, so the answer then holds just a line feed.
            if (text.empty())
                text = "\n";
            Answer(response, std::move(text));
        }));

    // --- Account sync ---

    // Every account request carries login and token; a form without them is malformed. False when
    // the answer is already given (malformed, or the check could not be made now); otherwise
    // verification tells who, whether the account has added this app, and what also read.
    auto credentials = [this](const httplib::Request& request, httplib::Response& response,
                           AccountStore::Verification& verification, AccountDatabase::Also also = {}) {
        std::string_view login;
        std::string_view token;
        if (ReadField(request, "login", login) != FieldState::Present
            || ReadField(request, "token", token) != FieldState::Present) {
            Malformed(response);
            return false;
        }
        verification = accounts_->Check(login, token, ClientAddress(request), options_.applicationId, also);
        if (verification.outcome == AccountStore::Outcome::Busy
            || verification.outcome == AccountStore::Outcome::Failed) {
            Unavailable(response);
            return false;
        }
        return true;
    };

    server_.Post(site + "user/state",
        ReadForm([credentials](const httplib::Request& request, httplib::Response& response) {
            AccountStore::Verification verification;
            if (!credentials(request, response, verification, {AccountDatabase::Also::Kind::Counters}))
                return;
            if (verification.outcome != AccountStore::Outcome::Accepted)
                return Answer(response, "denied");
            if (!verification.hasApp)
                return Answer(response, "none");
            // The counters came with the account in one read, so a failed read never passes for
            // an empty list (which would tell the app the service holds nothing).
            std::string text;
            text.reserve(3 + verification.counterList.size());
            text += "ok|";
            text += verification.counterList;
            Answer(response, std::move(text));
        }));

    server_.Post(site + R"(user/add/([^/]+))",
        ReadForm([this, credentials](const httplib::Request& request, httplib::Response& response) {
            AccountStore::Verification verification;
            if (!credentials(request, response, verification))
                return;
            if (verification.outcome != AccountStore::Outcome::Accepted
                || request.matches[1].str() != options_.applicationId)
                return Answer(response, "1");
            Answer(response, accounts_->AddApp(verification.account, options_.applicationId) ? "0" : "1");
        }));

    server_.Post(site + "user/load",
        ReadForm([credentials](const httplib::Request& request, httplib::Response& response) {
            // The item is read with the account, so its number is checked first.
            std::string_view levelText;
            if (ReadField(request, "level", levelText) != FieldState::Present)
                return Malformed(response);
            std::optional<int64_t> item = ParseCount(levelText, kMaxInt32);
            if (!item)
                return Malformed(response);
            AccountStore::Verification verification;
            if (!credentials(request, response, verification, {AccountDatabase::Also::Kind::Item, *item}))
                return;
            // The load answer is the payload itself, so a refusal can only be an HTTP status.
            if (verification.outcome != AccountStore::Outcome::Accepted) {
                response.status = 403;
                response.set_content("denied", "text/plain");
                return;
            }
            if (!verification.hasApp || !verification.itemFound)
                return NotFound(response);
            response.status = 200;
            response.set_content(std::move(verification.payload), "application/octet-stream");
        }));

    server_.Post(site + "user/save",
        ReadForm([this, credentials](const httplib::Request& request, httplib::Response& response) {
            std::string_view levelText;
            std::string_view counterText;
            const bool wellFormed = ReadField(request, "level", levelText) == FieldState::Present
                && ReadField(request, "iter", counterText) == FieldState::Present
                && request.files.count("data") == 1 && !request.has_param("data");
            std::optional<int64_t> item = wellFormed ? ParseCount(levelText, kMaxInt32) : std::nullopt;
            std::optional<int64_t> counter = wellFormed ? ParseCount(counterText, kMaxInt32) : std::nullopt;
            const std::string* payload = item && counter ? &request.files.find("data")->second.content : nullptr;
            // The app's own check of downloads: what it would refuse is never stored, nor an item
            // no app of the served course writes.
            const bool storable = payload && catalog_->ServesItem(*item)
                && platform::IsValidSyncUpload(*item, *counter,
                    std::span(reinterpret_cast<const uint8_t*>(payload->data()), payload->size()));
            AccountDatabase::Save save = AccountDatabase::Save::Failed;
            std::string_view login;
            std::string_view token;
            std::optional<AccountDatabase::VerifiedSave> verified;
            // A device this node knows is checked and stored in one round trip; anything else
            // (and a stored hash changed meanwhile) takes the full check below.
            if (storable && ReadField(request, "login", login) == FieldState::Present
                && ReadField(request, "token", token) == FieldState::Present)
                verified = accounts_->SaveVerified(login, token, options_.applicationId, *item, *counter, *payload);
            if (verified) {
                if (!verified->hasApp)
                    return Answer(response, "1");
                save = verified->save;
            } else {
                AccountStore::Verification verification;
                if (!credentials(request, response, verification))
                    return;
                if (!item || !counter)
                    return Malformed(response);
                if (verification.outcome != AccountStore::Outcome::Accepted || !verification.hasApp || !storable)
                    return Answer(response, "1");
                save = accounts_->SaveItem(verification.account, *item, *counter, *payload);
            }
            switch (save) {
            case AccountDatabase::Save::Saved:
                return Answer(response, "0");
            case AccountDatabase::Save::NotNewer:
                return Answer(response, "1");
            case AccountDatabase::Save::OverQuota:
                // Not a conflict the app could resolve by loading: the account is full.
                response.status = 507;
                response.set_content("storage quota of this account exceeded\n", "text/plain");
                return;
            case AccountDatabase::Save::Failed:
                break;
            }
            Unavailable(response);
        }));

    // For a front door's health checks: answers only while the account database does.
    server_.Get("/health", [this](const httplib::Request&, httplib::Response& response) {
        if (!accounts_->Ping())
            return Unavailable(response);
        Answer(response, "ok\n");
    });
}

} // namespace wordvane::service
