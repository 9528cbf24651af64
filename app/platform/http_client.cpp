/*
 * Sends HTTP POSTs through libcurl's multi interface without blocking, and turns each outcome into
 * a result, a status and an error text. Post prepares a request and attaches it to the shared
 * multi handle; the caller must then keep calling Poll or Wait, which run the transfers and hand
 * ended ones to Complete. Complete either restarts the request through FollowRedirect or ends it
 * with Finish, which frees the Transfer. The running_ list keeps requests alive while libcurl
 * holds raw pointers to them, so a request must leave the multi handle before it leaves the list.
 */
#include "platform/http_client.h"
#include "platform/library_binder.h"

#include "platform/files.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <curl/curl.h>
#include <dlfcn.h>

namespace wordvane::platform {
namespace {

// libcurl, loaded at the first request rather than with the program: the first frames need no
// network, and the library with all it depends on is a large part of what a start would load.
struct CurlApi {
    // decltype only reads the declarations in curl.h, so these members create no link-time
    // reference to the library.
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_easy_escape) easy_escape = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    // The checking macro in curl.h does not apply to calls through this pointer, and the function
    // is variadic, so callers must pass the exact type: long for flags such as 1L, curl_off_t for
    // the _LARGE options.
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    decltype(&curl_free) free = nullptr;
    decltype(&curl_mime_addpart) mime_addpart = nullptr;
    decltype(&curl_mime_data) mime_data = nullptr;
    decltype(&curl_mime_filename) mime_filename = nullptr;
    decltype(&curl_mime_free) mime_free = nullptr;
    decltype(&curl_mime_init) mime_init = nullptr;
    decltype(&curl_mime_name) mime_name = nullptr;
    decltype(&curl_mime_type) mime_type = nullptr;
    decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&curl_multi_info_read) multi_info_read = nullptr;
    decltype(&curl_multi_init) multi_init = nullptr;
    decltype(&curl_multi_perform) multi_perform = nullptr;
    decltype(&curl_multi_poll) multi_poll = nullptr;
    decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&curl_slist_append) slist_append = nullptr;
    decltype(&curl_slist_free_all) slist_free_all = nullptr;
    decltype(&curl_url) url = nullptr;
    decltype(&curl_url_cleanup) url_cleanup = nullptr;
    decltype(&curl_url_get) url_get = nullptr;
    decltype(&curl_url_set) url_set = nullptr;
    bool loaded = false;
};

