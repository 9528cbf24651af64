/*
 * Drives the info round from both ends: the parser that turns answer text into version lines, and
 * the step method Info(), called repeatedly until its result is no longer 0. A result of 1 means
 * the round ended well, a negative one names a failure. A good answer ends in saved keys: listed
 * packs lose their level_ entries and base_ver takes the new version. A second round on the same
 * rig needs infoData.state put back to 0, and info_time as well if the first round succeeded, or
 * nothing is sent.
 */
#include "online/info_answer.h"
#include "online/online_fixture.h"

#include <gtest/gtest.h>

namespace wordvane::online {
namespace {

using testing::OnlineRig;
using testing::ScriptedServer;
using testing::ServiceOnLoopback;

// A wrong field count, a bad version or a differently cased tag costs the whole line, while a bad
// id costs only itself: "base|7|12,-3,a,1203" keeps 12 and 1203. Lines that don't match are
// skipped without ending the parse, so text before or after a good line does no harm.
TEST(InfoAnswer, KeepsOnlyWellFormedVersionLinesAndNonNegativeIds)
{
    struct Case {
        const char* answer;
        std::vector<InfoVersionLine> expected;
    };
    const std::vector<Case> cases = {
        {"base|7|", {{7, {}}}},
        {"base|7", {}},
        {"base|x|1,2", {}},
        {"base|7|12,-3,a,1203", {{7, {12, 1203}}}},
        {"base|7|1|2", {}},
        {"Base|7|1", {}},
        {"hello\r\n\r\nbase|9|0,100\r\nnews|1|2\n", {{9, {0, 100}}}},
        {"\n\nbase|1|5\nbase|2|6\n", {{1, {5}}, {2, {6}}}},
        {"", {}},
        {"base|-4|1", {}},
        {"base|2000000000|5", {{kInfoMaxVersion, {5}}}},
    };
    for (const Case& c : cases) {
        // value() demands a result, so an answer without one usable line, even an empty one, has
        // to parse to an empty list and not to a failure.
        const std::vector<InfoVersionLine> parsed = ParseInfoAnswer(c.answer).value();
        // Must stop the test on a mismatch, because the loop below indexes expected by the size of
        // parsed.
        ASSERT_EQ(parsed.size(), c.expected.size()) << c.answer;
        for (size_t i = 0; i < parsed.size(); ++i) {
            EXPECT_EQ(parsed[i].version, c.expected[i].version) << c.answer;
            EXPECT_EQ(parsed[i].packIds, c.expected[i].packIds) << c.answer;
        }
    }
}

// Leaves the two traces of a downloaded pack that the tests look for, the level_N number and the
// level_N_1 text, so that a check can tell a pack forgotten completely from one only half removed.
void MarkDownloaded(main& app, int packId)
{
    app.SavesSave("level_" + std::to_string(packId), 1, false);
    app.SavesSaveString("level_" + std::to_string(packId) + "_1", "translated", false);
}

TEST(Info, FreshInstallAsksForVersionZeroAndForgetsTheListedPacks)
{
    // With no version stored the round starts from 0. The packs at 3 and 5 are then newer and are
    // forgotten, the one at 1 stays, and the collection's own 5 becomes base_ver.
    ServiceOnLoopback service(5, 1, {{0, 3, "a\n"}, {100, 5, "b\n"}, {200, 1, "c\n"}});
    OnlineRig rig;
    main& app = rig.app();
    app.siteUrl = service.SiteUrl();
    for (int id : {0, 100, 200}) {
        MarkDownloaded(app, id);
    }

    EXPECT_EQ(rig.RunStep([&] { return app.Info(); }), 1);

    EXPECT_EQ(app.SavesLoad("base_ver", -1, false), 5);
    // A failed round leaves 1 in info_time, so only a value above 1 proves that the round was
    // recorded as a success.
    EXPECT_GT(app.SavesLoad("info_time", 0, false), 1);
    for (int id : {0, 100}) {
        EXPECT_FALSE(app.SavesHasKey("level_" + std::to_string(id), false)) << id;
        EXPECT_FALSE(app.SavesHasKey("level_" + std::to_string(id) + "_1", false)) << id;
    }
    // Unchanged since the collection's first version, so still good.
    EXPECT_EQ(app.SavesLoad("level_200", 0, false), 1);
    EXPECT_TRUE(app.SavesHasKey("level_200_1", false));
}

TEST(Info, TheIntroWaitsForTheAnswerWhileItsAnimationRuns)
{
    ServiceOnLoopback service(2, 1, {{100, 2, "b\n"}});
    OnlineRig rig;
    main& app = rig.app();
    app.siteUrl = service.SiteUrl();
    app.SavesSave("level_100", 1, false);

    // Info() is not called by the test here; the frames have to drive it. Finding the version
    // stored and the pack gone at state 7 shows that the intro did not move on before the answer
    // was processed.
    ASSERT_TRUE(rig.FramesUntil({7}));
    EXPECT_EQ(app.infoData.state, 10);
    EXPECT_EQ(app.SavesLoad("base_ver", 0, false), 2);
    EXPECT_FALSE(app.SavesHasKey("level_100", false));
}

TEST(Info, SendsTheKnownVersionAndTheAccountOnlyWhenComplete)
{
    // The empty id list is still a valid line: it forgets nothing but moves the stored version to
    // 7, which the second request must then carry in its path.
    ScriptedServer server(ScriptedServer::Behaviour::Answer, "base|7|\n");
    OnlineRig rig;
    main& app = rig.app();
    app.siteUrl = server.Url() + "wordvanemulti/";

    ASSERT_EQ(rig.RunStep([&] { return app.Info(); }), 1);
    EXPECT_EQ(app.SavesLoad("base_ver", 0, false), 7);

    // A login without a token is no account.
    app.SavesSaveString("login", "ann", true);
    // Both resets are needed: a zero info_time makes the round due again, and a zero state lets
    // Info() start over instead of repeating its finished result.
    app.SavesSave("info_time", 0, false);
    app.infoData.state = 0;
    ASSERT_EQ(rig.RunStep([&] { return app.Info(); }), 1);

    rig.SetAccount("ann", "0123abcd0123abcd0123abcd0123abcd");
    app.SavesSave("info_time", 0, false);
    app.infoData.state = 0;
    ASSERT_EQ(rig.RunStep([&] { return app.Info(); }), 1);

    const std::vector<ScriptedServer::Seen> seen = server.SeenRequests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].path, "/wordvanemulti/info/0");
    EXPECT_EQ(seen[0].body, "");
    EXPECT_EQ(seen[1].path, "/wordvanemulti/info/7");
    EXPECT_EQ(seen[1].body, "");
    EXPECT_EQ(seen[2].body, "login=ann&token=0123abcd0123abcd0123abcd0123abcd");
}

