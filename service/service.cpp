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

FieldState ReadField(const httplib::Request& request, const std::string& name, std::string& value)
{
    size_t count = request.get_param_value_count(name) + request.files.count(name);
    if (count == 0)
        return FieldState::Missing;
    if (count > 1)
        return FieldState::Repeated;
    if (request.has_param(name.c_str()))
        value = request.get_param_value(name.c_str());
    else
        value = request.files.find(name)->second.content;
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

constexpr int64_t kMaxInt32 = std::numeric_limits<int32_t>::max();

} // namespace

// --- Life cycle ---

Service::Service(ServiceOptions options)
    : options_(std::move(options))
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
    std::error_code ignored;
    std::filesystem::create_directories(options_.dataFolder, ignored);
    accounts_ = AccountStore::Open(options_.dataFolder + "/accounts.db", error);
    if (!accounts_)
        return false;
    catalog_ = std::make_unique<Catalog>(options_.dataFolder);
    RegisterRoutes();
    server_.set_payload_max_length(options_.maxBodyBytes);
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

    // The collection's version and the packs a client at that version must fetch again.
    server_.Post(
        site + R"(info/(\d+))", [this](const httplib::Request& request, httplib::Response& response) {
            std::optional<int64_t> version
                = ParseCount(request.matches[1].str(), std::numeric_limits<int64_t>::max());
            if (!version)
                return Malformed(response);
            Catalog::Changes changes = catalog_->ChangedSince(*version);
            std::string text = "base|" + std::to_string(changes.version) + "|";
            for (size_t i = 0; i < changes.packIds.size(); ++i) {
                if (i > 0)
                    text += ",";
                text += std::to_string(changes.packIds[i]);
            }
            Answer(response, std::move(text));
        });

    // A pack file exactly as stored; it is already scrambled.
    server_.Post(
        site + R"(base/([^/]+)/(\d+))", [this](const httplib::Request& request, httplib::Response& response) {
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
        });

    // Translations of the posted phrases, one "phrase=translation" line each.
    server_.Post(dictionary + R"(info/([a-z]{1,8})/([a-z]{1,8}))",
        [this](const httplib::Request& request, httplib::Response& response) {
            std::string list;
            if (ReadField(request, "phrases", list) != FieldState::Present)
                return Malformed(response);
            std::vector<std::string> phrases;
            size_t start = 0;
            for (;;) {
                size_t comma = list.find(',', start);
                std::string phrase
                    = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                // A phrase holding a separator of the answer cannot be answered unambiguously.
                if (!phrase.empty() && phrase.find_first_of("=\r\n") == std::string::npos)
                    phrases.push_back(std::move(phrase));
                if (comma == std::string::npos)
                    break;
                start = comma + 1;
            }
            std::string text;
            for (const auto& [phrase, translation] :
                catalog_->Translate(request.matches[1].str(), request.matches[2].str(), phrases)) {
                if (translation.empty() || translation.find_first_of("=\r\n") != std::string::npos)
                    continue;
                text += phrase + "=" + translation + "\n";
            }
            // The app takes an empty answer for a failed request; knowing none of the phrases is
            // not a failure, so the answer then holds just a line feed.
            if (text.empty())
                text = "\n";
            Answer(response, std::move(text));
        });

    // --- Account sync ---

    // Every account request carries login and token; a form without them is malformed.
    auto credentials = [this](const httplib::Request& request, httplib::Response& response,
                           std::optional<int64_t>& account) {
        std::string login;
        std::string token;
        if (ReadField(request, "login", login) != FieldState::Present
            || ReadField(request, "token", token) != FieldState::Present) {
            Malformed(response);
            return false;
        }
        account = accounts_->Verify(login, token);
        return true;
    };

    server_.Post(site + "user/state",
        [this, credentials](const httplib::Request& request, httplib::Response& response) {
            std::optional<int64_t> account;
            if (!credentials(request, response, account))
                return;
            if (!account)
                return Answer(response, "denied");
            if (!accounts_->HasApp(*account, options_.applicationId))
                return Answer(response, "none");
            std::string text = "ok|";
            bool first = true;
            for (const auto& [item, counter] : accounts_->ItemCounters(*account)) {
                if (!first)
                    text += "&";
                first = false;
                text += std::to_string(item) + "=" + std::to_string(counter);
            }
            Answer(response, std::move(text));
        });

    server_.Post(site + R"(user/add/([^/]+))",
        [this, credentials](const httplib::Request& request, httplib::Response& response) {
            std::optional<int64_t> account;
            if (!credentials(request, response, account))
                return;
            if (!account || request.matches[1].str() != options_.applicationId)
                return Answer(response, "1");
            Answer(response, accounts_->AddApp(*account, options_.applicationId) ? "0" : "1");
        });

    server_.Post(site + "user/load",
        [this, credentials](const httplib::Request& request, httplib::Response& response) {
            std::optional<int64_t> account;
            if (!credentials(request, response, account))
                return;
            std::string levelText;
            if (ReadField(request, "level", levelText) != FieldState::Present)
                return Malformed(response);
            std::optional<int64_t> item = ParseCount(levelText, kMaxInt32);
            if (!item)
                return Malformed(response);
            // The load answer is the payload itself, so a refusal can only be an HTTP status.
            if (!account) {
                response.status = 403;
                response.set_content("denied", "text/plain");
                return;
            }
            std::optional<std::vector<uint8_t>> payload;
            if (accounts_->HasApp(*account, options_.applicationId))
                payload = accounts_->LoadItem(*account, *item);
            if (!payload)
                return NotFound(response);
            response.status = 200;
            response.set_content(std::string(payload->begin(), payload->end()), "application/octet-stream");
        });

    server_.Post(site + "user/save",
        [this, credentials](const httplib::Request& request, httplib::Response& response) {
            std::optional<int64_t> account;
            if (!credentials(request, response, account))
                return;
            std::string levelText;
            std::string counterText;
            if (ReadField(request, "level", levelText) != FieldState::Present
                || ReadField(request, "iter", counterText) != FieldState::Present
                || request.files.count("data") != 1 || request.has_param("data"))
                return Malformed(response);
            std::optional<int64_t> item = ParseCount(levelText, kMaxInt32);
            std::optional<int64_t> counter = ParseCount(counterText, kMaxInt32);
            if (!item || !counter)
                return Malformed(response);
            if (!account || !accounts_->HasApp(*account, options_.applicationId))
                return Answer(response, "1");
            const std::string& payload = request.files.find("data")->second.content;
            // The app's own check of downloads: what it would refuse is never stored.
            if (!platform::IsValidSyncUpload(*item, *counter,
                    std::span(reinterpret_cast<const uint8_t*>(payload.data()), payload.size())))
                return Answer(response, "1");
            Answer(response,
                accounts_->SaveItem(*account, *item, *counter, payload) == AccountStore::Save::Saved ? "0"
                                                                                                     : "1");
        });
}

} // namespace wordvane::service
