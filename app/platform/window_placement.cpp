/*
 * Computes where the desktop window goes and keeps that place in a small text file of "key value"
 * lines. The geometry functions are pure: they take rectangles in one shared desktop coordinate
 * system and touch no window. Reading is strict, so a file with an unknown key, a value out of
 * range or a missing value yields no placement at all rather than a partly filled one. Writing
 * clamps the size to the limits the reader checks and replaces the old file in one step.
 */
#include "platform/window_placement.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace wordvane::platform {

namespace {

// Room left for the title bar and borders a window manager adds around the drawn area: the
// window's position is its drawn area's, so the title bar lies above it.
constexpr int kFrameAllowanceX = 16;
constexpr int kFrameAllowanceY = 64;
constexpr int kBorderAllowance = kFrameAllowanceX / 2;
constexpr int kTitleAllowance = kFrameAllowanceY - kBorderAllowance;
// A window is reachable when this much of it (e.g. its title bar) is on a display.
constexpr int kVisibleWidth = 64;
constexpr int kVisibleHeight = 32;
// Far beyond any real desktop; larger values can only come from a damaged file.
constexpr int kMaxCoordinate = 65536;
constexpr int kMaxSide = 16384;

} // namespace

// Height leads and width follows from the proportion. With the default 540 x 960 on a usable area
// of 1366 x 768, roomH is 704, so h is 704 and w is 704 * 540 / 960 = 396, placed 485 from the
// left and 32 from the top. Both wide and high are divisors and must not be zero.
ScreenRect FirstWindowRect(const ScreenRect& usable, int wide, int high)
{
    int roomW = std::max(kMinWindowWidth, usable.w - kFrameAllowanceX);
    int roomH = std::max(kMinWindowHeight, usable.h - kFrameAllowanceY);
    int h = std::min(high, roomH);
    int w = h * wide / high;
    // Only an area narrow for its height gets here: at 400 x 1000 the height 936 asks for a width
    // of 526, but roomW is 384, so the height is worked out again as 682.
    if (w > roomW) {
        w = roomW;
        h = w * high / wide;
    }
    // The minimum wins over the proportion and over the area, so the centring offsets below can be
    // negative.
    w = std::max(w, kMinWindowWidth);
    h = std::max(h, kMinWindowHeight);
    return {usable.x + (usable.w - w) / 2, usable.y + (usable.h - h) / 2, w, h};
}

ScreenRect FitWindowRect(const ScreenRect& kept, const std::vector<ScreenRect>& usableAreas)
{
    if (usableAreas.empty()) {
        return kept;
    }
    // Both sides must be positive before multiplying: for an area apart from the window in both
    // directions, two negative sides would give a positive product.
    auto overlap = [&](const ScreenRect& area) {
        long w = std::min(kept.x + kept.w, area.x + area.w) - std::max(kept.x, area.x);
        long h = std::min(kept.y + kept.h, area.y + area.h) - std::max(kept.y, area.y);
        return w > 0 && h > 0 ? w * h : 0L;
    };
    const ScreenRect* area = &usableAreas.front();
    for (const ScreenRect& other : usableAreas) {
        // Strictly greater, so the earlier area wins a tie and the first one stays when the window
        // touches none.
        if (overlap(other) > overlap(*area)) {
            area = &other;
        }
    }
    ScreenRect fitted = kept;
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow.
    fitted.w = std::clamp(kept.w, kMinWindowWidth, std::max(kMinWindowWidth, area->w - kFrameAllowanceX));
    fitted.h = std::clamp(kept.h, kMinWindowHeight, std::max(kMinWindowHeight, area->h - kFrameAllowanceY));
    // On an area too small for even the minimum, the top left (with the title bar) stays on it.
    const int left = area->x + kBorderAllowance;
    const int top = area->y + kTitleAllowance;
    // The right and bottom limits apply first and the left and top ones last, so the latter win
    // when both cannot hold. A 540 x 960 window kept at 1800, 0 on a 1920 x 1080 area at the
    // origin moves to x = 1920 - 8 - 540 = 1372 and y = 56.
    fitted.x = std::max(left, std::min(kept.x, area->x + area->w - kBorderAllowance - fitted.w));
    fitted.y = std::max(top, std::min(kept.y, area->y + area->h - kBorderAllowance - fitted.h));
    return fitted;
}

