/*
 * Builds the full paths of the engine, the script runtime and their record files from the tools
 * and resources folders.
 */
#include "core/pipeline/tool_paths.h"

#include "core/runtime/path_text.h"

namespace sondrel::pipeline {

ToolPaths toolPathsFor(const Dirs& dirs, const Platform& platform) {
  std::string program = platform.system == "windows" ? ".exe" : "";
  // The values follow the order of the fields in ToolPaths. All are strings, so a swapped pair
  // would still compile.
  return ToolPaths{paths::join({dirs.tools, "yt-dlp" + program}),
                   paths::join({dirs.tools, "yt-dlp.json"}),
                   paths::join({dirs.resources, "qjs" + program}),
                   paths::join({dirs.tools, "qjs" + program}),
                   paths::join({dirs.tools, "qjs.json"})};
}

}  // namespace sondrel::pipeline
