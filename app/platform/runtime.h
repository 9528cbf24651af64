#pragma once
// The app host: owns the scene, the screen (a window or an offscreen surface), the renderer,
// the clock, input and the frame loop.

#include "platform/clock.h"
#include "platform/input.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/window_placement.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

struct SDL_Window;

namespace wordvane::platform {

struct RuntimeOptions {
    int width = 540;
    int height = 960;
    // Headless: dummy video driver, offscreen software surface, manual clock.
    bool headless = false;
    double fixedStep = 1.0 / 60;
    // Windowed runs on the manual clock too and never wait for the frame limiter (tests of a real
    // window that must not take real seconds).
    bool manualClock = false;
    std::string title = "Wordvane Multi";
    // Empty: WORDVANE_FONT_DIR, then the distribution's DejaVu folder, then fontconfig.
    std::string fontDirectory;
    // Where the screenshot key saves pictures; empty: the current folder.
    std::string screenshotDirectory;
    // Windowed: the first window fits the display's usable area instead of width x height, and the
    // window's size, position and maximised state are kept in this file (empty: not kept).
    bool fitToDisplay = false;
    std::string windowSettingsPath;
    // Windowed: the window's icon (any picture the renderer reads, SVG included); empty: none.
    std::string iconPath;
};

// A point in window coordinates (points, origin top left, y down) on the canvas (pixels, origin at
// the centre, y up). A HiDPI window has more drawable pixels than points.
Vec2 WindowToCanvas(Vec2 windowPoint, Vec2 windowSize, Vec2 drawableSize);

class Runtime {
public:
    // Null (with the reason in error) when SDL or the screen cannot be set up.
    static std::unique_ptr<Runtime> Create(const RuntimeOptions& options, std::string* error = nullptr);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    Scene& scene() { return scene_; }
    Clock& clock() { return clock_; }
    Input& input() { return input_; }
    Renderer& renderer() { return *renderer_; }
    bool headless() const { return options_.headless; }

    int screenWidth() const { return width_; }
    int screenHeight() const { return height_; }
    // Headless: a new surface of this size; windowed: resizes the window.
    void Resize(int width, int height);

    // Orientations the device may rotate to. A desktop window rotates by resizing, so this is
    // only kept for the app to read back.
    struct Orientations {
        bool portrait = true;
        bool portraitUpsideDown = true;
        bool landscapeLeft = true;
        bool landscapeRight = true;
    };
    void SetAllowedOrientations(Orientations allowed) { orientations_ = allowed; }
    Orientations allowedOrientations() const { return orientations_; }

    void SetTargetFrameRate(int framesPerSecond) { limiter_.SetTargetFrameRate(framesPerSecond); }
    int targetFrameRate() const { return limiter_.targetFrameRate(); }

    // One frame: window events and input, behaviours, removals, drawing, presenting; windowed
    // frames then wait for the frame limiter. False once the user closed the window.
    bool Step();
    // Frames until the window closes (or `frames` frames when positive).
    void Run(int frames = 0);
    bool quitRequested() const { return quit_; }
    // Ends the frame loop after the current frame.
    void RequestQuit() { quit_ = true; }
    // Asked when the user closes the window: true quits at once, false leaves it to the app
    // (which may ask first and then call RequestQuit). Without it a close quits.
    std::function<bool()> onCloseRequest;

    // Called at the start of each frame after input, before the behaviours.
    std::function<void()> onFrame;
    // Called when the window gains focus.
    std::function<void()> onFocus;

    // The window comes forward (restored when minimised) where the window manager allows it.
    void BringToFront();
    int frontRequests() const { return frontRequests_; }
    // F11: the window fills its display, or leaves full screen again.
    void ToggleFullScreen();

    // Moves the app to the background (minimises the window); headless only counts the calls.
    void MoveToBackground();
    int backgroundRequests() const { return backgroundRequests_; }

    bool SaveScreenshot(const std::string& path);
    // The screenshot key's picture: `name` in the screenshot folder (made when missing), its path
    // told on standard error.
    bool SaveKeyScreenshot(const std::string& name);
    // The window's size in drawable pixels and where it is; the normal (not maximised) frame is what
    // the next start restores.
    WindowPlacement windowPlacement() const;
    SDL_Window* window() const { return window_; }
    // Frames shown on the window (or surface); a frame that changed nothing shows nothing.
    std::uint64_t presentedFrames() const { return presented_; }
    const std::string& screenshotDirectory() const { return options_.screenshotDirectory; }

private:
    explicit Runtime(const RuntimeOptions& options);
    bool Open(std::string* error);
    bool CreateSurfaceRenderer(std::string* error);
    void PollEvents();
    // The first window's place and size, or those kept from the last run; true for a kept position.
    bool PlaceWindow(ScreenRect& frame, bool& maximised) const;
    void RememberNormalFrame();
    void SaveWindowPlacement() const;
    void ReadOutputSize();
    void SettlePlacement();
    // The window's close button and Ctrl+Q: the app may ask first.
    void CloseRequested();

    RuntimeOptions options_;
    Scene scene_;
    Clock clock_;
    Input input_;
    FrameLimiter limiter_;
    SDL_Window* window_ = nullptr;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
    int width_ = 0;
    int height_ = 0;
    bool quit_ = false;
    Orientations orientations_;
    int backgroundRequests_ = 0;
    int frontRequests_ = 0;
    bool sdlStarted_ = false;
    // The window was exposed, resized or restored: its frame is shown again even if unchanged.
    bool presentNeeded_ = true;
    // Set once the first frame is out.
    bool iconPending_ = false;
    std::uint64_t presented_ = 0;
    ScreenRect normalFrame_;
    std::optional<ScreenRect> pendingPosition_;
    bool pendingMaximise_ = false;
    std::uint32_t placementStart_ = 0;
    int placementTries_ = 0;
};

} // namespace wordvane::platform