// Loads the library on the first call and keeps the outcome in a static, so a failure is final for
// the process and is not retried. C++ runs the initialiser of a local static once even when
// threads race for it, and curl_global_init with it.
const CurlApi* LoadedCurl()
{
    static const CurlApi loaded = [] {
        CurlApi api;
        LibraryBinder bind("libcurl.so.4");
        bind(api.easy_cleanup, "curl_easy_cleanup");
        bind(api.easy_escape, "curl_easy_escape");
        bind(api.easy_getinfo, "curl_easy_getinfo");
        bind(api.easy_init, "curl_easy_init");
        bind(api.easy_setopt, "curl_easy_setopt");
        bind(api.easy_strerror, "curl_easy_strerror");
        bind(api.free, "curl_free");
        bind(api.mime_addpart, "curl_mime_addpart");
        bind(api.mime_data, "curl_mime_data");
        bind(api.mime_filename, "curl_mime_filename");
        bind(api.mime_free, "curl_mime_free");
        bind(api.mime_init, "curl_mime_init");
        bind(api.mime_name, "curl_mime_name");
        bind(api.mime_type, "curl_mime_type");
        bind(api.multi_add_handle, "curl_multi_add_handle");
        bind(api.multi_cleanup, "curl_multi_cleanup");
        bind(api.multi_info_read, "curl_multi_info_read");
        bind(api.multi_init, "curl_multi_init");
        bind(api.multi_perform, "curl_multi_perform");
        bind(api.multi_poll, "curl_multi_poll");
        bind(api.multi_remove_handle, "curl_multi_remove_handle");
        bind(api.slist_append, "curl_slist_append");
        bind(api.slist_free_all, "curl_slist_free_all");
        bind(api.url, "curl_url");
        bind(api.url_cleanup, "curl_url_cleanup");
        bind(api.url_get, "curl_url_get");
        bind(api.url_set, "curl_url_set");
        // Needed only here, so it has no member in CurlApi. The test below asks found() first, so
        // a missing symbol is not called.
        decltype(&curl_global_init) globalInit = nullptr;
        bind(globalInit, "curl_global_init");
        // The library stays loaded for the rest of the process, as a linked one would.
        if (!bind.found() || globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            return CurlApi {};
        api.loaded = true;
        return api;
    }();
    return loaded.loaded ? &loaded : nullptr;
}

// Only called where a request has already loaded the library.
const CurlApi& Curl()
{
    return *LoadedCurl();
}

// unique_ptr skips its deleter for a null pointer, so a Transfer made when the library could not
// be loaded is destroyed without reaching Curl(), which would dereference null.
struct EasyCleanup {
    void operator()(CURL* easy) const { Curl().easy_cleanup(easy); }
};
struct MimeFree {
    void operator()(curl_mime* mime) const { Curl().mime_free(mime); }
};
struct ListFree {
    void operator()(curl_slist* list) const { Curl().slist_free_all(list); }
};


// Percent-encodes by explicit length, so bytes after an embedded zero are kept. Empty text returns
// early because curl_easy_escape takes a length of 0 as a request to measure the string itself.
std::string Escape(CURL* easy, const std::string& text)
{
    if (text.empty())
        return {};
    char* escaped = Curl().easy_escape(easy, text.data(), static_cast<int>(text.size()));
    if (!escaped)
        return {};
    std::string result = escaped;
    // libcurl allocated this text, so its own free function must release it.
    Curl().free(escaped);
    return result;
}

// Keeps the order of the fields and any duplicates: a = "1 2" and b = "" become a=1%202&b=.
std::string UrlEncodedBody(CURL* easy, const FormFields& fields)
{
    std::string body;
    for (const auto& [name, value] : fields) {
        if (!body.empty())
            body += '&';
        body += Escape(easy, name);
        body += '=';
        body += Escape(easy, value);
    }
    return body;
}

// Picks the codes that mean the exchange with the server broke down, from name lookup and TLS to
// an answer cut short. Complete asks only after it has dealt with error statuses, so a partial
// file with status 500 does not get here.
bool IsConnectionFailure(CURLcode code)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return true;
    default:
        return false;
    }
}

} // namespace

// Pairs up neighbours: "a", "1", "b" gives a=1, and the odd last entry is dropped. Testing i + 1
// against the size, not i against size - 1, keeps an empty list from wrapping the unsigned size
// around.
FormFields FormFromFlatList(const std::vector<std::string>& flat)
{
    FormFields fields;
    for (size_t i = 0; i + 1 < flat.size(); i += 2)
        fields.emplace_back(flat[i], flat[i + 1]);
    return fields;
}

// --- The transfer behind a running request ---

struct HttpRequest::Transfer {
    // Detaches the handle first, as libcurl wants an easy handle out of its multi handle before
    // cleanup. Without the explicit reset, members would go in reverse order of declaration, the
    // headers and form before easy.
    ~Transfer()
    {
        if (multi && easy)
            Curl().multi_remove_handle(multi, easy.get());
        // The easy handle goes before the form and headers it still points to.
        easy.reset();
    }

