#pragma once
// The page's record types, written as TypeScript from the record
// declarations: page/src/api/records.ts holds exactly this text.

#include <string>

namespace sondrel::app {

std::string pageRecordsTypeScript();

// The path of that file inside the source tree.
inline constexpr const char* kPageRecordsFile = "page/src/api/records.ts";

}  // namespace sondrel::app
