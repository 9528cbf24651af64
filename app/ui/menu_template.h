#pragma once
// The menu layer template and the message root's children.
//
// A menu layer ("menuPrefab") has the dimmer "Bg" (click event, colour fade), the sliding panel
// "Area" (move animation) with its background "Area/Bg", the head "Area/Head" with the picture
// button "ButtonTitleIcon" and the text "Title", and the scroll view "Area/ItemsArea" whose rows go
// into "Area/ItemsArea/Viewport/Content". The message root gets "Bg" and the box "Area/Items".

#include "core/controller.h"

#include <string>

namespace wordvane {

inline constexpr const char* kMenuTemplate = "menuPrefab";

// Registers the menu layer template; the head icon is read from "<resourcesRoot>/Pictures" (an empty
// root or a missing file leaves a plain square).
void RegisterMenuTemplate(platform::Scene& scene, const std::string& resourcesRoot);

// Gives the message root "Bg" and "Area/Items" unless it has them already.
void BuildMessageRoot(platform::Object& messageRoot);

// Points the controller's menu template at the scene's (registering it when missing), builds the
// message root's children and, when the scene gave none, loads the menu's down-arrow picture.
void AttachMenuTemplates(main& controller, const std::string& resourcesRoot);

} // namespace wordvane