    // The write callback of libcurl. Returning fewer bytes than offered makes libcurl end the
    // transfer with CURLE_WRITE_ERROR; overBound then lets Complete tell an oversized answer from
    // a failed write.
    static size_t OnData(char* data, size_t size, size_t count, void* user)
    {
        auto* request = static_cast<HttpRequest*>(user);
        Transfer& transfer = *request->transfer_;
        size_t length = size * count;
        // The min keeps the unsigned subtraction from going below zero. With maxBytes 100 and 90
        // received, 10 remain, so a chunk of 20 is refused and one of 10 is taken.
        if (length > transfer.maxBytes - std::min(transfer.maxBytes, transfer.received)) {
            transfer.overBound = true;
            return 0;
        }
        transfer.received += length;
        if (transfer.temp) {
            if (!transfer.temp->Append(data, length)) {
                transfer.writeFailed = true;
                return 0;
            }
            return length;
        }
        request->body_.append(data, length);
        return length;
    }

    CURLM* multi = nullptr; // borrowed from the client while the transfer is attached
    std::unique_ptr<CURL, EasyCleanup> easy;
    std::unique_ptr<curl_mime, MimeFree> mime;
    std::unique_ptr<curl_slist, ListFree> headers;
    // libcurl reads the form body from here without copying it, so it must stay unchanged until
    // the transfer ends.
    std::string postBody;
    std::optional<files::TempFile> temp;
    std::string targetPath;
    std::string url;
    Redirects redirects = Redirects::None;
    size_t maxBytes = kDefaultMaxAnswerBytes;
    size_t received = 0;
    bool overBound = false;
    bool writeFailed = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

HttpRequest::HttpRequest() = default;

HttpRequest::~HttpRequest()
{
    transfer_.reset();
}

// The body survives only a success, and freeing the Transfer also detaches it from the multi
// handle. References into the Transfer are dead afterwards, so callers must return without
// touching them. A downloaded file has to be committed before this call.
void HttpRequest::Finish(HttpResult result, std::string error)
{
    result_ = result;
    error_ = std::move(error);
    if (result != HttpResult::Success)
        body_.clear();
    if (transfer_ && transfer_->temp)
        transfer_->temp->Discard();
    transfer_.reset();
}

// Leaves a finished request alone, so its result and body are kept.
void HttpRequest::Abort()
{
    if (Done())
        return;
    aborted_ = true;
    Finish(HttpResult::OtherFailure, "aborted");
}

// --- The client ---

struct HttpClient::Multi {
    // Needs the library to be loaded already. The handle may come back null, which Post checks
    // before using it.
    Multi()
        : handle(Curl().multi_init())
    {
    }
    ~Multi()
    {
        if (handle)
            Curl().multi_cleanup(handle);
    }
    CURLM* handle;
};

HttpClient::HttpClient() = default;

// Members are released after this body, so running transfers are detached before the multi handle
// is cleaned up, including those whose request the caller still holds.
HttpClient::~HttpClient()
{
    AbortAll();
}

// A request the caller aborted stays in running_ until the next Poll, so finished ones are
// filtered out here.
size_t HttpClient::RunningCount() const
{
    return static_cast<size_t>(std::count_if(
        running_.begin(), running_.end(), [](const auto& request) { return !request->Done(); }));
}

void HttpClient::AbortAll()
{
    for (auto& request : running_)
        request->Abort();
    running_.clear();
}

// Returns a request in every case: one that cannot start comes back already finished with its
// error and does not enter running_.
std::shared_ptr<HttpRequest> HttpClient::Post(HttpPost post)
{
    std::shared_ptr<HttpRequest> request(new HttpRequest());
    request->transfer_ = std::make_unique<HttpRequest::Transfer>();
    HttpRequest::Transfer& transfer = *request->transfer_;
    transfer.maxBytes = post.maxAnswerBytes;
    transfer.redirects = post.redirects;
    transfer.url = post.url;
    transfer.targetPath = post.targetPath;

    if (!LoadedCurl()) {
        request->Finish(HttpResult::OtherFailure, "the HTTP library could not be loaded");
        return request;
    }
    if (!multi_)
        multi_ = std::make_unique<Multi>();
    transfer.easy.reset(Curl().easy_init());
    CURL* easy = transfer.easy.get();
    if (!easy || !multi_->handle) {
        request->Finish(HttpResult::OtherFailure, "the HTTP library could not start a request");
        return request;
    }
    // The answer goes to a temporary file that Complete commits only after a successful transfer,
    // so targetPath is not written piece by piece.
    if (!post.targetPath.empty()) {
        transfer.temp.emplace(post.targetPath);
        if (!transfer.temp->Valid()) {
            request->Finish(
                HttpResult::DataProcessingError, "cannot create a file beside " + post.targetPath);
            return request;
        }
    }

    Curl().easy_setopt(easy, CURLOPT_URL, post.url.c_str());
    // Poll uses this raw pointer to find the request when its transfer ends. It stays valid
    // because running_ holds a share in the request while the handle is attached.
    Curl().easy_setopt(easy, CURLOPT_PRIVATE, request.get());
    Curl().easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.errorBuffer);
    // Keeps libcurl from using signals for its timeouts, which could disturb other threads.
    Curl().easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    Curl().easy_setopt(easy, CURLOPT_USERAGENT, "WordvaneMulti/1.0");
    Curl().easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    Curl().easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Redirects are followed here, not by the library, so that each one is checked against the
    // request's rules before anything is sent there.
    Curl().easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    Curl().easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 demands that the certificate matches the host name being contacted.
    Curl().easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    Curl().easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, post.connectTimeoutMs);
    Curl().easy_setopt(easy, CURLOPT_TIMEOUT_MS, post.totalTimeoutMs);
    Curl().easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpRequest::Transfer::OnData);
    Curl().easy_setopt(easy, CURLOPT_WRITEDATA, request.get());
    // Lets libcurl stop early when the server announces a size over the bound; OnData covers
    // answers that announce none.
    Curl().easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer.maxBytes));
    // Waiting for "100 Continue" would only add a round trip to every upload.
    transfer.headers.reset(Curl().slist_append(nullptr, "Expect:"));
    // libcurl does not copy the list, so transfer.headers keeps it alive. An entry with nothing
    // after the colon removes that header from the request.
    Curl().easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headers.get());

    // With a file the form goes out as multipart, the fields first and the file last; without one
    // it is URL-encoded.
    if (post.file) {
        transfer.mime.reset(Curl().mime_init(easy));
        curl_mime* mime = transfer.mime.get();
        for (const auto& [name, value] : post.fields) {
            curl_mimepart* part = Curl().mime_addpart(mime);
            Curl().mime_name(part, name.c_str());
            Curl().mime_data(part, value.data(), value.size());
        }
        curl_mimepart* part = Curl().mime_addpart(mime);
        Curl().mime_name(part, post.file->fieldName.c_str());
        Curl().mime_filename(part, post.file->fileName.c_str());
        Curl().mime_type(part, post.file->contentType.c_str());
        // curl_mime_data copies the bytes, so post may go away when this function returns.
        Curl().mime_data(part, reinterpret_cast<const char*>(post.file->bytes.data()), post.file->bytes.size());
        Curl().easy_setopt(easy, CURLOPT_MIMEPOST, mime);
    } else {
        transfer.postBody = UrlEncodedBody(easy, post.fields);
        Curl().easy_setopt(easy, CURLOPT_POST, 1L);
        Curl().easy_setopt(
            easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(transfer.postBody.size()));
        Curl().easy_setopt(easy, CURLOPT_POSTFIELDS, transfer.postBody.c_str());
    }

    if (Curl().multi_add_handle(multi_->handle, easy) != CURLM_OK) {
        request->Finish(HttpResult::OtherFailure, "the HTTP library refused the request");
        return request;
    }
    // Set only once the handle is attached, because ~Transfer takes a non-null multi as the sign
    // that it must detach.
    transfer.multi = multi_->handle;
    running_.push_back(request);
    return request;
}

