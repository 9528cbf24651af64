/*
 * Measures a text component through the scene's font library. Lines breaks the text at the
 * rectangle's width, preferredWidth ignores that width, and preferredHeight follows from the
 * number of lines.
 */
#include "platform/font_library.h"
#include "platform/scene.h"

#include <algorithm>

namespace wordvane::platform {

std::vector<std::string> Text::Lines() const
{
    if (text_.empty()) {
        return {};
    }
    float width = wrap_ ? rectTransform().rect().width : 0;
    // A zero-width rectangle still shows its text, one character per line at worst.
    if (wrap_ && width <= 0) {
        width = 1;
    }
    return object().scene().fonts().Wrap(text_, fontStyle_, fontSize_, width);
}

float Text::preferredWidth() const
{
    if (text_.empty()) {
        return 0;
    }
    FontLibrary& fonts = object().scene().fonts();
    float widest = 0;
    for (const std::string& line : fonts.Wrap(text_, fontStyle_, fontSize_, 0)) {
        widest = std::max(widest, fonts.Width(line, fontStyle_, fontSize_));
    }
    return widest;
}

// Line spacing scales only the steps between lines: three lines of height 20 at spacing 1.5 need
// 20 + 20 × 1.5 × 2 = 80.
float Text::preferredHeight() const
{
    size_t count = Lines().size();
    if (count == 0) {
        return 0;
    }
    float lineHeight = object().scene().fonts().LineHeight(fontStyle_, fontSize_);
    return lineHeight + lineHeight * lineSpacing_ * static_cast<float>(count - 1);
}

} // namespace wordvane::platform
