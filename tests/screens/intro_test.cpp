#include "screens/screens_rig.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <gtest/gtest.h>
#include <httplib.h>
#include <mutex>
#include <thread>

namespace wordvane::testing {
namespace {

using namespace std::chrono_literals;
using platform::Object;

// An info service on the loopback interface that answers only once released.
class HeldInfoServer {
public:
    HeldInfoServer()
    {
        server_.Post(
            R"(/wordvanemulti/info/.*)", [this](const httplib::Request&, httplib::Response& response) {
                std::unique_lock lock(mutex_);
                asked_ = true;
                asked_cv_.notify_all();
                released_cv_.wait_for(lock, 20s, [this] { return released_; });
                response.set_content("base|3|", "text/plain");
            });
        server_.set_keep_alive_max_count(1);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~HeldInfoServer()
    {
        Release();
        server_.stop();
        thread_.join();
    }
    std::string Site() const { return "http://127.0.0.1:" + std::to_string(port_) + "/wordvanemulti/"; }
    void Release()
    {
        std::lock_guard lock(mutex_);
        released_ = true;
        released_cv_.notify_all();
    }
    // Whether the request has arrived, waiting for it at most `wait`.
    bool Asked(std::chrono::milliseconds wait = 0ms)
    {
        std::unique_lock lock(mutex_);
        return asked_cv_.wait_for(lock, wait, [this] { return asked_; });
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable released_cv_;
    std::condition_variable asked_cv_;
    // Never set back, so requests after the first release are answered at once.
    bool released_ = false;
    bool asked_ = false;
};

float TopAlpha(ScreensRig& rig)
{
    Object* top = rig.app().interfaceIntroObj->Child("TopLayer");
    return top ? top->GetComponent<platform::Image>()->color().a : -1;
}

bool InIntro(ScreensRig& rig)
{
    return rig.app().state >= 0 && rig.app().state <= 9;
}

// The info request is not due, so it completes within a few frames without asking the service.
void InfoNotDue(ScreensRig& rig)
{
    // Taken from the rig's clock, not the system's, because the stored time has to be recent by
    // the clock the app runs on.
    const auto now = std::chrono::system_clock::to_time_t(rig.clock.utcNow());
    rig.store->SetInt("info_time", main::AppTimeOf(static_cast<long long>(now)));
}

constexpr auto kRealDeadline = 10s;

// Until the held request has reached the service. Only the HTTP client is polled meanwhile, so the
// app's clock stands still however long the loopback takes.
bool UntilAsked(ScreensRig& rig, HeldInfoServer& server)
{
    const auto deadline = std::chrono::steady_clock::now() + kRealDeadline;
    while (!server.Asked(1ms)) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        rig.http->Poll();
    }
    return true;
}

// Until the app leaves the intro: while a request runs only the HTTP client is polled (the clock
// stands still), otherwise frames run. False when it never leaves.
bool WaitForExit(ScreensRig& rig, int maxFrames)
{
    const auto deadline = std::chrono::steady_clock::now() + kRealDeadline;
    for (int frames = 0; frames < maxFrames && InIntro(rig);) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        if (rig.http->RunningCount() > 0) {
            rig.http->Poll();
            std::this_thread::yield();
        } else {
            rig.Frame();
            ++frames;
        }
    }
    return !InIntro(rig);
}

TEST(Intro, EarlyAnswerStillShowsTheWholeFade)
{
    ScreensRig rig;
    InfoNotDue(rig);
    rig.Frame();
    ASSERT_EQ(rig.app().state, 5);
    EXPECT_FLOAT_EQ(TopAlpha(rig), 1) << "the intro starts black";

    float lowest = 1;
    float leftAt = -1;
    bool answered = false;
    for (int i = 0; i < 40 && leftAt < 0; ++i) {
        rig.Frame();
        // State 7 is over again by the time the loop ends, so seeing it once is remembered. The
        // lowest alpha is collected in the same way.
        answered = answered || rig.app().state == 7;
        lowest = std::min(lowest, TopAlpha(rig));
        if (!InIntro(rig)) {
            // Setting the time also ends the loop. If the app never leaves the intro, leftAt stays
            // at -1 and fails the lower limit below.
            leftAt = rig.app().gameTime;
        }
    }
    EXPECT_TRUE(answered) << "the answer came while the logo was still showing";
    EXPECT_FLOAT_EQ(lowest, 0) << "the logo was fully revealed";
    // Fade in after 0.5 s for 0.5 s, shown for 1 s, fade out for 0.5 s.
    EXPECT_GE(leftAt, 2.5f - 1e-4f);
    EXPECT_LE(leftAt, 2.7f);
}

TEST(Intro, LateAnswerKeepsTheScreenDarkUntilItArrives)
{
    HeldInfoServer server;
    ScreensRig rig({540, 960}, true);
    rig.app().siteUrl = server.Site();
    rig.app().infoReqTimeout = 60;
    rig.Frames(45);
    ASSERT_TRUE(UntilAsked(rig, server));
    EXPECT_EQ(rig.app().state, 6) << "the logo has finished, the request still runs";
    EXPECT_FLOAT_EQ(TopAlpha(rig), 1);

    server.Release();
    ASSERT_TRUE(WaitForExit(rig, 100));
    EXPECT_GE(rig.app().state, 30);
    EXPECT_EQ(rig.store->GetInt("base_ver", -1), 3) << "the answer was taken in";
}

TEST(Intro, WithoutAnimationsTheIntroLastsAsLongAsTheRequest)
{
    {
        HeldInfoServer server;
        ScreensRig rig({540, 960}, true);
        rig.store->SetInt("0_anim", 0);
        rig.app().siteUrl = server.Site();
        rig.app().infoReqTimeout = 60;
        rig.Frames(4);
        EXPECT_EQ(rig.app().state, 6) << "the fades took no time";
        EXPECT_FLOAT_EQ(TopAlpha(rig), 1);
        ASSERT_TRUE(UntilAsked(rig, server));
        rig.Frames(20);
        EXPECT_EQ(rig.app().state, 6);
        server.Release();
        ASSERT_TRUE(WaitForExit(rig, 100));
    }
    {
        // An answer ready at once lets the app go on at once, too.
        ScreensRig rig;
        rig.store->SetInt("0_anim", 0);
        InfoNotDue(rig);
        for (int i = 0; i < 8 && (InIntro(rig) || rig.app().state == 0); ++i) {
            rig.Frame();
        }
        EXPECT_FALSE(InIntro(rig)) << "state " << rig.app().state;
        EXPECT_LE(rig.app().gameTime, 0.5f);
    }
}

TEST(Intro, LogoAndTopLayerCoverTheScreen)
{
    for (platform::Vec2 size : {platform::Vec2 {540, 960}, platform::Vec2 {960, 540}}) {
        ScreensRig rig(size);
        InfoNotDue(rig);
        rig.Frame();
        Object* logo = rig.app().interfaceIntroObj->Child("LogoCompany");
        Object* top = rig.app().interfaceIntroObj->Child("TopLayer");
        ASSERT_NE(logo, nullptr);
        ASSERT_NE(top, nullptr);
        const float a = (size.x > size.y ? 0.3f : 0.5f) * size.x;
        EXPECT_EQ(logo->rectTransform().size(), size);
        EXPECT_EQ(logo->Child("Image")->rectTransform().size(), (platform::Vec2 {a, a / 2}));
        EXPECT_EQ(
            logo->Child("Image")->GetComponent<platform::Image>()->color(), (platform::Color {1, 1, 1, 1}));
        EXPECT_NE(logo->Child("Image")->GetComponent<platform::Image>()->picture(), nullptr);
        EXPECT_EQ(
            top->rectTransform().CanvasBounds(), (platform::Rect {-size.x / 2, -size.y / 2, size.x, size.y}));
        // The top layer is drawn over the logo.
        EXPECT_GT(top->siblingIndex(), logo->siblingIndex());
    }
}

TEST(Loading, IndicatorSpinsInTheMiddleOfTheScreen)
{
    ScreensRig rig;
    rig.Frame();
    main& app = rig.app();
    // A loading screen waiting without a handler, so the clock moves only by hand.
    app.state = 59;
    app.ScreenInit();
    app.InterfaceSwitch();
    app.ScreenClear();
    app.LoadCreate(0);
    app.ScreenUpdate(false);

    Object* item = app.listButtonsObj->Child("Button_load");
    ASSERT_NE(item, nullptr);
    Object* area = app.interfaceListObj->Child("ButtonsArea");
    EXPECT_EQ(area->rectTransform().CanvasBounds(), (platform::Rect {-270, -480, 540, 960}));
    Object* image = item->Child("Image");
    const platform::Vec2 icon = app.CurrentSkin().loadIconSize * app.baseUnit;
    EXPECT_EQ(image->rectTransform().size(), icon);
    const platform::Rect bounds = image->rectTransform().CanvasBounds();
    EXPECT_NEAR(bounds.x + bounds.width / 2, 0, 0.01f);
    EXPECT_NEAR(bounds.y + bounds.height / 2, 0, 0.01f);
    EXPECT_EQ(image->GetComponent<platform::Image>()->color(), app.CurrentSkin().loadIconColor);

    rig.Frame();
    const float before = image->rectTransform().rotation();
    app.gameTime += 0.25f;
    rig.Frame();
    EXPECT_NEAR(image->rectTransform().rotation(), before - 45, 0.01f)
        << "a quarter second turns it 45 degrees clockwise";

    // In the lesson screen it goes into the play buttons' container.
    app.LoadCreate(1);
    EXPECT_NE(app.gameButtonsObj->Child("Button_load"), nullptr);
}

} // namespace
} // namespace wordvane::testing
