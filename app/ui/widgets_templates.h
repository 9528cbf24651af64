#pragma once
// The object templates the widget layer builds its buttons, texts, edit fields and selectors from.
//
// Children are found by name: a text button has "Text"; a picture button "Image"; an edit field
// "Text", "Placeholder" and the underline "Bottom"; a selector "Title" (a text button) between
// "Left" and "Right" (picture buttons). A widget's reference point is its lower-left corner and it
// hangs from the top-left corner of its parent, as menu rows expect.

#include "core/controller.h"

#include <string>

namespace wordvane {

inline constexpr const char* kUiButtonTemplate = "uiButtonPrefab";
inline constexpr const char* kUiButtonImageTemplate = "uiButtonImagePrefab";
inline constexpr const char* kUiTextTemplate = "uiTextPrefab";
inline constexpr const char* kUiEditTemplate = "uiEditPrefab";
inline constexpr const char* kItemSelectTemplate = "itemSelectPrefab";

// Registers the five templates with the scene. The selector arrows are read from
// "<resourcesRoot>/Pictures"; an empty root or a missing file leaves them plain squares.
void RegisterWidgetTemplates(platform::Scene& scene, const std::string& resourcesRoot);

// Points the controller's widget template fields at the scene's templates (registering them first
// when the scene has none yet). The scene keeps its templates in a growing list, so call this after
// the last template has been registered: a later registration may move them.
void AttachWidgetTemplates(main& controller, const std::string& resourcesRoot);

} // namespace wordvane
