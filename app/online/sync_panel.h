#pragma once
// The template the sync panel is built from: "Title" above "Progress" with its "Bar" and the
// "Background" that covers the part still to come.

#include "platform/scene.h"

namespace wordvane {

inline constexpr const char* kDownloadTemplate = "downloadPrefab";

// Registers the template with the scene unless it already has one of that name.
void RegisterDownloadTemplate(platform::Scene& scene);

} // namespace wordvane
