#pragma once
// Shared helpers for tests that run the headless app host.

#include "platform/headless_driver.h"
#include "platform/scene.h"

#include <functional>
#include <string>

namespace wordvane::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
};
// Each channel within `tolerance` of the other's.
bool Near(Rgba actual, Rgba expected, int tolerance = 8);
std::string Describe(Rgba colour);

// The pixel of the last drawn frame at a canvas point (origin at the screen centre, y up).
Rgba ReadCanvasPixel(platform::Runtime& runtime, platform::Vec2 canvasPoint);
// How many pixels of the canvas rectangle from (x0, y0) to (x1, y1), a pixel apart, match.
int CountCanvasPixels(
    platform::Runtime& runtime, const std::function<bool(Rgba)>& match, float x0, float y0, float x1, float y1);
// A pixel of a PNG file, in image coordinates (origin top left); alpha -1 when unreadable.
Rgba ReadPngPixel(const std::string& path, int x, int y);

// A root "Canvas" stretched over the screen.
platform::Object& AddCanvas(platform::Scene& scene);
// An object with a rectangle centred on its anchor at `position`.
platform::Object& AddBox(
    platform::Object& parent, const std::string& name, platform::Vec2 position, platform::Vec2 size);
// A box with an image and a button counting its clicks into `clicks`.
platform::Object& AddButton(platform::Object& parent, const std::string& name, platform::Vec2 position,
    platform::Vec2 size, int* clicks);

// Queues a left mouse button press (down) or release at window point (x, y), as a window would
// deliver it; false when SDL's queue refused it.
bool PushMouseButton(bool down, int x, int y);

} // namespace wordvane::test