// Advances the transfers as far as they can go without waiting, then settles those that ended.
void HttpClient::Poll()
{
    // Nobody can see the answer of a request the caller dropped, so it need not run on.
    for (auto& request : running_) {
        // A count of 1 means running_ holds the last share. The loop must go by reference, since a
        // copy would raise the count.
        if (request.use_count() == 1)
            request->Abort();
    }
    std::erase_if(running_, [](const auto& request) { return request->Done(); });
    // A non-empty list implies that Post has created multi_, so it can be used below.
    if (running_.empty())
        return;

    int stillRunning = 0;
    Curl().multi_perform(multi_->handle, &stillRunning);
    int queued = 0;
    while (CURLMsg* message = Curl().multi_info_read(multi_->handle, &queued)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        // Read before Complete runs, because the message does not outlive the removal of its
        // handle from the multi handle.
        CURL* easy = message->easy_handle;
        int code = message->data.result;
        char* owner = nullptr;
        Curl().easy_getinfo(easy, CURLINFO_PRIVATE, &owner);
        if (owner)
            Complete(*reinterpret_cast<HttpRequest*>(owner), code);
    }
    // Erasing waits until the loop is over, so Complete does not lose the request it is working
    // on.
    std::erase_if(running_, [](const auto& request) { return request->Done(); });
}