TEST(Info, ASecondRoundWithinThePeriodSendsNothing)
{
    ScriptedServer server(ScriptedServer::Behaviour::Answer, "base|3|\n");
    OnlineRig rig;
    main& app = rig.app();
    app.siteUrl = server.Url();
    ASSERT_EQ(rig.RunStep([&] { return app.Info(); }), 1);

    app.infoData.state = 0;
    // Here info_time keeps the value from the first round, so this one is not due. It still passes
    // through its steps, two calls giving 0 and the third 1, without reaching the server.
    EXPECT_EQ(app.Info(), 0);
    EXPECT_EQ(app.Info(), 0);
    EXPECT_EQ(app.Info(), 1);
    EXPECT_EQ(server.SeenRequests().size(), 1u);
}

TEST(Info, TheDeadlineRunsFromTheFirstCall)
{
    ScriptedServer server(ScriptedServer::Behaviour::Answer, "base|3|1\n");
    OnlineRig rig;
    main& app = rig.app();
    app.siteUrl = server.Url();
    app.state = 5; // the intro: infoReqTimeout alone

    // This call starts the deadline, although no request has gone out yet. Time lost between calls
    // therefore counts, and the round can fail before anything is sent.
    EXPECT_EQ(app.Info(), 0);
    rig.clock.Advance(app.infoReqTimeout + 0.5);
    EXPECT_EQ(app.Info(), 0);
    EXPECT_EQ(app.Info(), -11);
    // A failed round keeps giving the same error on further calls until infoData.state is set back
    // to 0.
    EXPECT_EQ(app.Info(), -11);
    EXPECT_TRUE(server.SeenRequests().empty());
    EXPECT_FALSE(app.SavesHasKey("info_time", false));

    // Away from the intro five more periods are allowed.
    app.state = 105;
    app.infoData.state = 0;
    EXPECT_EQ(app.Info(), 0);
    // Six periods are allowed in total here, so after five of them one is left for the request and
    // its answer.
    rig.clock.Advance(5.0 * app.infoReqTimeout);
    EXPECT_EQ(rig.RunStep([&] { return app.Info(); }), 1);
    EXPECT_EQ(server.SeenRequests().size(), 1u);
}

