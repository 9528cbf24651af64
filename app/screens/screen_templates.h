#pragma once
// The object templates and pictures of the navigation screens: the part, level and mode rows, the
// extra rows at the end of the part list, the loading indicator and the list and intro icons.
//
// Children are found by name and hang from the top-left corner of their row (anchors (0, 1)); a
// row's own reference point is its lower-left corner. Texts' reference points are their lower-left
// corners, the progress ring's and the digits' their centres, a bar background's its right end and
// an icon at the right edge its lower-right corner.
//
//   partPrefab:       "Title", "Description", "State", "Progress" with "Total/Digits",
//                     "Total/Percent" and "Bar" ("Background", "SegmentVoice", "Segment",
//                     "Foreground", "Mask", drawn in that order)
//   levelPrefab:      "Title", "Progress/Bar", "Progress/Background", "ProgressVoice/Bar",
//                     "ProgressVoice/Background", "Total", "State"
//   modePrefab:       "Icon" with "Image", "Title", "Description"
//   listButtonPrefab: "Text" (its reference point is its upper-left corner)
//   loadPrefab:       a picture button whose "Image" spins; its reference point is its centre

#include "core/controller.h"

#include <string>

namespace wordvane {

inline constexpr const char* kPartTemplate = "partPrefab";
inline constexpr const char* kLevelTemplate = "levelPrefab";
inline constexpr const char* kModeTemplate = "modePrefab";
inline constexpr const char* kListButtonTemplate = "listButtonPrefab";
inline constexpr const char* kLoadTemplate = "loadPrefab";

// Registers the five templates with the scene. The ring and loading pictures are read from
// "<resourcesRoot>/Pictures"; an empty root or a missing file leaves plain squares.
void RegisterScreenTemplates(platform::Scene& scene, const std::string& resourcesRoot);

// Points the controller's row templates at the scene's (registering them first when the scene has
// none yet) and loads the icons the screens show that the controller does not hold yet.
void AttachScreenTemplates(main& controller, const std::string& resourcesRoot);

} // namespace wordvane
