#pragma once
// HTTP POST requests advanced by the frame loop: HttpClient::Poll runs once per frame and never
// blocks; HttpClient::Wait blocks for a bounded time. A request is a shared handle that a controller's request record keeps and polls.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace wordvane::platform {

// The values are the app's network result codes.
enum class HttpResult : int {
    Running = 0,
    Success = 1,
    ConnectionError = -1, // no connection, TLS failure, timeout, connection lost mid-answer
    ProtocolError = -2, // the server answered with an HTTP status of 400 or more
    DataProcessingError = -3, // the answer could not be kept: over the bound, file not writable
    OtherFailure = -4, // anything else, including an aborted request
};

enum class HttpState { Running, Done };

// Answers are cut off above this many bytes (a data processing error) unless a request asks for
// less, so a broken server cannot exhaust memory or fill the disk. The bound holds while the answer
// streams in, for answers kept in memory and for downloads into files alike.
inline constexpr size_t kDefaultMaxAnswerBytes = 64u * 1024u * 1024u;

// Which redirects a request follows. Every request is a POST, so none is ever sent to another
// host: a redirect may only lead to the same host, with the same scheme or from http to https, and
// at most kMaxRedirects times. A refused redirect ends the request as a protocol error.
enum class Redirects {
    // Nothing is followed: for requests that carry credentials, which must reach the URL they name.
    None,
    SameHost,
};
inline constexpr int kMaxRedirects = 3;

using FormFields = std::vector<std::pair<std::string, std::string>>;

// The app's machines keep forms as flat lists: name, value, name, value, ... A name without a
// value after it is dropped.
FormFields FormFromFlatList(const std::vector<std::string>& flat);

// One binary file field of a multipart form.
struct HttpFilePart {
    std::string fieldName;
    std::string fileName;
    std::string contentType;
    std::vector<uint8_t> bytes;
};

struct HttpPost {
    std::string url;
    // Sent url-encoded, unless a file part is given: then everything goes as a multipart form.
    FormFields fields;
    std::optional<HttpFilePart> file;
    // When set, the answer streams into a temporary file beside this path, which replaces the
    // path only on success; otherwise the answer is kept in memory.
    std::string targetPath;
    size_t maxAnswerBytes = kDefaultMaxAnswerBytes;
    Redirects redirects = Redirects::None;
    long connectTimeoutMs = 30000;
    long totalTimeoutMs = 0; // 0: no limit; the app's machines keep their own deadlines
};

class HttpClient;

class HttpRequest {
public:
    ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    HttpState State() const { return result_ == HttpResult::Running ? HttpState::Running : HttpState::Done; }
    bool Done() const { return result_ != HttpResult::Running; }
    HttpResult Result() const { return result_; }
    // The app's code: 0 running, 1 success, -1 to -4 failure.
    int ResultCode() const { return static_cast<int>(result_); }
    // The HTTP status of the answer, 0 when none arrived.
    long Status() const { return status_; }
    // How many redirects were followed.
    int RedirectCount() const { return redirects_; }
    bool Aborted() const { return aborted_; }
    // A short technical description of a failure, for diagnostics only.
    const std::string& Error() const { return error_; }

    // The answer of a request kept in memory (empty for file downloads and failures).
    const std::string& Text() const { return body_; }
    std::vector<uint8_t> Bytes() const { return std::vector<uint8_t>(body_.begin(), body_.end()); }
    std::string TakeText() { return std::move(body_); }

    // Stops a running request at once: it becomes Done with OtherFailure, and a partial download
    // is removed (the target keeps its old content). Does nothing once the request is done.
    void Abort();

private:
    friend class HttpClient;
    struct Transfer;
    HttpRequest();
    void Finish(HttpResult result, std::string error);

    HttpResult result_ = HttpResult::Running;
    long status_ = 0;
    int redirects_ = 0;
    bool aborted_ = false;
    std::string error_;
    std::string body_;
    std::unique_ptr<Transfer> transfer_;
};

class HttpClient {
public:
    HttpClient();
    // Aborts whatever still runs.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Starts a POST. The request may already be Done when it could not even be started. A request
    // whose every handle but the client's has been dropped is aborted by the next Poll.
    std::shared_ptr<HttpRequest> Post(HttpPost post);
    // Advances every running transfer as far as it can go without waiting.
    void Poll();
    // Waits at most timeoutMs for any running transfer to make progress, then polls. Returns at
    // once when nothing runs. For a caller that has time left in its frame and nothing to do but
    // wait for an answer.
    void Wait(int timeoutMs);
    // Requests started and not yet done.
    size_t RunningCount() const;
    void AbortAll();

private:
    struct Multi;
    void Complete(HttpRequest& request, int curlCode);
    // Sends the request again to the redirect's target when its rules allow; false otherwise.
    bool FollowRedirect(HttpRequest& request, long status);

    std::unique_ptr<Multi> multi_;
    std::vector<std::shared_ptr<HttpRequest>> running_;
};

} // namespace wordvane::platform
