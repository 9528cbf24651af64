#pragma once
// The bytes of everything that decides what one frame shows, so that an unchanged frame need not be drawn.

#include "platform/scene.h"

#include <string>

namespace wordvane::platform {

// Appends, exactly (floats bit for bit), what decides how this active object and its place in the tree
// look, given the objects before it in draw order; `clip` is the clipping rectangle the draw order gives
// it. Returns whether the object has anything enabled to draw. A picture stands there by its address:
// whoever compares against a signature holds its pictures meanwhile.
bool AppendObjectSignature(std::string& out, Scene& scene, Object& object, const Rect* clip);

// Appends the frame's own settings: output and screen size, clear colour.
void AppendFrameSignature(std::string& out, const Scene& scene, int width, int height, Color clearColor);

} // namespace wordvane::platform
