// The info request: which level packs changed since the collection version the app knows.
//
// Sections:
//   --- Request task ---
//   --- Step function ---
//   --- Error message ---

#include "core/controller.h"
#include "online/info_answer.h"
#include "platform/http_client.h"
#include "storage/settings_keys.h"

#include <string>

namespace wordvane {

struct main::InfoRequestTask {
    std::shared_ptr<platform::HttpRequest> request;
};

// --- Request task ---

void main::GetInfoRequest(const std::string& url, const std::vector<std::string>& vals)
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
        const int version = SavesLoad(std::string(storage::kKeyBaseVer), 0, false);
        GetInfoRequest(siteUrl + "info" + "/" + std::to_string(version), AccountFormFields());
        infoData.state = 2;
        return 0;
    }
    if (infoData.state == 2) {
        if (!GetInfoRequestAnswered()) {
            return 0;
        }
        SavesSave(std::string(storage::kKeyInfoTime), AppTime(), false);
        for (const online::InfoVersionLine& line : online::ParseInfoAnswer(infoData.siteData)) {
            SavesSave(std::string(storage::kKeyBaseVer), line.version, false);
            for (int id : line.packIds) {
                LevelRedownload(id);
            }
        }
        infoData.state = 10;
        return 0;
    }
    return 0;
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
