#include "platform/runtime.h"

#include "platform/font_library.h"

#include <optional>
#include <vector>

#include <SDL2/SDL.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace wordvane::platform {

Vec2 WindowToCanvas(Vec2 windowPoint, Vec2 windowSize, Vec2 drawableSize)
{
    // With a 540x960 window on 1080x1920 pixels both scales are 2: the top left point (0, 0)
    // becomes (-540, 960) and the middle (270, 480) becomes (0, 0). A zero window size falls back
    // to scale 1 instead of dividing by zero.
    float sx = windowSize.x > 0 ? drawableSize.x / windowSize.x : 1;
    float sy = windowSize.y > 0 ? drawableSize.y / windowSize.y : 1;
    return {windowPoint.x * sx - drawableSize.x / 2, drawableSize.y / 2 - windowPoint.y * sy};
}

Runtime::Runtime(const RuntimeOptions& options)
    : options_(options)
    , clock_(options.headless || options.manualClock ? Clock::Mode::Manual : Clock::Mode::Real, options.fixedStep)
{
    scene_.SetRuntime(this);
}

std::unique_ptr<Runtime> Runtime::Create(const RuntimeOptions& options, std::string* error)
{
    // When Open fails, this pointer destroys the partly opened Runtime. That works at any stage
    // because the destructor tests each handle before releasing it.
    std::unique_ptr<Runtime> runtime(new Runtime(options));
    std::string reason;
    if (!runtime->Open(&reason)) {
        if (error) {
            *error = reason;
        }
        return nullptr;
    }
    return runtime;
}

bool Runtime::Open(std::string* error)
{
    width_ = std::max(1, options_.width);
    height_ = std::max(1, options_.height);
    if (options_.headless) {
        // No display is needed: the dummy driver gives events and timers, the surface takes the drawing.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        // A headless run has no window to close, so SDL must not turn SIGINT/SIGTERM into a quit
        // event nobody waits for: the signals end the process as usual.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    } else {
        // An earlier headless host of this process must not leave its driver choice behind.
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    }
    const char* forcedDriver = std::getenv("SDL_VIDEODRIVER");
    if (!options_.headless && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")
        && !(forcedDriver && *forcedDriver)) {
        *error = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set); --headless runs without one";
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
        *error = options_.headless ? std::string("SDL: ") + SDL_GetError()
                                   : std::string("no display could be opened (SDL: ") + SDL_GetError()
                + "); --headless runs without one";
        return false;
    }
    sdlStarted_ = true;
    if (!options_.headless) {
        // These drivers draw where nobody sees it: a window there would run invisibly.
        const char* driver = SDL_GetCurrentVideoDriver();
        if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
            *error = std::string("no display (SDL could only use its \"") + driver
                + "\" video driver); --headless runs without one";
            return false;
        }
    }
    if (!options_.fontDirectory.empty()) {
        scene_.SetFonts(std::make_shared<FontLibrary>(options_.fontDirectory));
    }
    if (!scene_.fonts().ok()) {
        *error = scene_.fonts().error();
        return false;
    }
    if (options_.headless) {
        return CreateSurfaceRenderer(error);
    }
    ScreenRect frame {static_cast<int>(SDL_WINDOWPOS_CENTERED), static_cast<int>(SDL_WINDOWPOS_CENTERED), width_,
        height_};
    bool maximised = false;
    bool keptPosition = false;
    if (options_.fitToDisplay) {
        keptPosition = PlaceWindow(frame, maximised);
    }
    // A kept position is set once the window is shown: see below.
    const int createX = keptPosition ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : frame.x;
    const int createY = keptPosition ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : frame.y;
    window_ = SDL_CreateWindow(options_.title.c_str(), createX, createY, frame.w, frame.h,
        SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
    if (!window_) {
        *error = std::string("window: ") + SDL_GetError();
        return false;
    }
    SDL_SetWindowMinimumSize(window_, kMinWindowWidth, kMinWindowHeight);
    RememberNormalFrame();
    // The icon is set once the first frame is out: its picture would be the first decoded, and
    // loading the picture library for it would hold that frame back.
    iconPending_ = !options_.iconPath.empty();
    SDL_ShowWindow(window_);
    if (keptPosition) {
        normalFrame_ = frame;
        // A window manager frames a new window in its own time, and a position set before that lands
        // shifted by the frame: the frame loop sets it (and then maximises) once the window settled.
        pendingPosition_ = frame;
        pendingMaximise_ = maximised;
        placementStart_ = SDL_GetTicks();
    } else if (maximised) {
        SDL_MaximizeWindow(window_);
    }
    sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (!sdlRenderer_) {
        sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!sdlRenderer_) {
        *error = std::string("renderer: ") + SDL_GetError();
        return false;
    }
    // An accelerated renderer may create the X window anew, without the minimum the window manager
    // was told: it is told again on the window that stays (through another value first, as SDL
    // passes on no value equal to the one it holds).
    SDL_SetWindowMinimumSize(window_, kMinWindowWidth - 1, kMinWindowHeight - 1);
    SDL_SetWindowMinimumSize(window_, kMinWindowWidth, kMinWindowHeight);
    renderer_ = std::make_unique<Renderer>(sdlRenderer_);
    ReadOutputSize();
    SDL_StartTextInput();
    return true;
}

