// Account sync: the sync screen, its machine, the request task, the item lists and the items that
// move between the device and the account.
//
// Sections:
//   --- Sync screen ---
//   --- Request task ---
//   --- Sync machine ---
//   --- Comparing the two sides ---
//   --- Level items ---
//   --- Favourites items ---
//   --- Errors and actions ---

#include "core/controller.h"
#include "online/audio_center_interface.h"
#include "online/sync_payload.h"
#include "platform/http_client.h"
#include "platform/settings_store.h"
#include "platform/sync_item.h"
#include "storage/settings_keys.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>

namespace wordvane {

namespace {


// Cuts at the first newline and then removes carriage returns, so an answer of "0\r\n" becomes "0"
// and equals the literals SyncStep compares it with. Text without a newline is kept whole, because
// find gives npos and substr takes that as "to the end".
std::string FirstLine(const std::string& text)
{
    std::string line = text.substr(0, text.find('\n'));
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    return line;
}

} // namespace

// Holds the one request that may be in flight; a null task means none is. SyncReq fills it,
// SyncReqPoll resets it once the answer is taken, and SyncReqDrop aborts it. The outcome lives
// apart from it in syncData.reqState: 0 is pending, 1 answered, -1 failed.
struct main::SyncRequestTask {
    std::shared_ptr<platform::HttpRequest> request;
};

// --- Sync screen ---

void main::GameSyncInit()
{
    state = 60;
    // Stamped before the outcome is known, so a failing account is not retried on every start.
    SavesSave(std::string(storage::kNameSync), AppTime(), true);
    syncStorageFaults = storageFaults;
    SyncReqDrop();
    syncData.state = 0;
    AudioReset();
    ScreenInit();
    InterfaceSwitch();
    ScreenClear();
    DownloadCreate();
    SyncProgress(0);
    ScreenUpdate(false);
    state = 65;
}

void main::GameSync()
{
    gameTime += FrameDuration();
    if (state == 66) {
        if (stateMenu == 0) {
            state = 65;
        }
        return;
    }
    if (state == 67) {
        if (gameTime >= syncDoneUntil) {
            state = 50;
        }
        return;
    }
    if (state != 65) {
        return;
    }
    const int result = Sync();
    if (result == 1) {
        // A quiet word that it worked, for a moment, on the full bar; then on as before.
        constexpr float kSyncDoneShown = 0.8f;
        SyncShowDone();
        syncDoneUntil = gameTime + kSyncDoneShown;
        state = 67;
    } else if (result < 0) {
        state = 69;
        // An item refused because the store did not keep it is a local fault, not the account's.
        if (storageFaults != syncStorageFaults) {
            StorageMessage([this] { GameSyncErrorOk(); });
        } else {
            GameSyncError(result);
        }
    }
}

// --- Request task ---

void main::SyncReq(const std::string& url, const std::vector<std::string>& vals,
    const std::optional<std::vector<uint8_t>>& data)
{
    SyncReqDrop();
    syncData.reqState = 0;
    syncFailedStatus = 0;
    if (services.http == nullptr) {
        syncData.reqState = -1;
        return;
    }
    platform::HttpPost post;
    post.url = url;
    post.fields = platform::FormFromFlatList(vals);
    post.maxAnswerBytes
        = syncData.answerMode == 1 ? platform::kSyncMaxPackedBytes : platform::kSyncMaxAnswerBytes;
    if (data) {
        post.file = platform::HttpFilePart {"data", "level.dat", "application/octet-stream", *data};
    }
    syncRequestTask = std::make_shared<SyncRequestTask>();
    syncRequestTask->request = services.http->Post(std::move(post));
    // Sent now rather than at the next frame's poll, so the answer can be there by then. A new
    // connection needs one round to connect and another to send.
    services.http->Poll();
    services.http->Poll();
    SyncReqPoll();
}

void main::SyncReqPoll()
{
    if (!syncRequestTask || !syncRequestTask->request || !syncRequestTask->request->Done()) {
        return;
    }
    platform::HttpRequest& request = *syncRequestTask->request;
    if (request.Result() == platform::HttpResult::Success) {
        if (syncData.answerMode == 1) {
            syncData.answerData = request.Bytes();
        } else {
            syncData.answerText = request.TakeText();
        }
        syncData.reqState = 1;
    } else {
        syncData.reqState = -1;
        syncFailedStatus = request.Status();
    }
    syncRequestTask.reset();
}

void main::SyncReqDrop()
{
    // Leaves syncData.reqState as it is. SyncReq resets it right after the drop, and waitFailed
    // moves the machine to a failed state instead.
    if (syncRequestTask && syncRequestTask->request) {
        syncRequestTask->request->Abort();
    }
    syncRequestTask.reset();
}

// --- Sync machine ---

int main::Sync()
{
    // Still one request at a time, driven by the frame: the answer is handled and the next request
    // sent in the frame the answer arrives, steps that wait for nothing run on at once, and while
    // an answer is due the frame waits for it for up to half a frame at the fastest frame rate.
    // A nearby service answers in a millisecond or two, so a frame finishes several items instead
    // of one; a slow one costs the frame no more than that half, and the window stays responsive.
    constexpr int kStepsPerFrame = 256;
    const auto start = std::chrono::steady_clock::now();
    const auto budget = std::chrono::microseconds(500000 / std::max(1, maxFrameRate));
    int result = 0;
    // The levels a frame downloads are stored in one transaction, one write to disk for them all;
    // each level's own writes nest in it, so a level is stored whole or not at all, and a kill
    // loses at most this frame's levels, which the next sync fetches again.
    std::optional<platform::SettingsBatch> downloaded;
    const int iterBefore = gameIter;
    const int faultsBefore = storageFaults;
    // Up to the downloads' end: against a nearby service the first frame may get that far.
    if (syncData.state >= 0 && syncData.state <= 7) {
        downloaded.emplace(services.store);
    }
    for (int step = 0; step < kStepsPerFrame && result == 0; ++step) {
        const int before = syncData.state;
        result = SyncStep();
        if (result != 0 || syncData.state != before) {
            continue;
        }
        if (!syncRequestTask || services.http == nullptr) {
            break;
        }
        // Waits until the answer is in or the budget is spent; curl may wake up on the way for
        // the connection or the sending.
        while (syncRequestTask && syncData.reqState == 0) {
            const auto left = budget - (std::chrono::steady_clock::now() - start);
            const auto leftMs = std::chrono::duration_cast<std::chrono::milliseconds>(left).count();
            if (leftMs <= 0) {
                break;
            }
            services.http->Wait(static_cast<int>(leftMs));
            SyncReqPoll();
        }
        if (syncData.reqState == 0) {
            break;
        }
    }
    // A level that failed to store has ended the sync with the fault already; the frame's levels
    // are then undone with it.
    if (downloaded && downloaded->open()
        && (storageFaults != faultsBefore || !SavesCommit(*downloaded))) {
        downloaded.reset();
        // None of this frame's levels is stored, whatever each one's own step said.
        gameIter = iterBefore;
        SyncReqDrop();
        syncData.state = -7;
        result = -7;
    }
    return result;
}

int main::SyncStep()
{
    SyncReqPoll();
    if (syncData.state == 15) {
        return 1;
    }
    if (syncData.state < 0) {
        return syncData.state;
    }
    if (syncData.items.size() < 2) {
        syncData.items.resize(2);
    }
    std::vector<int>& downloads = syncData.items[0];
    std::vector<int>& uploads = syncData.items[1];
    const float total = static_cast<float>(downloads.size() + uploads.size());
    const float now = RealTime();
    // A late answer is watched by nobody, so it is not left running.
    auto waitFailed = [&] {
        if (syncData.reqState < 0 || now > syncData.mtime) {
            SyncReqDrop();
            syncData.state = -1;
            return true;
        }
        return false;
    };
    auto request = [&](const std::string& url, std::vector<std::string> extra, int mode, int timeout,
                       const std::optional<std::vector<uint8_t>>& data) {
        std::vector<std::string> vals = syncData.postVals;
        vals.insert(vals.end(), extra.begin(), extra.end());
        syncData.answerMode = mode;
        syncData.mtime = now + static_cast<float>(timeout);
        SyncReq(url, vals, data);
    };

    switch (syncData.state) {
    case 0: {
        std::vector<std::string> account = AccountFormFields();
        if (account.empty()) {
            syncData.state = -10;
            break;
        }
        syncData.url = siteUrl + "user";
        syncData.postVals = std::move(account);
        syncData.state = 1;
        break;
    }
    case 1:
        request(syncData.url + "/state", {}, 0, syncReqTimeout, std::nullopt);
        syncData.state = 2;
        break;
    case 2:
        if (syncData.reqState == 1) {
            const std::string line = FirstLine(syncData.answerText);
            const size_t bar = line.find('|');
            const std::string head = line.substr(0, bar);
            if (head == "none") {
                syncData.state = -11;
            } else if (head == "denied") {
                syncData.state = -12;
            } else if (head == "ok") {
                // "ok" without a list reads as an account holding nothing yet.
                std::string list;
                if (bar != std::string::npos) {
                    list = line.substr(bar + 1);
                    list = list.substr(0, list.find('|'));
                }
                syncData.state = SyncLevels(list) ? 5 : -5;
            } else {
                syncData.state = -4;
            }
        } else {
            waitFailed();
        }
        break;
    case 3:
        request(syncData.url + "/add" + "/" + AudioCenterInterface::GetAppID(), {}, 0, syncReqTimeout,
            std::nullopt);
        syncData.state = 4;
        break;
    case 4:
        if (syncData.reqState == 1) {
            const std::string answer = FirstLine(syncData.answerText);
            if (answer == "0") {
                syncData.state = SyncLevels("") ? 5 : -5;
            } else if (answer == "1") {
                syncData.state = -2;
            } else {
                syncData.state = -6;
            }
        } else {
            waitFailed();
        }
        break;
    case 5:
        syncData.reqNum = 0;
        syncData.state = !downloads.empty() ? 6 : !uploads.empty() ? 8 : 10;
        break;
    case 6:
        if (syncData.reqNum < 0 || static_cast<size_t>(syncData.reqNum) >= downloads.size()) {
            syncData.state = 5;
            break;
        }
        syncData.answerData.reset();
        request(syncData.url + "/load",
            {"level", std::to_string(downloads[static_cast<size_t>(syncData.reqNum)])}, 1,
            syncDownloadTimeout, std::nullopt);
        syncData.state = 7;
        break;
    case 7:
        if (syncData.reqState == 1) {
            const int lid = downloads[static_cast<size_t>(syncData.reqNum)];
            const std::vector<uint8_t> data = syncData.answerData.value_or(std::vector<uint8_t> {});
            // The service checks uploads with the same rule, so a refusal here means a damaged item.
            const bool accepted = platform::IsValidSyncItem(lid, data)
                && (SyncIsFavId(lid) ? FavUnpack(lid, data) : DictionaryLevelUnpack(lid, data));
            if (!accepted) {
                syncData.state = -7;
                break;
            }
            // Kept even if the sync fails later, so the part list then builds the summaries again.
            summariesStale = true;
            syncData.reqNum += 1;
            SyncProgress(static_cast<float>(syncData.reqNum) / total);
            if (static_cast<size_t>(syncData.reqNum) >= downloads.size()) {
                syncData.reqNum = 0;
                syncData.state = !uploads.empty() ? 8 : 10;
            } else {
                syncData.state = 6;
            }
        } else {
            waitFailed();
        }
        break;
    case 8: {
        if (syncData.reqNum < 0 || static_cast<size_t>(syncData.reqNum) >= uploads.size()) {
            syncData.state = 10;
            break;
        }
        const int lid = uploads[static_cast<size_t>(syncData.reqNum)];
        const bool fav = SyncIsFavId(lid);
        const int iter = fav ? FavIter(lid) : DictionaryLevelIter(lid);
        const std::optional<std::vector<uint8_t>> payload = fav ? FavPack(lid) : DictionaryLevelPack(lid);
        if (!payload) {
            syncData.state = -8;
            break;
        }
        request(syncData.url + "/save", {"level", std::to_string(lid), "iter", std::to_string(iter)}, 0,
            syncDownloadTimeout, payload);
        syncData.state = 9;
        break;
    }
    case 9:
        if (syncData.reqState == 1) {
            const std::string answer = FirstLine(syncData.answerText);
            if (answer == "0") {
                syncData.reqNum += 1;
                SyncProgress(
                    static_cast<float>(downloads.size() + static_cast<size_t>(syncData.reqNum)) / total);
                syncData.state = static_cast<size_t>(syncData.reqNum) < uploads.size() ? 8 : 10;
            } else if (answer == "1") {
                syncData.state = -3;
            } else {
                syncData.state = -9;
            }
        } else if (waitFailed() && syncFailedStatus == kHttpInsufficientStorage) {
            syncData.state = kSyncAccountFull;
        }
        break;
    case 10:
        if (downloads.empty() && uploads.empty()) {
            SyncProgress(1);
        }
        syncData.state = 15;
        break;
    default:
        break;
    }
    return 0;
}

// --- Comparing the two sides ---

bool main::SyncLevels(const std::string& ldata)
{
    // Both sides' counters for one language, with the vectors indexed by level. They stay empty
    // for a language that has no levels, so the comparison below passes over it.
    struct Side {
        std::vector<int> localLevels;
        std::vector<int> remoteLevels;
        int localFav = 0;
        int remoteFav = 0;
    };
    std::vector<Side> sides(gameLevelsMax.size());
    auto learnable = [this](int lang) {
        return lang >= 0 && static_cast<size_t>(lang) < gameLevelsMax.size()
            && gameLevelsMax[static_cast<size_t>(lang)] >= 1;
    };
    for (int lang = 0; lang < static_cast<int>(gameLevelsMax.size()); ++lang) {
        if (!learnable(lang)) {
            continue;
        }
        Side& side = sides[static_cast<size_t>(lang)];
        const int count = gameLevelsMax[static_cast<size_t>(lang)];
        side.localLevels.resize(static_cast<size_t>(count));
        side.remoteLevels.assign(static_cast<size_t>(count), 0);
        for (int level = 0; level < count; ++level) {
            // An item id is the language plus 100 times the level: 203 is language 3, level 2. A
            // level without data counts as 0, so any remote counter above 0 makes it a download.
            side.localLevels[static_cast<size_t>(level)] = DictionaryLevelIter(lang + 100 * level);
        }
        side.localFav = FavIter(kFavouritesLevel * 100 + lang);
    }

    const std::optional<std::vector<std::pair<int, int>>> remote = online::ParseSyncItemList(ldata);
    // Returns before syncData.items is touched; SyncStep turns this into -5.
    if (!remote) {
        return false;
    }
    for (const auto& [id, counter] : *remote) {
        const int lang = id % 100;
        // Items of languages this game does not have are skipped, not treated as an error.
        if (!learnable(lang)) {
            continue;
        }
        Side& side = sides[static_cast<size_t>(lang)];
        const int level = id / 100;
        // Levels are tried first, and the favourites range only for ids beyond the last level.
        // Other ids are ignored. If an id is listed twice, the later counter replaces the earlier
        // one.
        if (static_cast<size_t>(level) < side.remoteLevels.size()) {
            side.remoteLevels[static_cast<size_t>(level)] = counter;
        } else if (id >= kFavouritesLevel * 100 && id <= kFavouritesLevel * 100 + 99) {
            side.remoteFav = counter;
        }
    }

    syncData.items.assign(2, {});
    std::vector<int>& downloads = syncData.items[0];
    std::vector<int>& uploads = syncData.items[1];
    for (int lang = 0; lang < static_cast<int>(sides.size()); ++lang) {
        const Side& side = sides[static_cast<size_t>(lang)];
        for (size_t level = 0; level < side.localLevels.size(); ++level) {
            const int id = lang + 100 * static_cast<int>(level);
            // The higher counter wins and equal counters move nothing: local 4 against remote 6 is
            // a download, 6 against 4 an upload.
            if (side.remoteLevels[level] > side.localLevels[level]) {
                downloads.push_back(id);
            } else if (side.localLevels[level] > side.remoteLevels[level]) {
                uploads.push_back(id);
            }
        }
    }
    // A second pass puts favourites behind the levels of all languages in both lists.
    for (int lang = 0; lang < static_cast<int>(sides.size()); ++lang) {
        if (!learnable(lang)) {
            continue;
        }
        const Side& side = sides[static_cast<size_t>(lang)];
        const int id = kFavouritesLevel * 100 + lang;
        if (side.remoteFav > side.localFav) {
            downloads.push_back(id);
        } else if (side.localFav > side.remoteFav) {
            uploads.push_back(id);
        }
    }
    return true;
}

bool main::SyncIsFavId(int lid)
{
    // Dividing by 100 drops the language, so the favourites of every language match.
    return (lid / 100) % 1000 == kFavouritesLevel;
}

void main::SyncRaiseIter(int iter)
{
    const std::string key(storage::kNameIter);
    const int stored = SavesLoad(key, 0, true);
    // Takes the highest of the three counters, limited to kIterMax, and writes only on a
    // difference: with gameIter 7, 9 stored and iter 8 it becomes 9 and nothing is saved. The
    // unpack methods call this inside a batch and must restore gameIter themselves if the commit
    // fails.
    gameIter = std::min(std::max({gameIter, stored, iter}), storage::kIterMax);
    if (gameIter != stored) {
        SavesSave(key, gameIter, true);
    }
}

// --- Level items ---

int main::DictionaryLevelIter(int lid)
{
    const int level = lid / 100;
    const int lang = lid % 100;
    const std::string iterKey = storage::LevelIterName(lang, level);
    // The saved counter is preferred, since working it out means parsing all the level's records.
    // A negative one reads as 0.
    if (SavesHasKey(iterKey, true)) {
        return std::max(SavesLoad(iterKey, 0, true), 0);
    }
    const std::string recordsKey = storage::LevelRecordsName(lang, level);
    // Nothing is saved here, so a 0 does not hide records that are stored later.
    if (!SavesHasKey(recordsKey, true)) {
        return 0;
    }
    int highest = 0;
    const std::string text = SavesLoadString(recordsKey, true);
    if (!text.empty()) {
        if (const std::optional<platform::NrbfPhraseList> records = StringToObject(text)) {
            for (const phraseState2& record : *records) {
                highest = std::max({highest, record.questionIter, record.answerIter});
            }
        }
    }
    // Saved so that the next call takes the short way above. Empty or unreadable records give 0,
    // which is saved too.
    SavesSave(iterKey, highest, true);
    return highest;
}

std::optional<std::vector<uint8_t>> main::DictionaryLevelPack(int lid)
{
    const int level = lid / 100;
    const int lang = lid % 100;
    const std::string text = SavesLoadString(storage::LevelRecordsName(lang, level), true);
    if (text.empty()) {
        return std::nullopt;
    }
    const std::optional<platform::NrbfPhraseList> records = StringToObject(text);
    // An empty list is not sent, as DictionaryLevelUnpack would refuse it on the other device.
    if (!records || records->Empty()) {
        return std::nullopt;
    }
    // A missing state is sent as 0, which the receiver reads as "keep your own state".
    const int levelState = SavesLoad(storage::LevelStateName(lang, level), 0, true);
    const std::optional<std::vector<uint8_t>> payload
        = online::WriteLevelPayload(static_cast<uint8_t>(levelState), *records);
    if (!payload) {
        return std::nullopt;
    }
    return Zip(*payload);
}

bool main::DictionaryLevelUnpack(int lid, const std::vector<uint8_t>& data)
{
    const int level = lid / 100;
    const int lang = lid % 100;
    const std::optional<std::vector<uint8_t>> bytes = Unzip(data);
    if (!bytes) {
        return false;
    }
    const std::optional<online::LevelPayload> payload = online::ReadLevelPayload(*bytes);
    if (!payload || payload->records.Empty()) {
        return false;
    }
    int highest = 0;
    // The counter is worked out from the records themselves, in the same way as in
    // DictionaryLevelIter, and does not rely on the number in the service's list.
    for (const phraseState2& record : payload->records) {
        highest = std::max({highest, record.questionIter, record.answerIter});
    }
    const std::string iterKey = storage::LevelIterName(lang, level);
    // Only strictly newer records may replace local ones. With 5 stored and a highest of 5 the
    // item is refused, and SyncStep ends with -7.
    if (SavesLoad(iterKey, 0, true) >= highest) {
        return false;
    }
    // One transaction: a crash never leaves the new counter beside the old records.
    platform::SettingsBatch batch(services.store);
    // gameIter is a member and not part of the store's batch, so it is put back by hand if the
    // commit fails.
    const int iterBefore = gameIter;
    SyncRaiseIter(highest);
    SavesSave(iterKey, highest, true);
    SavesSaveString(storage::LevelRecordsName(lang, level), ObjectToString(payload->records), true);
    if (payload->levelState != 0) {
        SavesSave(storage::LevelStateName(lang, level), payload->levelState, true);
    }
    if (!SavesCommit(batch)) {
        gameIter = iterBefore;
        return false;
    }
    return true;
}

// --- Favourites items ---

int main::FavIter(int lid)
{
    const std::string text = SavesLoadString(storage::FavouritesName(lid % 100), true);
    const size_t equals = text.find('=');
    // The stored text is the counter, one "=", then the list. Any other shape, or a counter that
    // is not above 0, reads as 0, so it is not uploaded and any higher remote counter replaces it.
    if (equals == std::string::npos || text.find('=', equals + 1) != std::string::npos) {
        return 0;
    }
    const std::optional<int32_t> iter = storage::ParseDecimalInt(std::string_view(text).substr(0, equals));
    return iter && *iter > 0 ? *iter : 0;
}

std::optional<std::vector<uint8_t>> main::FavPack(int lid)
{
    const std::string text = SavesLoadString(storage::FavouritesName(lid % 100), true);
    if (text.empty()) {
        return std::nullopt;
    }
    // The text goes out as stored, counter included, because FavUnpack reads the counter from it.
    return Zip(std::vector<uint8_t>(text.begin(), text.end()));
}

bool main::FavUnpack(int lid, const std::vector<uint8_t>& data)
{
    const std::optional<std::vector<uint8_t>> bytes = Unzip(data);
    if (!bytes) {
        return false;
    }
    // The list is ASCII by construction; anything else did not come from an app.
    if (std::any_of(bytes->begin(), bytes->end(), [](uint8_t b) { return b > 127; })) {
        return false;
    }
    const std::string text(bytes->begin(), bytes->end());
    const size_t equals = text.find('=');
    if (equals == std::string::npos || text.find('=', equals + 1) != std::string::npos) {
        return false;
    }
    const std::optional<int32_t> iter = storage::ParseDecimalInt(std::string_view(text).substr(0, equals));
    // FavIter is never below 0, so a counter of 0 or less is refused along with any that is not
    // newer than the local one.
    if (!iter || FavIter(lid) >= *iter) {
        return false;
    }
    platform::SettingsBatch batch(services.store);
    const int iterBefore = gameIter;
    // The text carries its own counter, so saving it also changes what FavIter returns; there is
    // no separate key to keep in step.
    SavesSaveString(storage::FavouritesName(lid % 100), text, true);
    SyncRaiseIter(*iter);
    if (!SavesCommit(batch)) {
        gameIter = iterBefore;
        return false;
    }
    return true;
}

// --- Errors and actions ---

main::SyncErrorMessage main::GameSyncErrorMessage(int code)
{
    auto ok = [this] { GameSyncErrorOk(); };
    auto profile = [this] { GameSyncProfile(); };
    switch (code) {
    case -1:
        return {InterfaceText(165), InterfaceText(54), ok, "", nullptr};
    case -2:
        return {InterfaceText(163), InterfaceText(54), ok, "", nullptr};
    case -10:
        return {InterfaceText(160), InterfaceText(93), profile, InterfaceText(51), ok};
    case -11:
        return {InterfaceText(161), InterfaceText(162), [this] { GameSyncAdd(); }, InterfaceText(51), ok};
    case -12:
        return {InterfaceText(164), InterfaceText(93), profile, InterfaceText(51), ok};
    case kSyncAccountFull:
        return {InterfaceText(191), InterfaceText(54), ok, "", nullptr};
    default: {
        const long long magnitude = code < 0 ? -static_cast<long long>(code) : code;
        return {InterfaceText(106) + " " + std::to_string(magnitude), InterfaceText(54), ok, "", nullptr};
    }
    }
}

void main::GameSyncError(int code)
{
    const SyncErrorMessage message = GameSyncErrorMessage(code);
    Message(message.text, message.button, message.fun, message.button2, message.fun2);
}

void main::GameSyncErrorOk()
{
    MessageOff();
    state = 100;
}

void main::GameSyncProfile()
{
    MessageOff();
    // Going back to 0 makes the machine build the account form again, and 66 keeps GameSync from
    // running it while the menu is open.
    syncData.state = 0;
    state = 66;
    MenuOpen(112, 0);
}

void main::GameSyncAdd()
{
    MessageOff();
    state = 65;
    // Resumes at the add request instead of 0, which would ask for the list again and get the same
    // "none".
    syncData.state = 3;
}

void main::GameSyncUser()
{
    // Bounded by the layers open now, in case a layer cannot be removed.
    for (size_t open = menuLayers.size(); open > 0 && !menuLayers.empty(); --open) {
        MenuRemove();
    }
    state = 60;
}

} // namespace wordvane