// Sleeps until a socket has activity or the timeout passes, with a Poll on either side. The first
// one starts new transfers and may leave nothing to wait for; with a timeout of 0 or less, that
// single Poll is all that happens.
void HttpClient::Wait(int timeoutMs)
{
    Poll();
    if (running_.empty() || timeoutMs <= 0)
        return;
    int ready = 0;
    Curl().multi_poll(multi_->handle, nullptr, 0, timeoutMs, &ready);
    Poll();
}

// The order of the tests matters, since one curl code can have several causes. A 404 whose page
// exceeds the bound ends with CURLE_WRITE_ERROR, yet is reported as HTTP status 404 and not as too
// large.
void HttpClient::Complete(HttpRequest& request, int curlCode)
{
    HttpRequest::Transfer& transfer = *request.transfer_;
    auto code = static_cast<CURLcode>(curlCode);
    long status = 0;
    Curl().easy_getinfo(transfer.easy.get(), CURLINFO_RESPONSE_CODE, &status);
    request.status_ = status;
    // Held as a string of its own because Finish frees the buffer. When libcurl left no specific
    // message, its general text for the code is used.
    std::string detail = transfer.errorBuffer[0] ? transfer.errorBuffer : Curl().easy_strerror(code);

    // An error status decides the outcome even when the error page itself could not be kept.
    if (status >= 400
        && (code == CURLE_OK || code == CURLE_WRITE_ERROR || code == CURLE_PARTIAL_FILE
            || code == CURLE_FILESIZE_EXCEEDED || code == CURLE_HTTP_RETURNED_ERROR)) {
        request.Finish(HttpResult::ProtocolError, "HTTP status " + std::to_string(status));
        return;
    }
    if (code == CURLE_OK && status >= 300 && status < 400) {
        // True means the request is running again, so it must not be finished here.
        if (FollowRedirect(request, status))
            return;
        request.Finish(HttpResult::ProtocolError, "HTTP status " + std::to_string(status) + ", not followed");
        return;
    }
    if (code == CURLE_OK) {
        // The file is put in place before Success is set, so a caller who sees Success can rely on
        // the commit having worked.
        if (transfer.temp && !transfer.temp->Commit()) {
            request.Finish(HttpResult::DataProcessingError, "the downloaded file could not be put in place");
            return;
        }
        request.Finish(HttpResult::Success, {});
        return;
    }
    // The bound shows up in two ways: as its own code when libcurl itself stops at the limit, or
    // as a write error when OnData counted past it.
    if (code == CURLE_FILESIZE_EXCEEDED || (code == CURLE_WRITE_ERROR && transfer.overBound)) {
        request.Finish(HttpResult::DataProcessingError,
            "the answer is larger than " + std::to_string(transfer.maxBytes) + " bytes");
        return;
    }
    if (code == CURLE_WRITE_ERROR || code == CURLE_BAD_CONTENT_ENCODING) {
        request.Finish(HttpResult::DataProcessingError, detail);
        return;
    }
    if (IsConnectionFailure(code)) {
        request.Finish(HttpResult::ConnectionError, detail);
        return;
    }
    request.Finish(HttpResult::OtherFailure, detail);
}

