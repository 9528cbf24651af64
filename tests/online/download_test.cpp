/*
 * Tests the download of level packs, a state machine that Download() moves on by one step per
 * call: 0 means still running, 1 finished, and a negative number is the error. It fetches the
 * listed packs one after another, writes each to the data folder and then sets its marker in the
 * saves. Some tests call Download() directly through RunStep, others set app.state to 45 and let
 * the frames drive it, ending in 132 for success or 133 for failure. Local servers supply the
 * answers, and the rig's clock is moved by hand to reach the deadline.
 */
#include "online/audio_center_interface.h"
#include "online/level_pack.h"
#include "online/online_fixture.h"
#include "online/voice_player.h"
#include "platform/pack_format.h"

#include <gtest/gtest.h>

namespace wordvane::online {
namespace {

using testing::OnlineRig;
using testing::ScriptedServer;
using testing::ServiceOnLoopback;

// A pack counts as present when its marker is 1. The id isn't padded here, unlike in the file
// name: pack 0 has the marker level_0 and the file 000.dat.
bool Marked(main& app, int packId)
{
    return app.SavesLoad("level_" + std::to_string(packId), 0, false) == 1;
}

// Resets the state machine and sets its list, but leaves app.state alone; a test that runs whole
// frames has to set 45 itself.
void StartDownload(main& app, const std::vector<int>& levels)
{
    app.downloadData.state = 0;
    app.downloadData.levels = levels;
}

TEST(Download, NothingToFetchFinishesOnTheThirdCallWithoutARequest)
{
    OnlineRig rig;
    main& app = rig.app();
    StartDownload(app, {});
    EXPECT_EQ(app.Download(), 0);
    EXPECT_EQ(app.Download(), 0);
    // Even an empty list goes through the steps, so the result comes with the third call. Further
    // calls repeat it and start nothing new.
    EXPECT_EQ(app.Download(), 1);
    EXPECT_EQ(app.Download(), 1);
    EXPECT_EQ(rig.http.RunningCount(), 0u);
}

TEST(Download, ALessonsMissingPacksArriveInOrderAndCanBeRead)
{
    ServiceOnLoopback service(1, 1, {{0, 1, "zero\n"}, {100, 1, "one\n"}, {200, 1, "two a\ntwo b\n"}});
    OnlineRig rig;
    main& app = rig.app();
    app.siteUrl = service.SiteUrl();
    app.gameMode = 1;
    // The list is deliberately not in ascending order, so that the markers show whether packs are
    // fetched as listed or by id.
    StartDownload(app, {200, 0, 100});
    app.state = 45;

    std::vector<int> markedOrder;
    // The markers are read after every frame, and each id is noted when it first appears. The
    // frame limit ends the loop if the download hangs.
    for (int frame = 0; frame < 3000 && app.state == 45; ++frame) {
        rig.Frame();
        for (int id : {0, 100, 200}) {
            if (Marked(app, id)
                && std::find(markedOrder.begin(), markedOrder.end(), id) == markedOrder.end()) {
                markedOrder.push_back(id);
            }
        }
    }
    EXPECT_EQ(app.state, 132);
    EXPECT_EQ(markedOrder, (std::vector<int> {200, 0, 100}));
    EXPECT_EQ(app.Download(), 1);

    for (int id : {0, 100, 200}) {
        const std::string name = platform::PackFileName(id);
        EXPECT_EQ(service::testing::ReadBytes(rig.DataPath() + name),
            service::testing::ReadBytes(service.folder / "packs" / name))
            << name;
    }
    // Reading the pack back with its key shows that the stored bytes are usable, beyond being
    // equal to the service's file.
    const LevelPackFiles pack
        = ReadLevelPack({200, rig.DataPath(), (rig.root / "cache").string() + "/", LevelPackKey(200)});
    ASSERT_EQ(pack.status, PackReadStatus::Ok);
    EXPECT_EQ(pack.phrasesText, "two a\ntwo b\n");
}

TEST(Download, TheSecondOfThreePacksFailingLeavesOnlyTheFirstMarked)
{
    ServiceOnLoopback service(1, 1, {{0, 1, "zero\n"}, {100, 1, "one\n"}});
    for (int mode : {1, 10}) {
        OnlineRig rig;
        main& app = rig.app();
        app.siteUrl = service.SiteUrl();
        app.gameMode = mode;
        // The failing pack is in the middle: pack 0 must keep its marker, and pack 100 must not be
        // fetched after the failure although the service has it.
        StartDownload(app, {0, 9900, 100}); // the service has no pack 9900
        app.state = 45;

        ASSERT_TRUE(rig.FramesUntil({133, 132}));
        EXPECT_EQ(app.state, 133);
        EXPECT_EQ(app.downloadData.state, -2);
        EXPECT_EQ(app.Download(), -2);
        EXPECT_TRUE(Marked(app, 0));
        EXPECT_FALSE(Marked(app, 9900));
        EXPECT_FALSE(Marked(app, 100));
        EXPECT_FALSE(platform::files::Exists(rig.DataPath() + "9900.dat"));

        app.GameDownloadErrorOk();
        // Where the error message leads depends on the mode the lesson was started in: 100 for
        // mode 10, and 120 for mode 1.
        EXPECT_EQ(app.state, mode == 10 ? 100 : 120);
    }
}

TEST(Download, ABodyCutOffMidwayLeavesNoMarkerAndNoFile)
{
    ScriptedServer server(ScriptedServer::Behaviour::CutOff, std::string(5000, 'p'));
    OnlineRig rig;
    main& app = rig.app();
    app.siteUrl = server.Url();
    StartDownload(app, {300});

    EXPECT_EQ(rig.RunStep([&] { return app.Download(); }), -1);
    EXPECT_FALSE(Marked(app, 300));
    EXPECT_TRUE(platform::files::List(rig.DataPath()).empty());
    // A broken transfer ends the download at once; a second request here would mean a silent
    // retry.
    ASSERT_EQ(server.SeenRequests().size(), 1u);
}

TEST(Download, AStoppedServiceGivesTheConnectionErrorAndTheUserGoesBack)
{
    ServiceOnLoopback service(1, 1, {{0, 1, "zero\n"}});
    // The address is taken while the service runs, and then the service is stopped. That gives a
    // well-formed address where nobody answers.
    const std::string url = service.SiteUrl();
    service.Stop();

    OnlineRig rig;
    main& app = rig.app();
    app.siteUrl = url;
    // The interface texts need entries up to at least 127, the one used for the connection error.
    // The code -1 appears in the message as [1], without its sign.
    app.phrasesInterface.assign(200, "");
    app.phrasesInterface[127] = "No connection.";
    app.gameMode = 2;
    StartDownload(app, {0});
    app.state = 45;

    ASSERT_TRUE(rig.FramesUntil({133, 132}));
    EXPECT_EQ(app.state, 133);
    EXPECT_EQ(app.downloadData.state, -1);
    EXPECT_EQ(app.NetworkErrorText(app.downloadData.state), "[1] No connection.");
    app.GameDownloadErrorOk();
    EXPECT_EQ(app.state, 120);
    EXPECT_FALSE(Marked(app, 0));
}

TEST(Download, APackPastItsDeadlineIsDroppedAndLeavesNoFile)
{
    ScriptedServer server(ScriptedServer::Behaviour::Silent);
    OnlineRig rig;
    main& app = rig.app();
    app.siteUrl = server.Url();
    StartDownload(app, {0});

    // Two calls bring the state machine to 2, where the request is running. The twenty rounds that
    // follow show that waiting alone changes nothing as long as the clock stands still.
    EXPECT_EQ(app.Download(), 0);
    EXPECT_EQ(app.Download(), 0);
    EXPECT_EQ(app.downloadData.state, 2);
    for (int i = 0; i < 20; ++i) {
        rig.Pump();
        EXPECT_EQ(app.Download(), 0);
    }
    rig.clock.Advance(app.levelDownloadTimeout + 1.0);
    // The first call past the deadline still returns 0; the result -11 comes with the next one.
    // The client's Poll then has to let go of the request, or it would keep running without an
    // owner.
    EXPECT_EQ(app.Download(), 0);
    EXPECT_EQ(app.Download(), -11);
    rig.http.Poll();
    EXPECT_EQ(rig.http.RunningCount(), 0u);
    EXPECT_TRUE(platform::files::List(rig.DataPath()).empty());
    EXPECT_FALSE(Marked(app, 0));
}

TEST(Download, ThePackUrlCarriesTheBareIdAndTheAccountWhenComplete)
{
    ScriptedServer server(ScriptedServer::Behaviour::Answer, "pack bytes");
    OnlineRig rig;
    main& app = rig.app();
    app.siteUrl = server.Url() + "wordvanemulti/";

    StartDownload(app, {0});
    ASSERT_EQ(rig.RunStep([&] { return app.Download(); }), 1);
    // The first request ran without an account and so had an empty body. From here on the login
    // and token are sent in the body and not in the URL.
    rig.SetAccount("ann", "0123456789abcdef0123456789abbeef");
    StartDownload(app, {1203});
    ASSERT_EQ(rig.RunStep([&] { return app.Download(); }), 1);

    const std::vector<ScriptedServer::Seen> seen = server.SeenRequests();
    ASSERT_EQ(seen.size(), 2u);
    const std::string base = "/wordvanemulti/base/" + AudioCenterInterface::GetAppID() + "/";
    EXPECT_EQ(seen[0].path, base + "0");
    EXPECT_EQ(seen[0].body, "");
    EXPECT_EQ(seen[1].path, base + "1203");
    EXPECT_EQ(seen[1].body, "login=ann&token=0123456789abcdef0123456789abbeef");
    EXPECT_EQ(platform::files::ReadText(rig.DataPath() + "000.dat"), "pack bytes");
    EXPECT_EQ(platform::files::ReadText(rig.DataPath() + "1203.dat"), "pack bytes");
}

TEST(Download, AnAnswerPastThePackBoundStopsThereAndLeavesNoFile)
{
    // The HTTP client alone would take up to 64 MiB; every answer past the pack bound is below that.
    const std::string atTheBound(kPackMaxFileBytes, 'x');
    struct Case {
        const char* what;
        ScriptedServer::Behaviour behaviour;
        std::string body;
        int result;
    };
    // The bound itself is still allowed: kPackMaxFileBytes bytes succeed, one more gives -3. The
    // endless answer never finishes, so it can only end if the size is checked while the data
    // arrives.
    const Case cases[] = {
        {"an endless answer", ScriptedServer::Behaviour::Endless, std::string(64 * 1024, 'x'), -3},
        {"one byte past the bound", ScriptedServer::Behaviour::Answer, atTheBound + "x", -3},
        {"exactly the bound", ScriptedServer::Behaviour::Answer, atTheBound, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedServer server(c.behaviour, c.body);
        OnlineRig rig;
        main& app = rig.app();
        app.siteUrl = server.Url();
        // A partial file of an earlier run lies beside the packs.
        ASSERT_TRUE(platform::files::Write(rig.DataPath() + "700.dat.tmp-Kill3d", std::string(1000, 'y')));
        StartDownload(app, {0});
        // The bodies are large, so this wait gets a higher limit of its own.
        EXPECT_EQ(rig.RunStep([&] { return app.Download(); }, 20000), c.result);
        EXPECT_EQ(Marked(app, 0), c.result == 1);
        if (c.result == 1) {
            EXPECT_EQ(platform::files::List(rig.DataPath()), std::vector<std::string> {"000.dat"});
            EXPECT_EQ(platform::files::ReadBytes(rig.DataPath() + "000.dat")->size(), kPackMaxFileBytes);
        } else {
            // The folder has to be completely empty, so the partial file of the earlier run must
            // be gone even when the new download fails.
            EXPECT_EQ(platform::files::List(rig.DataPath()), std::vector<std::string> {});
        }
    }
}

TEST(Download, PartialFilesOfEarlierRunsGoAtStartAndWithTheNextDownload)
{
    ServiceOnLoopback service(1, 1, {{0, 1, "zero\n"}});
    OnlineRig rig;
    main& app = rig.app();
    app.siteUrl = service.SiteUrl();
    ASSERT_TRUE(platform::files::Write(rig.DataPath() + "100.dat.tmp-AbCdEf", std::string("partial")));
    StartDownload(app, {0});
    EXPECT_EQ(rig.RunStep([&] { return app.Download(); }), 1);
    EXPECT_EQ(platform::files::List(rig.DataPath()), std::vector<std::string> {"000.dat"});

    // The app's start removes them too, before any download runs.
    ASSERT_TRUE(platform::files::Write(rig.DataPath() + "200.dat.tmp-XyZ123", std::string("partial")));
    Services services;
    services.folders.dataPath = rig.DataPath();
    services.folders.cachePath = (rig.root / "cache").string() + "/";
    platform::Scene scene;
    // Adding the voice player is enough to clear the partial files; no download is started here.
    // The finished pack 000.dat has to survive it.
    AddVoicePlayer(scene.CreateRoot("Main"), services);
    EXPECT_EQ(platform::files::List(rig.DataPath()), std::vector<std::string> {"000.dat"});
}

TEST(Download, ARedirectIsFollowedOnlyWithoutCredentials)
{
    for (bool account : {false, true}) {
        SCOPED_TRACE(account ? "with an account" : "without an account");
        // Every answer sends the request on to another path of the same server.
        ScriptedServer server(ScriptedServer::Behaviour::Redirect, "/elsewhere");
        OnlineRig rig;
        main& app = rig.app();
        app.siteUrl = server.Url();
        if (account) {
            rig.SetAccount("me@example.org", "0123456789abcdef0123456789abcdef");
        }
        StartDownload(app, {0});
        EXPECT_EQ(rig.RunStep([&] { return app.Download(); }), -2);
        const std::vector<ScriptedServer::Seen> seen = server.SeenRequests();
        // Without an account the client follows until its limit: the first request plus
        // kMaxRedirects more, all but the first to the new path. With an account it stops after
        // one, so login and token aren't sent on to the redirect's target. Both cases end in the
        // same error, -2.
        ASSERT_EQ(seen.size(), account ? 1u : 1u + platform::kMaxRedirects);
        for (size_t i = 1; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].path, "/elsewhere");
        }
        EXPECT_EQ(platform::files::List(rig.DataPath()), std::vector<std::string> {});
    }
}

TEST(Download, ForgettingAPackRemovesItsMarkerAndTheTranslationsOfEveryNativeLanguage)
{
    OnlineRig rig;
    main& app = rig.app();
    // Indices 4 and 5 are no languages; their keys are none of the app's.
    app.SavesSave("level_1203", 1, false);
    // Writes a text for all indices from 0 to 6, including the two that are no languages, to show
    // that the removal goes by the list of languages and not by a prefix of the key.
    for (int language = 0; language < 7; ++language) {
        app.SavesSaveString("level_1203_" + std::to_string(language), "text", false);
    }
    app.SavesSave("level_1204", 1, false);

    app.LevelRedownload(1203);

    EXPECT_FALSE(app.SavesHasKey("level_1203", false));
    for (int language : {0, 1, 2, 3, 6}) {
        EXPECT_FALSE(app.SavesHasKey("level_1203_" + std::to_string(language), false)) << language;
    }
    EXPECT_TRUE(app.SavesHasKey("level_1203_4", false));
    EXPECT_TRUE(app.SavesHasKey("level_1203_5", false));
    // The neighbouring pack keeps its marker, so its file isn't fetched again.
    EXPECT_TRUE(Marked(app, 1204));
}

} // namespace
} // namespace wordvane::online