void Runtime::ReadOutputSize()
{
    // The window's own size: the renderer's output size would be its frame texture's (the old size)
    // while that texture is the render target.
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(window_, &w, &h);
    Vec2 laidOut = scene_.screenSize();
    // The scene's own size is compared as well: a window that opens at exactly the requested
    // 540x960 matches width_ and height_ already, yet the scene must still be told. A zero size is
    // ignored, which keeps the last good one.
    if (w > 0 && h > 0 && (w != width_ || h != height_ || laidOut.x != w || laidOut.y != h)) {
        width_ = w;
        height_ = h;
        scene_.SetScreenSize({static_cast<float>(width_), static_cast<float>(height_)});
        presentNeeded_ = true;
    }
}

bool Runtime::PlaceWindow(ScreenRect& frame, bool& maximised) const
{
    SDL_Rect usable {0, 0, frame.w, frame.h};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
        SDL_GetDisplayBounds(0, &usable);
    }
    frame = FirstWindowRect({usable.x, usable.y, usable.w, usable.h});
    if (options_.windowSettingsPath.empty()) {
        return false;
    }
    std::string problem;
    std::optional<WindowPlacement> kept = ReadWindowPlacement(options_.windowSettingsPath, &problem);
    if (!kept) {
        if (!problem.empty()) {
            std::fprintf(stderr, "wordvane: window settings ignored: %s\n", problem.c_str());
        }
        return false;
    }
    std::vector<ScreenRect> displays;
    std::vector<ScreenRect> usableAreas;
    for (int i = 0, count = SDL_GetNumVideoDisplays(); i < count; ++i) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(i, &bounds) == 0) {
            displays.push_back({bounds.x, bounds.y, bounds.w, bounds.h});
            SDL_Rect room = bounds;
            SDL_GetDisplayUsableBounds(i, &room);
            usableAreas.push_back({room.x, room.y, room.w, room.h});
        }
    }
    maximised = kept->maximised;
    if (OnSomeDisplay(kept->frame, displays)) {
        // A size or place kept from a larger or other screen is brought onto this one.
        frame = FitWindowRect(kept->frame, usableAreas);
        return true;
    }
    ScreenRect sized = FitWindowRect({usable.x, usable.y, kept->frame.w, kept->frame.h}, {{usable.x, usable.y, usable.w, usable.h}});
    frame = {usable.x + (usable.w - sized.w) / 2, usable.y + (usable.h - sized.h) / 2, sized.w, sized.h};
    return false;
}

void Runtime::RememberNormalFrame()
{
    // Until the kept position is reached, the window's place is the window manager's first guess.
    if (pendingPosition_) {
        return;
    }
    Uint32 flags = SDL_GetWindowFlags(window_);
    if (flags & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED | SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) {
        return;
    }
    SDL_GetWindowPosition(window_, &normalFrame_.x, &normalFrame_.y);
    SDL_GetWindowSize(window_, &normalFrame_.w, &normalFrame_.h);
}