bool OnSomeDisplay(const ScreenRect& window, const std::vector<ScreenRect>& displays)
{
    for (const ScreenRect& display : displays) {
        int left = std::max(window.x, display.x);
        int right = std::min(window.x + window.w, display.x + display.w);
        int top = std::max(window.y, display.y);
        int bottom = std::min(window.y + window.h, display.y + display.h);
        // The overlap is judged for one display at a time, not summed over several. A window
        // narrower or lower than the visible minimum has to lie fully on the display in that
        // direction.
        if (right - left >= std::min(kVisibleWidth, window.w) && bottom - top >= std::min(kVisibleHeight, window.h)) {
            return true;
        }
    }
    return false;
}

std::string WindowSettingsPath()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // The base directory rules ignore a relative XDG_CONFIG_HOME.
    if (config && config[0] == '/') {
        return std::string(config) + "/wordvane/window";
    }
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') {
        return std::string(home) + "/.config/wordvane/window";
    }
    return {};
}

// A file that cannot be opened returns none and leaves problem untouched, as on a first run;
// problem is filled only for a file that was opened and refused.
std::optional<WindowPlacement> ReadWindowPlacement(const std::string& path, std::string* problem)
{
    std::ifstream in(path);
    if (!in) {
        return std::nullopt;
    }
    WindowPlacement placement;
    bool seen[5] = {};
    std::string line;
    int lines = 0;
    auto damaged = [&](const std::string& why) -> std::optional<WindowPlacement> {
        if (problem) {
            *problem = path + ": " + why;
        }
        return std::nullopt;
    };
    while (std::getline(in, line)) {
        if (++lines > 16) {
            return damaged("too many lines");
        }
        if (line.empty()) {
            continue;
        }
        std::istringstream words(line);
        std::string key;
        long value = 0;
        std::string extra;
        // Exactly one word and one integer make a line; a third word refuses the whole file.
        if (!(words >> key >> value) || (words >> extra)) {
            return damaged("unreadable line \"" + line.substr(0, 40) + "\"");
        }
        static const char* const kKeys[] = {"x", "y", "width", "height", "maximised"};
        int index = -1;
        for (int i = 0; i < 5; ++i) {
            if (key == kKeys[i]) {
                index = i;
            }
        }
        // Checked while still a long, before the cast to int below. An unknown key has index -1
        // and falls through to false, so it is reported as a bad value; this also keeps
        // seen[index] within the array.
        bool inRange = index >= 0 && index < 2 ? value > -kMaxCoordinate && value < kMaxCoordinate
            : index == 2                        ? value >= kMinWindowWidth && value <= kMaxSide
            : index == 3                        ? value >= kMinWindowHeight && value <= kMaxSide
            : index == 4                        ? value == 0 || value == 1
                                                : false;
        if (!inRange) {
            return damaged("bad value of \"" + key.substr(0, 20) + "\"");
        }
        // A repeated key is accepted and its last value counts.
        seen[index] = true;
        int v = static_cast<int>(value);
        switch (index) {
        case 0:
            placement.frame.x = v;
            break;
        case 1:
            placement.frame.y = v;
            break;
        case 2:
            placement.frame.w = v;
            break;
        case 3:
            placement.frame.h = v;
            break;
        default:
            placement.maximised = v == 1;
            break;
        }
    }
    if (!std::all_of(std::begin(seen), std::end(seen), [](bool s) { return s; })) {
        return damaged("a value is missing");
    }
    return placement;
}

bool WriteWindowPlacement(const std::string& path, const WindowPlacement& placement)
{
    if (path.empty()) {
        return false;
    }
    std::filesystem::path target(path);
    std::error_code error;
    // A failure here is not looked at, because opening the temporary file then fails and returns
    // false.
    std::filesystem::create_directories(target.parent_path(), error);
    // Written beside and renamed over, so a crash never leaves half a file.
    std::string temporary = path + ".new";
    {
        std::ofstream out(temporary, std::ios::trunc);
        if (!out) {
            return false;
        }
        out << "x " << placement.frame.x << "\n"
            << "y " << placement.frame.y << "\n"
            << "width " << std::clamp(placement.frame.w, kMinWindowWidth, kMaxSide) << "\n"
            << "height " << std::clamp(placement.frame.h, kMinWindowHeight, kMaxSide) << "\n"
            << "maximised " << (placement.maximised ? 1 : 0) << "\n";
        // Flushed explicitly so that a full disk is noticed before the rename replaces the old
        // file; the enclosing block closes the stream before that too.
        if (!out.flush()) {
            return false;
        }
    }
    std::filesystem::rename(temporary, target, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

} // namespace wordvane::platform
