#pragma once
// The page's typed commands, written as TypeScript from the page API's
// declarations: page/src/api/commands.ts holds exactly this text.

#include <string>

namespace sondrel::app {

std::string pageApiTypeScript();

// The path of that file inside the source tree.
inline constexpr const char* kPageApiFile = "page/src/api/commands.ts";

}  // namespace sondrel::app
