#pragma once
// The application's name, identifier and version, kept in one place.

namespace sondrel {

inline constexpr const char* kAppName = "Sondrel";
// Names the application's data folders.
inline constexpr const char* kAppId = "app.sondrel.Sondrel";
inline constexpr const char* kAppVersion = "0.2.1";
// The desktop window's bridge port when free: the same origin on every start
// keeps the page's stored theme.
inline constexpr int kDesktopPort = 47815;

}  // namespace sondrel