void Runtime::SettlePlacement()
{
    constexpr Uint32 kSettle = 100; // milliseconds between tries
    constexpr int kTries = 5;
    if (!pendingPosition_ || SDL_GetTicks() - placementStart_ < kSettle * static_cast<Uint32>(placementTries_ + 1)) {
        return;
    }
    int x = 0, y = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    if ((x == pendingPosition_->x && y == pendingPosition_->y) || placementTries_ >= kTries) {
        pendingPosition_.reset();
        // SDL reports no move to where it was asked to go, so the frame is read here: without it
        // a window left unmoved would be kept where it was created.
        RememberNormalFrame();
        if (pendingMaximise_) {
            SDL_MaximizeWindow(window_);
        }
        return;
    }
    ++placementTries_;
    SDL_SetWindowPosition(window_, pendingPosition_->x, pendingPosition_->y);
}

WindowPlacement Runtime::windowPlacement() const
{
    WindowPlacement placement;
    // The frame is the normal one even while maximised; the separate flag lets the next start
    // restore both.
    placement.frame = normalFrame_;
    placement.maximised = window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0;
    return placement;
}

void Runtime::SaveWindowPlacement() const
{
    // A headless run has no window and so writes nothing, and a frame that was never filled in is
    // not saved over a good one.
    if (!window_ || options_.windowSettingsPath.empty() || normalFrame_.w <= 0 || normalFrame_.h <= 0) {
        return;
    }
    if (!WriteWindowPlacement(options_.windowSettingsPath, windowPlacement())) {
        std::fprintf(stderr, "wordvane: could not keep the window settings in %s\n",
            options_.windowSettingsPath.c_str());
    }
}

// Serves both Open and a headless Resize, so it first releases what an earlier call made. It
// accepts a null error.
bool Runtime::CreateSurfaceRenderer(std::string* error)
{
    // Released from the user down to the used: the Renderer draws through sdlRenderer_, which
    // draws into surface_.
    renderer_.reset();
    if (sdlRenderer_) {
        SDL_DestroyRenderer(sdlRenderer_);
        sdlRenderer_ = nullptr;
    }
    if (surface_) {
        SDL_FreeSurface(surface_);
        surface_ = nullptr;
    }
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface_) {
        if (error) {
            *error = std::string("surface: ") + SDL_GetError();
        }
        return false;
    }
    // The software renderer draws straight into surface_, so the surface must outlive it.
    sdlRenderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (!sdlRenderer_) {
        if (error) {
            *error = std::string("software renderer: ") + SDL_GetError();
        }
        return false;
    }
    scene_.SetScreenSize({static_cast<float>(width_), static_cast<float>(height_)});
    renderer_ = std::make_unique<Renderer>(sdlRenderer_);
    return true;
}

Runtime::~Runtime()
{
    // Objects may hold textures' owners; the scene goes first, then the drawing, then SDL.
    while (!scene_.roots().empty()) {
        scene_.roots().front()->Destroy();
        scene_.ApplyDestroyQueue();
    }
    renderer_.reset();
    if (sdlRenderer_) {
        SDL_DestroyRenderer(sdlRenderer_);
    }
    if (surface_) {
        SDL_FreeSurface(surface_);
    }
    if (window_) {
        RememberNormalFrame();
        SaveWindowPlacement();
        SDL_StopTextInput();
        SDL_DestroyWindow(window_);
    }
    if (sdlStarted_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER);
    }
}

// A headless resize builds a new Renderer, so a reference taken earlier from renderer() must not
// be used afterwards.
void Runtime::Resize(int width, int height)
{
    width = std::max(1, width);
    height = std::max(1, height);
    if (options_.headless) {
        width_ = width;
        height_ = height;
        CreateSurfaceRenderer(nullptr);
        return;
    }
    SDL_SetWindowSize(window_, width, height);
    // The window manager may apply the size later; Step reads it again in each frame.
    ReadOutputSize();
}