namespace {

struct UrlFree {
    void operator()(CURLU* url) const { Curl().url_cleanup(url); }
};

struct UrlParts {
    std::string scheme;
    std::string host;
    std::string port;
};

// Gives nothing unless scheme, host and port can all be read, which makes RedirectAllowed refuse
// an address it cannot judge.
std::optional<UrlParts> SplitUrl(const std::string& text)
{
    std::unique_ptr<CURLU, UrlFree> url(Curl().url());
    if (!url || Curl().url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    UrlParts parts;
    auto get = [&url](CURLUPart part, std::string& into, unsigned flags) {
        char* value = nullptr;
        if (Curl().url_get(url.get(), part, &value, flags) != CURLUE_OK || !value)
            return false;
        into = value;
        Curl().free(value);
        return true;
    };
    // CURLU_DEFAULT_PORT fills in the scheme's usual port when none is written, so an https
    // address with :443 and one without compare as equal.
    if (!get(CURLUPART_SCHEME, parts.scheme, 0) || !get(CURLUPART_HOST, parts.host, 0)
        || !get(CURLUPART_PORT, parts.port, CURLU_DEFAULT_PORT))
        return std::nullopt;
    // Scheme and host ignore case, so they are lowered before comparing. The cast is needed
    // because tolower is undefined for negative char values.
    auto lower = [](std::string& text) {
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    };
    lower(parts.scheme);
    lower(parts.host);
    return parts;
}

// Same host; the same scheme and port, or from http to https (whose port is another one).
bool RedirectAllowed(const std::string& from, const std::string& to)
{
    const std::optional<UrlParts> source = SplitUrl(from);
    const std::optional<UrlParts> target = SplitUrl(to);
    if (!source || !target || source->host != target->host)
        return false;
    // From http on port 80, http on port 8080 of the same host is refused but https is allowed;
    // from https, a step down to http is refused.
    if (source->scheme == target->scheme)
        return (target->scheme == "http" || target->scheme == "https") && source->port == target->port;
    return source->scheme == "http" && target->scheme == "https";
}

} // namespace

// Returns true when the request is under way again; false leaves it to Complete to finish as not
// followed. Only a transfer that ended with CURLE_OK gets here, so overBound and writeFailed are
// still false and need no reset.
bool HttpClient::FollowRedirect(HttpRequest& request, long status)
{
    HttpRequest::Transfer& transfer = *request.transfer_;
    char* location = nullptr;
    Curl().easy_getinfo(transfer.easy.get(), CURLINFO_REDIRECT_URL, &location);
    const bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    if (!redirect || !location || transfer.redirects != Redirects::SameHost
        || request.redirects_ >= kMaxRedirects)
        return false;
    // location points into memory of the easy handle, so it is copied before the handle is reused.
    const std::string target = location;
    if (!RedirectAllowed(transfer.url, target))
        return false;

    // The same POST again, to the new place, with nothing kept of the redirect's own answer.
    Curl().multi_remove_handle(multi_->handle, transfer.easy.get());
    // Cleared at once, so that a failure further down does not make ~Transfer detach the handle a
    // second time.
    transfer.multi = nullptr;
    request.body_.clear();
    transfer.received = 0;
    if (transfer.temp) {
        transfer.temp.emplace(transfer.targetPath);
        if (!transfer.temp->Valid())
            return false;
    }
    // The next redirect is judged against this address and not the first one, so after a move from
    // http to https a step back to http is refused.
    transfer.url = target;
    Curl().easy_setopt(transfer.easy.get(), CURLOPT_URL, transfer.url.c_str());
    if (Curl().multi_add_handle(multi_->handle, transfer.easy.get()) != CURLM_OK)
        return false;
    transfer.multi = multi_->handle;
    ++request.redirects_;
    return true;
}

} // namespace wordvane::platform