TEST(Info, FailuresKeepTheVersionAndForgetNothing)
{
    // Answers larger than a real one are damaged, like one that could not be processed.
    std::string manyLines;
    // The inclusive bound makes one line more than the limit, the smallest answer that has to be
    // refused.
    for (size_t i = 0; i <= kInfoMaxLines; ++i) {
        manyLines += "news|" + std::to_string(i) + "\n";
    }
    std::string manyIds = "base|5|";
    // One id over the limit, all of them 0, so repeated ids count towards it as well.
    for (size_t i = 0; i <= kInfoMaxPackIds; ++i) {
        manyIds += "0,";
    }
    struct Case {
        ScriptedServer::Behaviour behaviour;
        std::string body;
        int expected;
    };
    // The oversized answers hold a well-formed base line for version 5, and most of the -3 cases
    // list pack 0. Since pack 0 is marked and version 4 stored below, applying even part of a
    // refused answer would show up in the checks.
    const std::vector<Case> cases = {
        {ScriptedServer::Behaviour::Answer, "", -13},
        {ScriptedServer::Behaviour::Silent, "", -11},
        {ScriptedServer::Behaviour::Answer, "base|5|0\n" + manyLines, -3},
        {ScriptedServer::Behaviour::Answer, manyIds, -3},
        {ScriptedServer::Behaviour::Endless, "base|5|0\n" + std::string(32 * 1024, '\n'), -3},
        // A version past the bound is no version the service counts to.
        {ScriptedServer::Behaviour::Answer, "base|2000000001|0\n", -3},
        {ScriptedServer::Behaviour::Answer, "base|2147483647|0\n", -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.substr(0, 20));
        ScriptedServer server(c.behaviour, c.body);
        OnlineRig rig;
        main& app = rig.app();
        app.siteUrl = server.Url();
        app.SavesSave("base_ver", 4, false);
        MarkDownloaded(app, 0);

        EXPECT_EQ(rig.RunStep([&] { return app.Info(); }), c.expected);
        // The default is 0, so 1 proves that the failure itself was recorded, with a value that
        // leaves the next round due.
        EXPECT_EQ(app.SavesLoad("info_time", 0, false), 1);
        EXPECT_EQ(app.SavesLoad("base_ver", 0, false), 4);
        EXPECT_EQ(app.SavesLoad("level_0", 0, false), 1);
    }
}

// The largest version the counters' bound allows is taken like any other.
TEST(Info, TheLargestVersionWithinTheBoundIsStored)
{
    ScriptedServer server(ScriptedServer::Behaviour::Answer, "base|2000000000|0\n");
    OnlineRig rig;
    main& app = rig.app();
    app.siteUrl = server.Url();
    app.SavesSave("base_ver", 4, false);
    MarkDownloaded(app, 0);
    EXPECT_EQ(rig.RunStep([&] { return app.Info(); }), 1);
    EXPECT_EQ(app.SavesLoad("base_ver", 0, false), kInfoMaxVersion);
    EXPECT_FALSE(app.SavesHasKey("level_0", false));
}