void Runtime::PollEvents()
{
    SDL_Event event;
    // Pointer events come in window points; the screen is measured in drawable pixels.
    Vec2 drawable {static_cast<float>(width_), static_cast<float>(height_)};
    Vec2 windowSize = drawable;
    if (window_) {
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        windowSize = {static_cast<float>(w), static_cast<float>(h)};
    }
    auto canvas = [&](int x, int y) {
        return WindowToCanvas({static_cast<float>(x), static_cast<float>(y)}, windowSize, drawable);
    };
    while (SDL_PollEvent(&event)) {
        InputEvent input(InputEvent::Kind::PointerMove);
        switch (event.type) {
        case SDL_QUIT:
            CloseRequested();
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_MOVED:
                if (window_) {
                    ReadOutputSize();
                    RememberNormalFrame();
                }
                presentNeeded_ = true;
                break;
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_MAXIMIZED:
                presentNeeded_ = true;
                break;
            case SDL_WINDOWEVENT_LEAVE:
                // The mouse left the window: nothing is under it any more.
                scene_.SetHovered(nullptr);
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                if (onFocus) {
                    onFocus();
                }
                break;
            default:
                break;
            }
            break;
        // Touches arrive as synthesized mouse events too, so the mouse events cover both.
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT) {
                input.kind = event.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Kind::PointerDown
                                                               : InputEvent::Kind::PointerUp;
                input.position = canvas(event.button.x, event.button.y);
                input_.Queue(input);
            }
            break;
        case SDL_MOUSEMOTION:
            input.position = canvas(event.motion.x, event.motion.y);
            input_.Queue(input);
            break;
        case SDL_MOUSEWHEEL:
            // The pointer where the wheel turned, not where it is once the queue is read.
            input.kind = InputEvent::Kind::Wheel;
            input.position = canvas(event.wheel.mouseX, event.wheel.mouseY);
            input.wheel = event.wheel.preciseY;
            input_.Queue(input);
            break;
        case SDL_TEXTINPUT:
            input.kind = InputEvent::Kind::Text;
            input.text = event.text.text;
            input_.Queue(input);
            break;
        case SDL_KEYDOWN: {
            input.kind = InputEvent::Kind::KeyDown;
            input.shift = (event.key.keysym.mod & KMOD_SHIFT) != 0;
            bool control = (event.key.keysym.mod & KMOD_CTRL) != 0;
            switch (event.key.keysym.sym) {
            // A held key repeats; back and screenshot act once per press, editing keys repeat.
            case SDLK_ESCAPE:
            case SDLK_AC_BACK:
                if (event.key.repeat) {
                    continue;
                }
                input.key = event.key.keysym.sym == SDLK_ESCAPE ? Key::Escape : Key::Back;
                break;
            case SDLK_F9:
                if (event.key.repeat) {
                    continue;
                }
                input.key = Key::Screenshot;
                break;
            case SDLK_F11:
                if (!event.key.repeat) {
                    ToggleFullScreen();
                }
                continue;
            case SDLK_q:
                if (control && !event.key.repeat) {
                    CloseRequested();
                }
                continue;
            case SDLK_BACKSPACE:
                input.key = Key::Backspace;
                break;
            case SDLK_DELETE:
                input.key = Key::Delete;
                break;
            case SDLK_LEFT:
                input.key = Key::Left;
                break;
            case SDLK_RIGHT:
                input.key = Key::Right;
                break;
            case SDLK_HOME:
                input.key = Key::Home;
                break;
            case SDLK_END:
                input.key = Key::End;
                break;
            case SDLK_RETURN:
            case SDLK_KP_ENTER:
                input.key = Key::Enter;
                break;
            case SDLK_TAB:
                input.key = Key::Tab;
                break;
            case SDLK_UP:
                input.key = Key::Up;
                break;
            case SDLK_DOWN:
                input.key = Key::Down;
                break;
            case SDLK_PAGEUP:
                input.key = Key::PageUp;
                break;
            case SDLK_PAGEDOWN:
                input.key = Key::PageDown;
                break;
            case SDLK_SPACE:
                input.key = Key::Space;
                break;
            case SDLK_v:
                if (!control) {
                    continue;
                }
                input.key = Key::Paste;
                break;
            case SDLK_a:
                if (!control) {
                    continue;
                }
                input.key = Key::SelectAll;
                break;
            case SDLK_r:
            case SDLK_f:
                if (!control || event.key.repeat) {
                    continue;
                }
                input.key = event.key.keysym.sym == SDLK_r ? Key::Replay : Key::QuestionMenu;
                break;
            default:
                continue;
            }
            input_.Queue(input);
            break;
        }
        default:
            break;
        }
    }
}

