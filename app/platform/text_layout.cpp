/*
 * Measures a text through the font library's line wrapping: Lines breaks it at the rectangle's
 * width, or passes width 0 when wrapping is off, and the preferred sizes are taken from the
 * resulting lines.
 */
#include "platform/font_library.h"
#include "platform/scene.h"

#include <algorithm>

namespace wordvane::platform {

std::vector<std::string> Text::Lines() const
{
    if (text.empty()) {
        return {};
    }
    float width = wrap ? rectTransform().rect().width : 0;
    // A zero-width rectangle still shows its text, one character per line at worst.
    if (wrap && width <= 0) {
        width = 1;
    }
    return object().scene().fonts().Wrap(text, fontStyle, fontSize, width);
}

float Text::preferredWidth() const
{
    if (text.empty()) {
        return 0;
    }
    FontLibrary& fonts = object().scene().fonts();
    float widest = 0;
    for (const std::string& line : fonts.Wrap(text, fontStyle, fontSize, 0)) {
        widest = std::max(widest, fonts.Width(line, fontStyle, fontSize));
    }
    return widest;
}

float Text::preferredHeight() const
{
    // With wrapping on, the height depends on the rectangle's current width, so set that first.
    size_t count = Lines().size();
    if (count == 0) {
        return 0;
    }
    float lineHeight = object().scene().fonts().LineHeight(fontStyle, fontSize);
    // Spacing counts only between lines: height 20, spacing 1.5 and three lines give 20 + 20 × 1.5
    // × 2 = 80.
    return lineHeight + lineHeight * lineSpacing * static_cast<float>(count - 1);
}

} // namespace wordvane::platform
