#include "support/headless_app.h"

#include "platform/render.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace wordvane::test {

using namespace platform;

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "wordvane-test-XXXXXX").string();
    // The trailing X characters are replaced in place, so the string then holds the real folder
    // name.
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

TempDir::~TempDir()
{
    // The overload with an error code reports failure without throwing, which a destructor must
    // not do.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

bool Near(Rgba actual, Rgba expected, int tolerance)
{
    return std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance
        && std::abs(actual.b - expected.b) <= tolerance && std::abs(actual.a - expected.a) <= tolerance;
}

std::string Describe(Rgba colour)
{
    std::ostringstream out;
    out << "rgba(" << colour.r << ", " << colour.g << ", " << colour.b << ", " << colour.a << ")";
    return out.str();
}

Rgba ReadCanvasPixel(Runtime& runtime, Vec2 canvasPoint)
{
    SDL_Renderer* renderer = runtime.renderer().sdl();
    // Moves the origin from the centre to the top left and turns y downwards: on a 120 by 200
    // screen, canvas point (0, 0) becomes pixel (60, 100).
    int x = static_cast<int>(canvasPoint.x + runtime.screenWidth() / 2.0f);
    int y = static_cast<int>(runtime.screenHeight() / 2.0f - canvasPoint.y);
    SDL_Rect pixel {x, y, 1, 1};
    Uint32 value = 0;
    if (SDL_RenderReadPixels(renderer, &pixel, SDL_PIXELFORMAT_ARGB8888, &value, 4) != 0) {
        return {0, 0, 0, -1};
    }
    // In this format alpha is the top byte, followed by red, green and blue.
    return {static_cast<int>((value >> 16) & 0xFF), static_cast<int>((value >> 8) & 0xFF),
        static_cast<int>(value & 0xFF), static_cast<int>(value >> 24)};
}

int CountCanvasPixels(
    Runtime& runtime, const std::function<bool(Rgba)>& match, float x0, float y0, float x1, float y1)
{
    int found = 0;
    // Both ends are included, so 0 to 10 covers 11 columns. Each step is a separate read from the
    // renderer, which makes large areas slow.
    for (float x = x0; x <= x1; x += 1) {
        for (float y = y0; y <= y1; y += 1) {
            found += match(ReadCanvasPixel(runtime, {x, y})) ? 1 : 0;
        }
    }
    return found;
}

Rgba ReadPngPixel(const std::string& path, int x, int y)
{
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> loaded(IMG_Load(path.c_str()), &SDL_FreeSurface);
    if (!loaded) {
        return {0, 0, 0, -1};
    }
    // The conversion guarantees four bytes per pixel, so the row can be indexed by x whatever
    // format the file had.
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface(
        SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_ARGB8888, 0), &SDL_FreeSurface);
    if (!surface || x < 0 || y < 0 || x >= surface->w || y >= surface->h) {
        return {0, 0, 0, -1};
    }
    // Rows are stepped by pitch, in bytes, because a row may be padded beyond its pixels.
    const auto* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
    Uint32 value = reinterpret_cast<const Uint32*>(row)[x];
    return {static_cast<int>((value >> 16) & 0xFF), static_cast<int>((value >> 8) & 0xFF),
        static_cast<int>(value & 0xFF), static_cast<int>(value >> 24)};
}

Object& AddCanvas(Scene& scene)
{
    Object& canvas = scene.CreateRoot("Canvas");
    canvas.rectTransform().StretchToParent();
    return canvas;
}

Object& AddBox(Object& parent, const std::string& name, Vec2 position, Vec2 size)
{
    Object& box = parent.CreateChild(name);
    box.rectTransform().SetAnchoredPosition(position);
    box.rectTransform().SetSizeDelta(size);
    return box;
}

Object& AddButton(Object& parent, const std::string& name, Vec2 position, Vec2 size, int* clicks)
{
    Object& box = AddBox(parent, name, position, size);
    box.AddComponent<Image>();
    // The listener keeps the pointer, so the counter must outlive the button.
    box.AddComponent<Button>().AddListener([clicks] { ++*clicks; });
    return box;
}

bool PushMouseButton(bool down, int x, int y)
{
    SDL_Event event {};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = x;
    event.button.y = y;
    // SDL returns 1 when the event was queued, 0 when a filter dropped it and a negative value on
    // error.
    return SDL_PushEvent(&event) == 1;
}

} // namespace wordvane::test
