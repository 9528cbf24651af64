// The info request: which level packs changed since the collection version the app knows.
//
// Sections:
//   --- Request task ---
//   --- Step function ---
//   --- Error message ---

#include "core/controller.h"
#include "online/info_answer.h"
#include "online/payload_codec.h"
#include "platform/http_client.h"
#include "storage/settings_keys.h"

#include <string>

namespace wordvane {

struct main::InfoRequestTask {
    std::shared_ptr<platform::HttpRequest> request;
};

// --- Request task ---

void main::GetInfoRequest(const std::string& url, const std::vector<std::string>& vals, size_t maxAnswerBytes)
{
    GetInfoRequestDrop();
    infoData.siteState = 0;
    infoData.siteData.clear();
    if (services.http == nullptr) {
        infoData.siteState = static_cast<int>(platform::HttpResult::OtherFailure);
        return;
    }
    platform::HttpPost post;
    post.url = url;
    post.fields = platform::FormFromFlatList(vals);
    post.maxAnswerBytes = maxAnswerBytes;
    post.redirects = online::RedirectsFor(vals);
    infoRequestTask = std::make_shared<InfoRequestTask>();
    infoRequestTask->request = services.http->Post(std::move(post));
    GetInfoRequestPoll();
}

void main::GetInfoRequestPoll()
{
    if (!infoRequestTask || !infoRequestTask->request || !infoRequestTask->request->Done()) {
        return;
    }
    platform::HttpRequest& request = *infoRequestTask->request;
    if (request.Result() == platform::HttpResult::Success) {
        infoData.siteData = request.TakeText();
        infoData.siteState = 1;
    } else {
        infoData.siteState = request.ResultCode();
    }
    infoRequestTask.reset();
}

void main::GetInfoRequestDrop()
{
    if (infoRequestTask && infoRequestTask->request) {
        infoRequestTask->request->Abort();
    }
    infoRequestTask.reset();
}

bool main::GetInfoRequestAnswered()
{
    if (infoData.siteState == 0) {
        return false;
    }
    if (infoData.siteState < 0) {
        infoData.state = infoData.siteState;
        return false;
    }
    if (infoData.siteData.empty()) {
        infoData.state = -13;
        return false;
    }
    return true;
}

// --- Step function ---

int main::Info()
{
    GetInfoRequestPoll();
    if (infoData.state == 10) {
        return 1;
    }
    if (infoData.state < 0) {
        return infoData.state;
    }
    const float now = RealTime();
    if (infoData.state == 0) {
        // The deadline runs from the first step, so slow frames before the request count against it.
        infoData.mtime = now + static_cast<float>(infoReqTimeout);
        if (state > 9) {
            infoData.mtime += 5.0f * static_cast<float>(infoReqTimeout);
        }
        infoData.state = 1;
        return 0;
    }
    if (infoData.state == kInfoForgetting) {
        InfoForgetSome();
        return 0;
    }
    if (now > infoData.mtime) {
        // Nobody watches a late answer, so it is not left running either.
        GetInfoRequestDrop();
        infoData.state = -11;
        return 0;
    }
    if (infoData.state == 1) {
        const std::string infoTime(storage::kKeyInfoTime);
        const long long due = static_cast<long long>(SavesLoadTime(infoTime, false)) + infoReqPeriod;
        if (AppTime() < due) {
            infoData.state = 10;
            return 0;
        }
        SavesSave(infoTime, 1, false);
        // A stored version the service can never have sent (a negative one, or one past the bound)
        // would be refused or answered with no change on every request from now on; asking from
        // the start instead lets the next answer set it right.
        const int storedVersion = SavesLoad(std::string(storage::kKeyBaseVer), 0, false);
        infoAskedVersion = storedVersion < 0 || storedVersion > online::kInfoMaxVersion ? 0 : storedVersion;
        GetInfoRequest(siteUrl + "info" + "/" + std::to_string(infoAskedVersion), AccountFormFields(),
            online::kInfoMaxAnswerBytes);
        infoData.state = 2;
        return 0;
    }
    if (infoData.state == 2) {
        if (!GetInfoRequestAnswered()) {
            return 0;
        }
        const std::optional<std::vector<online::InfoVersionLine>> lines
            = online::ParseInfoAnswer(infoData.siteData);
        infoData.siteData.clear();
        if (!lines) {
            // Too large or naming a version past the bound, so not a real answer: like one that
            // could not be processed, nothing is forgotten and the version stays.
            infoData.state = static_cast<int>(platform::HttpResult::DataProcessingError);
            return 0;
        }
        infoForgetIds.clear();
        infoAnsweredVersion.reset();
        for (const online::InfoVersionLine& line : *lines) {
            infoAnsweredVersion = line.version;
            infoForgetIds.insert(infoForgetIds.end(), line.packIds.begin(), line.packIds.end());
        }
        infoForgetNext = 0;
        infoData.state = kInfoForgetting;
        InfoForgetSome();
        return 0;
    }
    return 0;
}

void main::InfoForgetSome()
{
    // Forgetting a pack writes the store several times; the list comes from the network, so it is
    // spread over frames rather than done in one.
    const double started = RealTime();
    for (int done = 0; infoForgetNext < infoForgetIds.size(); ++done) {
        if (done >= kInfoForgetPerFrame || RealTime() - started > kInfoForgetBudgetSeconds) {
            return;
        }
        LevelRedownload(infoForgetIds[infoForgetNext++]);
    }
    infoForgetIds.clear();
    infoForgetNext = 0;
    // The answer counts as processed only once every pack it named is forgotten, so a run that ends
    // midway asks again with the old version.
    if (infoAnsweredVersion) {
        // A version below the one asked for means the one asked for was never the service's: the
        // packs changed since are unknown, so the next round asks from the start.
        const bool impossible = *infoAnsweredVersion < infoAskedVersion;
        SavesSave(std::string(storage::kKeyBaseVer), impossible ? 0 : *infoAnsweredVersion, false);
        SavesSave(std::string(storage::kKeyInfoTime), impossible ? 1 : AppTime(), false);
    } else {
        SavesSave(std::string(storage::kKeyInfoTime), AppTime(), false);
    }
    infoData.state = 10;
}

// --- Error message ---

std::string main::NetworkErrorText(int code) const
{
    const long long magnitude = code < 0 ? -static_cast<long long>(code) : code;
    return "[" + std::to_string(magnitude) + "] " + InterfaceText(127);
}

void main::GameInfoError(int code)
{
    Message(
        NetworkErrorText(code), InterfaceText(54), [this] { GameInfoErrorOk(); }, "", nullptr);
}

void main::GameInfoErrorOk()
{
    MessageOff();
    state = 55;
}

} // namespace wordvane