bool Runtime::Step()
{
    clock_.Tick();
    PollEvents();
    if (window_) {
        SettlePlacement();
        // A size change whose event has not arrived yet is still laid out in this frame.
        ReadOutputSize();
    }
    input_.ProcessFrame(scene_);
    if (onFrame) {
        onFrame();
    }
    scene_.Update();
    // A minimised or hidden window shows nothing, so its frames are not drawn; the app goes on.
    bool shown = !window_ || !(SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN));
    if (shown) {
        // An unchanged frame is already on the window unless the window lost it (exposed, resized).
        bool drew = renderer_->Draw(scene_);
        if (drew || presentNeeded_) {
            renderer_->Present();
            ++presented_;
            presentNeeded_ = false;
        }
    }
    if (iconPending_) {
        iconPending_ = false;
        // The picture is vector: drawn at an icon's size rather than scaled from its own.
        if (std::shared_ptr<Picture> icon = Picture::Load(options_.iconPath)) {
            SDL_Surface* drawn = icon->Rasterise(128, 128);
            SDL_SetWindowIcon(window_, drawn ? drawn : icon->surface());
            SDL_FreeSurface(drawn);
        }
    }
    if (!options_.headless && !options_.manualClock) {
        limiter_.Wait();
    }
    return !quit_;
}

void Runtime::Run(int frames)
{
    // Zero or a negative count runs until Step returns false; 3 runs at most three frames and
    // stops sooner on a quit.
    for (int frame = 0; frames <= 0 || frame < frames; ++frame) {
        if (!Step()) {
            break;
        }
    }
}

bool Runtime::SaveKeyScreenshot(const std::string& name)
{
    std::string path = name;
    if (!options_.screenshotDirectory.empty()) {
        std::error_code ignored;
        // The error is dropped because a folder that couldn't be made shows up as a failed save,
        // which is reported below.
        std::filesystem::create_directories(options_.screenshotDirectory, ignored);
        path = options_.screenshotDirectory + "/" + name;
    }
    bool saved = SaveScreenshot(path);
    if (saved) {
        std::fprintf(stderr, "wordvane: screenshot saved to %s\n", path.c_str());
    } else {
        std::fprintf(stderr, "wordvane: could not save a screenshot to %s\n", path.c_str());
    }
    return saved;
}

void Runtime::CloseRequested()
{
    if (!onCloseRequest || onCloseRequest()) {
        quit_ = true;
    }
}

void Runtime::BringToFront()
{
    ++frontRequests_;
    if (!window_) {
        return;
    }
    if (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) {
        SDL_RestoreWindow(window_);
    }
    SDL_RaiseWindow(window_);
}

void Runtime::ToggleFullScreen()
{
    if (!window_) {
        return;
    }
    const bool full = (SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    presentNeeded_ = true;
}

void Runtime::MoveToBackground()
{
    // Counted with a window too, not only in headless runs.
    ++backgroundRequests_;
    if (window_) {
        SDL_MinimizeWindow(window_);
    }
}

bool Runtime::SaveScreenshot(const std::string& path)
{
    // A window's back buffer is undefined after presenting, so the frame is drawn again to be read.
    renderer_->Draw(scene_);
    bool saved = renderer_->SaveScreenshot(path);
    // Drawing again has replaced the back buffer, so a window is given the frame once more. This
    // isn't counted in presented_, which covers only what Step shows.
    if (!options_.headless) {
        renderer_->Present();
    }
    return saved;
}

} // namespace wordvane::platform
