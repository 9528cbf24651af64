#pragma once
// The courses the app is built for. The app's language table, the service and the course builder
// take these from one place, so a level count can never differ between the packs that were built
// and the levels the app offers.

namespace wordvane::platform {

// Learned-language indices, as in the language table and every pack id.
inline constexpr int kEnglishLanguage = 0;
inline constexpr int kSpanishLanguage = 2;

inline constexpr int kEnglishCourseLevels = 186;
inline constexpr int kSpanishCourseLevels = 120;

} // namespace wordvane::platform
