#pragma once
// The objects of the lesson and results screens: the button template and the fixed children of the
// two screen roots. They are built in code the first time a screen needs them.

#include "core/controller.h"

namespace wordvane {

inline constexpr const char* kPlayButtonTemplate = "buttonPrefab";

// Registers the button template with the scene unless it is there, and points buttonPrefab at it.
void AttachPlayTemplates(main& controller);

// "Head" with "ButtonTitleIcon" and "Progress/Bar", "Progress/Background" (with its progress
// behaviour) under the lesson root; nothing when they exist.
void EnsurePlayHead(main& controller);

// "Head/Title", "Continue", "Total/Digits", "Total/Percent", "Details/Area", "Details/AreaVoice"
// and "State/Description" under the results root; nothing when they exist.
void EnsureResultObjects(main& controller);

} // namespace wordvane