// Stored versions of -7, 2000000001 and 2147483647 are out of range and count as 0, so one round
// reaches 5. 2000000000 is within the bound but above the service's 5: the first round only resets
// it to 0 and keeps the pack, and the second one catches up.
TEST(Info, AVersionTheServiceCannotHaveSentDoesNotStopUpdates)
{
    ServiceOnLoopback service(5, 1, {{0, 3, "a\n"}, {100, 5, "b\n"}});
    struct Case {
        const char* what;
        int stored;
        const char* askedPath;
        int storedAfter;
        bool forgotten;
    };
    // A negative version would be refused by the service on every request; one above the service's
    // own was never its version, so the packs changed since are unknown and the next round asks
    // from the start.
    const Case cases[] = {
        {"negative", -7, "/wordvanemulti/info/0", 5, true},
        {"above the service's", 2000000000, "/wordvanemulti/info/2000000000", 0, false},
        {"past the bound", 2000000001, "/wordvanemulti/info/0", 5, true},
        {"at the 32-bit limit", 2147483647, "/wordvanemulti/info/0", 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OnlineRig rig;
        main& app = rig.app();
        app.siteUrl = service.SiteUrl();
        app.SavesSave("base_ver", c.stored, false);
        MarkDownloaded(app, 100);
        EXPECT_EQ(rig.RunStep([&] { return app.Info(); }), 1);
        EXPECT_EQ(app.SavesLoad("base_ver", -1, false), c.storedAfter);
        EXPECT_EQ(!app.SavesHasKey("level_100", false), c.forgotten);
        if (!c.forgotten) {
            // Due again at once, and then the changed pack is forgotten.
            EXPECT_EQ(app.SavesLoad("info_time", 0, false), 1);
            // Only the state needs resetting, because the first round already left info_time at a
            // value that counts as due.
            app.infoData.state = 0;
            EXPECT_EQ(rig.RunStep([&] { return app.Info(); }), 1);
            EXPECT_FALSE(app.SavesHasKey("level_100", false));
            EXPECT_EQ(app.SavesLoad("base_ver", -1, false), 5);
        }
    }
}

// The version must be stored after the last pack is forgotten. If 9 were saved first and the app
// stopped halfway, the next round would ask from 9 and the remaining stale packs would not be
// listed again.
TEST(Info, ManyListedPacksAreForgottenOverSeveralFramesAndTheVersionComesLast)
{
    std::string answer = "base|9|";
    for (int id = 0; id < 5000; ++id) {
        answer += std::to_string(id * 100) + ",";
    }
    ScriptedServer server(ScriptedServer::Behaviour::Answer, answer);
    OnlineRig rig;
    main& app = rig.app();
    app.siteUrl = server.Url();
    app.SavesSave("base_ver", 4, false);
    // The first and the last id of the list, 0 and 4999 × 100, show that the work runs through to
    // its end.
    MarkDownloaded(app, 0);
    MarkDownloaded(app, 499900);
    int calls = 0;
    int result = 0;
    bool versionEarly = false;
    // The call limit turns a round that never finishes into a failed check instead of a hanging
    // test.
    while (result == 0 && calls < 100000) {
        result = app.Info();
        ++calls;
        // State 3 is the one in which packs are being forgotten; while it lasts, the old version 4
        // must still be readable.
        if (result == 0 && app.infoData.state == 3 && app.SavesLoad("base_ver", 0, false) != 4) {
            versionEarly = true;
        }
        rig.Pump();
    }
    EXPECT_EQ(result, 1);
    EXPECT_GE(calls, 5000 / main::kInfoForgetPerFrame);
    EXPECT_FALSE(versionEarly);
    EXPECT_EQ(app.SavesLoad("base_ver", 0, false), 9);
    EXPECT_FALSE(app.SavesHasKey("level_0", false));
    EXPECT_FALSE(app.SavesHasKey("level_499900", false));
}

TEST(Info, AStoppedServiceGivesTheConnectionErrorAndLoadingGoesOn)
{
    ServiceOnLoopback service(1, 1, {});
    const std::string url = service.SiteUrl();
    // The service is started only to get a real local address; once it has stopped, connecting
    // there fails.
    service.Stop();

    OnlineRig rig;
    main& app = rig.app();
    app.siteUrl = url;
    // The error text is looked up at entry 127, so the list has to be long enough to hold it.
    app.phrasesInterface.assign(200, "");
    app.phrasesInterface[127] = "No connection to the server.";
    app.gameLevelsMax = {3};

    app.GameLoadInit(true);
    EXPECT_EQ(app.state, 56);
    ASSERT_TRUE(rig.FramesUntil({59}));
    EXPECT_EQ(app.infoData.state, -1);
    EXPECT_EQ(app.NetworkErrorText(app.infoData.state), "[1] No connection to the server.");

    // Confirming the error resumes loading at state 55 instead of trying the server again, and the
    // three levels of the table still get their overview.
    app.GameInfoErrorOk();
    EXPECT_EQ(app.state, 55);
    ASSERT_TRUE(rig.FramesUntil({100}, 10));
    EXPECT_EQ(app.levelStates.size(), 3u);
    EXPECT_EQ(app.SavesLoad("info_time", 0, false), 1);
}

TEST(Info, AnAnsweredRecheckRestartsTheLoadingWithoutIt)
{
    ScriptedServer server(ScriptedServer::Behaviour::Answer, "base|2|\n");
    OnlineRig rig;
    main& app = rig.app();
    app.siteUrl = server.Url();
    app.gameLevelsMax = {2};

    app.GameLoadInit(true);
    ASSERT_TRUE(rig.FramesUntil({55}));
    ASSERT_TRUE(rig.FramesUntil({100}, 10));
    EXPECT_EQ(app.SavesLoad("base_ver", 0, false), 2);
    // A single request shows that the loading restarted after the recheck does not start another
    // one.
    EXPECT_EQ(server.SeenRequests().size(), 1u);
}

} // namespace
} // namespace wordvane::online
