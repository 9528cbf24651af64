#pragma once
// Where the desktop window opens: a first window that fits the screen, and the size, position and
// maximised state of the last run, kept in a small file of the desktop layer (not the settings store).

#include <optional>
#include <string>
#include <vector>

namespace wordvane::platform {

struct ScreenRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

struct WindowPlacement {
    ScreenRect frame; // the window's size and position when not maximised
    bool maximised = false;
};

// Below this a phone layout's texts become unreadable.
inline constexpr int kMinWindowWidth = 320;
inline constexpr int kMinWindowHeight = 480;

// The first window: the phone layout's portrait proportion (width:height = wide:high), as large as
// fits the usable area with room for the window's frame but no larger than wide x high, centred.
ScreenRect FirstWindowRect(const ScreenRect& usable, int wide = 540, int high = 960);

// Whether enough of the window lies on one of the displays to be seen and grabbed.
bool OnSomeDisplay(const ScreenRect& window, const std::vector<ScreenRect>& displays);

// A kept window brought into the usable area it is mostly on (the first when it is on none): no
// larger than that area with room for the window's frame, and moved so that its frame, title bar
// included, lies inside it.
ScreenRect FitWindowRect(const ScreenRect& kept, const std::vector<ScreenRect>& usableAreas);

// $XDG_CONFIG_HOME/wordvane/window, or ~/.config/wordvane/window; empty without either folder.
std::string WindowSettingsPath();

// None when the file is missing or damaged (values outside what the app writes).
std::optional<WindowPlacement> ReadWindowPlacement(const std::string& path, std::string* problem = nullptr);
bool WriteWindowPlacement(const std::string& path, const WindowPlacement& placement);

} // namespace wordvane::platform
