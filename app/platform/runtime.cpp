#include "platform/runtime.h"

#include "platform/font_library.h"

#include <SDL2/SDL.h>
#include <algorithm>
#include <cstdio>

namespace wordvane::platform {

Vec2 WindowToCanvas(Vec2 windowPoint, Vec2 windowSize, Vec2 drawableSize)
{
    float sx = windowSize.x > 0 ? drawableSize.x / windowSize.x : 1;
    float sy = windowSize.y > 0 ? drawableSize.y / windowSize.y : 1;
    return {windowPoint.x * sx - drawableSize.x / 2, drawableSize.y / 2 - windowPoint.y * sy};
}

Runtime::Runtime(const RuntimeOptions& options)
    : options_(options)
    , clock_(options.headless ? Clock::Mode::Manual : Clock::Mode::Real, options.fixedStep)
{
    scene_.SetRuntime(this);
}

std::unique_ptr<Runtime> Runtime::Create(const RuntimeOptions& options, std::string* error)
{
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
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
        *error = std::string("SDL: ") + SDL_GetError();
        return false;
    }
    sdlStarted_ = true;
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
    window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width_,
        height_, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        *error = std::string("window: ") + SDL_GetError();
        return false;
    }
    sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (!sdlRenderer_) {
        sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!sdlRenderer_) {
        *error = std::string("renderer: ") + SDL_GetError();
        return false;
    }
    SDL_GetRendererOutputSize(sdlRenderer_, &width_, &height_);
    scene_.SetScreenSize({static_cast<float>(width_), static_cast<float>(height_)});
    renderer_ = std::make_unique<Renderer>(sdlRenderer_);
    SDL_StartTextInput();
    return true;
}

bool Runtime::CreateSurfaceRenderer(std::string* error)
{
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
        SDL_StopTextInput();
        SDL_DestroyWindow(window_);
    }
    if (sdlStarted_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER);
    }
}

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
    SDL_GetRendererOutputSize(sdlRenderer_, &width_, &height_);
    scene_.SetScreenSize({static_cast<float>(width_), static_cast<float>(height_)});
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
            quit_ = true;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && sdlRenderer_ && !options_.headless) {
                SDL_GetRendererOutputSize(sdlRenderer_, &width_, &height_);
                scene_.SetScreenSize({static_cast<float>(width_), static_cast<float>(height_)});
            } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED && onFocus) {
                onFocus();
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
    input_.ProcessFrame(scene_);
    if (onFrame) {
        onFrame();
    }
    scene_.Update();
    // A minimised or hidden window shows nothing, so its frames are not drawn; the app goes on.
    bool shown = !window_ || !(SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN));
    if (shown) {
        renderer_->Draw(scene_);
        renderer_->Present();
    }
    if (!options_.headless) {
        limiter_.Wait();
    }
    return !quit_;
}

void Runtime::Run(int frames)
{
    for (int frame = 0; frames <= 0 || frame < frames; ++frame) {
        if (!Step()) {
            break;
        }
    }
}

void Runtime::MoveToBackground()
{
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
    if (!options_.headless) {
        renderer_->Present();
    }
    return saved;
}

} // namespace wordvane::platform
