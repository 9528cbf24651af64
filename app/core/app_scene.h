#pragma once
// The app's fixed scene: the canvas with the screen roots, and the object "Main" that carries the
// controller.

#include "core/controller.h"

namespace wordvane {

// Builds "Canvas" with the background, the screen roots, the menu and message roots and the
// blocking layer, each stretched over the screen. Returns the canvas.
platform::Object& BuildCanvas(platform::Scene& scene);

// Creates the root object "Main" with the controller on it; the scene starts it on its first frame.
main& AddController(platform::Scene& scene, const Services& services);

} // namespace wordvane
