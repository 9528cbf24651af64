// The download machine that fetches a lesson's missing level packs one after another, and the
// forgetting of a pack.
//
// Sections:
//   --- Request task ---
//   --- Step function ---
//   --- State handler and error message ---
//   --- Forgetting a pack ---

#include "core/controller.h"
#include "online/audio_center_interface.h"
#include "online/level_pack.h"
#include "online/payload_codec.h"
#include "platform/files.h"
#include "platform/http_client.h"
#include "platform/pack_format.h"
#include "platform/text_utils.h"
#include "storage/settings_keys.h"

#include <string>

namespace wordvane {

struct main::DownloadRequestTask {
    std::shared_ptr<platform::HttpRequest> request;
};

std::vector<std::string> main::AccountFormFields() const
{
    const std::string login = SavesLoadString(std::string(storage::kNameLogin), true);
    const std::string token = SavesLoadString(std::string(storage::kNamePass), true);
    // A login longer than its field takes, or a token that is no digest, is damaged: no account.
    if (login.empty() || platform::text::CharacterCount(login) > storage::kLoginMaxChars
        || !storage::IsAccountToken(token)) {
        return {};
    }
    return {"login", login, "token", token};
}

// --- Request task ---

void main::DownloadFile(
    const std::string& url, const std::string& fpath, const std::vector<std::string>& vals)
{
    DownloadFileDrop();
    downloadData.reqState = 0;
    if (services.http == nullptr) {
        downloadData.reqState = static_cast<int>(platform::HttpResult::OtherFailure);
        return;
    }
    platform::HttpPost post;
    post.url = url;
    post.fields = platform::FormFromFlatList(vals);
    // The answer goes to a file beside the target that only replaces it once complete, so a cut-off
    // download never leaves a partial pack behind.
    post.targetPath = fpath;
    // An endless answer is cut off here, while it streams, instead of filling the disk.
    post.maxAnswerBytes = online::kPackMaxFileBytes;
    post.redirects = online::RedirectsFor(vals);
    downloadRequestTask = std::make_shared<DownloadRequestTask>();
    downloadRequestTask->request = services.http->Post(std::move(post));
    DownloadFilePoll();
}

void main::DownloadFilePoll()
{
    if (!downloadRequestTask || !downloadRequestTask->request || !downloadRequestTask->request->Done()) {
        return;
    }
    downloadData.reqState = downloadRequestTask->request->ResultCode();
    downloadRequestTask.reset();
}

void main::DownloadFileDrop()
{
    if (downloadRequestTask && downloadRequestTask->request) {
        downloadRequestTask->request->Abort();
    }
    downloadRequestTask.reset();
}

// --- Step function ---

int main::Download()
{
    if (downloadData.state == 10) {
        return 1;
    }
    if (downloadData.state < 0) {
        return downloadData.state;
    }
    switch (downloadData.state) {
    case 0:
        downloadData.reqNum = 0;
        if (downloadData.levels.empty()) {
            downloadData.state = 3;
        } else {
            downloadData.url = siteUrl + "base/" + AudioCenterInterface::GetAppID();
            downloadData.state = 1;
        }
        return 0;
    case 1: {
        if (downloadData.reqNum < 0
            || static_cast<size_t>(downloadData.reqNum) >= downloadData.levels.size()) {
            downloadData.state = 3;
            return 0;
        }
        const int id = downloadData.levels[static_cast<size_t>(downloadData.reqNum)];
        const std::string url = downloadData.url + "/" + std::to_string(id);
        const std::string path = services.folders.dataPath + platform::PackFileName(id);
        downloadData.mtime = RealTime() + static_cast<float>(levelDownloadTimeout);
        DownloadFile(url, path, AccountFormFields());
        downloadData.state = 2;
        return 0;
    }
    case 2:
        DownloadFilePoll();
        if (downloadData.reqState == 1) {
            const int id = downloadData.levels[static_cast<size_t>(downloadData.reqNum)];
            SavesSave(storage::LevelPackMarkerKey(id), 1, false);
            downloadData.reqNum += 1;
            downloadData.state
                = static_cast<size_t>(downloadData.reqNum) < downloadData.levels.size() ? 1 : 3;
        } else if (downloadData.reqState < 0) {
            downloadData.state = downloadData.reqState;
            online::RemovePartialDownloads(services.folders.dataPath);
        } else if (RealTime() > downloadData.mtime) {
            // A late answer is no longer watched; dropping the request also removes its partial file.
            DownloadFileDrop();
            downloadData.state = -11;
            online::RemovePartialDownloads(services.folders.dataPath);
        }
        return 0;
    case 3:
        // Whatever a run that ended mid-download left beside the packs goes with this download.
        online::RemovePartialDownloads(services.folders.dataPath);
        downloadData.state = 10;
        return 0;
    default:
        return 0;
    }
}

// --- State handler and error message ---

void main::GameDownload()
{
    gameTime += FrameDuration();
    const int result = Download();
    if (result == 1) {
        // The time spent downloading is not the lesson's reading time: a slow but successful
        // download would otherwise end a good lesson with the loading timeout.
        loadingTime = RealTime() + LessonLoadingBudget();
        state = 132;
    } else if (result < 0) {
        state = 133;
        GameDownloadError(result);
    }
}

void main::GameDownloadError(int code)
{
    // A pack that could not be kept because the data folder refuses files is no network fault.
    if (code == -3 && !platform::files::CanWriteIn(services.folders.dataPath)) {
        StorageMessage([this] { GameDownloadErrorOk(); });
        return;
    }
    Message(
        NetworkErrorText(code), InterfaceText(54), [this] { GameDownloadErrorOk(); }, "", nullptr);
}

void main::GameDownloadErrorOk()
{
    MessageOff();
    state = gameMode == 10 ? 100 : 120;
}

// --- Forgetting a pack ---

void main::LevelRedownload(int id)
{
    SavesDelete(storage::LevelPackMarkerKey(id), false);
    for (size_t language = 0; language < gameLevelsMax.size(); ++language) {
        if (gameLevelsMax[language] >= 0) {
            SavesDelete(storage::TranslationKey(id, static_cast<int>(language)), false);
        }
    }
}

} // namespace wordvane
