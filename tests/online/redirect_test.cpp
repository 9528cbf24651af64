// Where the app's own requests go when a server answers with a redirect: the same host only, and
// never anywhere with the account's login and token.

#include "online/online_fixture.h"
#include "online/translation.h"

#include <gtest/gtest.h>

namespace wordvane::online {
namespace {

using testing::OnlineRig;
using testing::ScriptedServer;

// The server redirects every request to a path of its own, so a request that follows comes back
// until the limit is used up, and the server sees 1 + kMaxRedirects of them. One that must not
// follow is seen once.
TEST(Redirects, OnlyRequestsWithoutCredentialsFollowThemAndOnlyOnTheSameHost)
{
    struct Case {
        const char* what;
        bool account;
        // The request's step function, started from the beginning.
        std::function<int(main&)> run;
        size_t requests;
    };
    auto info = [](main& app) {
        app.infoData.state = 0;
        return 0;
    };
    const std::vector<Case> cases = {
        {"info without an account", false, info, 1 + platform::kMaxRedirects},
        {"info with an account", true, info, 1},
        {"a translation", true,
            [](main& app) {
                app.transLevels = {0};
                app.transPhrases = {{"Hello"}};
                app.infoData.state = 0;
                // A translation still follows redirects while an account is set; the count depends
                // on the request, not on the sign-in.
                app.infoData.postVals = {"phrases", translation::PhrasesField(app.transPhrases)};
                return 1;
            },
            1 + platform::kMaxRedirects},
        {"account sync", true, [](main& app) {
             app.syncData.state = 0;
             return 2;
         },
            1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedServer server(ScriptedServer::Behaviour::Redirect, "/elsewhere");
        OnlineRig rig;
        main& app = rig.app();
        app.siteUrl = server.Url();
        app.dictionaryUrl = server.Url();
        if (c.account) {
            rig.SetAccount("me@example.org", "0123456789abcdef0123456789abcdef");
        }
        // run only prepares the controller and names the step function: 0 for Info, 1 for
        // Translation, 2 for Sync. RunStep then calls that function repeatedly until it returns a
        // result.
        const int kind = c.run(app);
        const int result = rig.RunStep([&] {
            return kind == 0 ? app.Info() : kind == 1 ? app.Translation() : app.Sync();
        });
        EXPECT_LT(result, 0);
        EXPECT_EQ(server.SeenRequests().size(), c.requests);
    }
}

TEST(Redirects, AnotherHostIsNeverAsked)
{
    ScriptedServer other(ScriptedServer::Behaviour::Answer, "base|1|\n");
    std::string elsewhere = other.Url();
    // The name leads to the same machine, so a followed redirect could reach the second server and
    // be recorded there. 9 is the length of the replaced address.
    elsewhere.replace(elsewhere.find("127.0.0.1"), 9, "localhost");
    ScriptedServer server(ScriptedServer::Behaviour::Redirect, elsewhere + "info/0");
    OnlineRig rig;
    main& app = rig.app();
    app.siteUrl = server.Url();
    EXPECT_EQ(rig.RunStep([&] { return app.Info(); }), -2);
    EXPECT_EQ(server.SeenRequests().size(), 1u);
    EXPECT_TRUE(other.SeenRequests().empty());
}

} // namespace
} // namespace wordvane::online
