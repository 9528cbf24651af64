#pragma once
// A headless controller with a real HTTP client, real folders and a real store, plus the loopback
// servers the online tests talk to: the product's service with a tiny catalog, and a small server
// that records what it was sent or misbehaves on purpose.

#include "core/app_scene.h"
#include "core/controller.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/http_client.h"
#include "platform/input.h"
#include "platform/scene.h"
#include "platform/settings_store.h"
#include "service/service_fixture.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <httplib.h>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace wordvane::online::testing {

namespace fs = std::filesystem;
using service::testing::MakeTempFolder;

// Frames are short so that the request deadlines span many real loopback round trips.
inline constexpr double kOnlineFrameStep = 0.01;

struct OnlineRig {
    fs::path root = MakeTempFolder();
    platform::Scene scene;
    platform::Clock clock {platform::Clock::Mode::Manual, kOnlineFrameStep};
    platform::Input input;
    std::unique_ptr<platform::SettingsStore> store = platform::SettingsStore::OpenInMemory();
    platform::HttpClient http;
    main* controller = nullptr;

    explicit OnlineRig(platform::Clock::Mode mode = platform::Clock::Mode::Manual)
        : clock(mode, kOnlineFrameStep)
    {
        fs::create_directories(root / "data");
        fs::create_directories(root / "cache");
        scene.SetScreenSize({540, 960});
        BuildCanvas(scene);
        Services services;
        services.store = store.get();
        services.clock = &clock;
        services.input = &input;
        services.setTargetFrameRate = [](int) {};
        services.http = &http;
        services.folders.dataPath = (root / "data").string() + "/";
        services.folders.cachePath = (root / "cache").string() + "/";
        controller = &AddController(scene, services);
        controller->Start();
    }
    ~OnlineRig()
    {
        http.AbortAll();
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    main& app() { return *controller; }
    std::string DataPath() const { return (root / "data").string() + "/"; }

    // Between two frames, as the host does it: the transfers move on, then the clock.
    void Pump()
    {
        http.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        clock.Tick();
    }

    // One frame of the app, the transfers advanced first.
    void Frame()
    {
        Pump();
        input.ProcessFrame(scene);
        controller->Update();
    }

    // Calls step until it returns non-zero, pumping in between; 0 when it never did.
    int RunStep(const std::function<int()>& step, int maxSteps = 3000)
    {
        for (int i = 0; i < maxSteps; ++i) {
            const int result = step();
            if (result != 0) {
                return result;
            }
            Pump();
        }
        return 0;
    }

    // Frames until the state is one of the given ones; false when it never got there.
    bool FramesUntil(const std::vector<int>& states, int maxFrames = 3000)
    {
        for (int i = 0; i < maxFrames; ++i) {
            for (int wanted : states) {
                if (controller->state == wanted) {
                    return true;
                }
            }
            Frame();
        }
        return false;
    }

    void SetAccount(const std::string& login, const std::string& token)
    {
        controller->SavesSaveString("login", login, true);
        controller->SavesSaveString("pass", token, true);
    }
};

// The product's service on a free loopback port, serving a tiny catalog in its own data folder.
struct ServiceOnLoopback {
    fs::path folder = MakeTempFolder();
    std::unique_ptr<service::Service> server;

    ServiceOnLoopback(int version, int firstVersion, const std::vector<service::testing::TinyPack>& packs)
    {
        service::testing::WriteCatalog(folder, version, firstVersion, packs);
        service::ServiceOptions options;
        options.dataFolder = folder.string();
        server = std::make_unique<service::Service>(options);
        std::string error;
        EXPECT_TRUE(server->Start(&error)) << error;
    }
    ~ServiceOnLoopback()
    {
        Stop();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    void Stop()
    {
        if (server) {
            // Stopping before the listening loop has begun would leave it running for ever.
            for (int i = 0; i < 2000 && !server->Http().is_running(); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            server->Stop();
            server.reset();
        }
    }
    std::string SiteUrl() const { return server->BaseUrl() + "wordvanemulti/"; }
};

// A loopback server that answers every POST as told and remembers what it was sent.
class ScriptedServer {
public:
    struct Seen {
        std::string path;
        std::string body;
        httplib::Params params;
    };
    enum class Behaviour {
        // 200 with the given body.
        Answer,
        // Announces a longer body than it sends, then drops the connection.
        CutOff,
        // Never answers until the server stops.
        Silent,
        // Answers 200 with a body that never ends: the given body over and over.
        Endless,
        // Answers with a redirect whose Location is the given body.
        Redirect,
    };

    explicit ScriptedServer(Behaviour behaviour, std::string body = {})
        : behaviour_(behaviour)
        , body_(std::move(body))
    {
        server_.Post(R"(/.*)", [this](const httplib::Request& request, httplib::Response& response) {
            {
                std::lock_guard lock(mutex_);
                seen_.push_back(Seen {request.path, request.body, request.params});
            }
            Respond(response);
        });
        server_.set_keep_alive_max_count(1);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~ScriptedServer()
    {
        stopping_ = true;
        for (int i = 0; i < 2000 && !server_.is_running(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        server_.stop();
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    std::vector<Seen> SeenRequests() const
    {
        std::lock_guard lock(mutex_);
        return seen_;
    }

private:
    void Respond(httplib::Response& response)
    {
        switch (behaviour_) {
        case Behaviour::Answer:
            response.set_content(body_, "text/plain");
            break;
        case Behaviour::CutOff:
            response.set_content_provider(body_.size() * 4, "application/octet-stream",
                [this](size_t offset, size_t, httplib::DataSink& sink) {
                    if (offset >= body_.size()) {
                        return false; // drops the connection with most of the body missing
                    }
                    sink.write(body_.data() + offset, body_.size() - offset);
                    return true;
                });
            break;
        case Behaviour::Endless:
            response.set_chunked_content_provider(
                "application/octet-stream", [this](size_t, httplib::DataSink& sink) {
                    return !stopping_ && sink.write(body_.data(), body_.size());
                });
            break;
        case Behaviour::Redirect:
            response.status = 307;
            response.set_header("Location", body_);
            break;
        case Behaviour::Silent:
            while (!stopping_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            response.status = 500;
            break;
        }
    }

    Behaviour behaviour_;
    std::string body_;
    std::atomic<bool> stopping_ {false};
    httplib::Server server_;
    int port_ = -1;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<Seen> seen_;
};

} // namespace wordvane::online::testing
