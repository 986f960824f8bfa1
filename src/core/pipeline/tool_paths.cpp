#include "core/pipeline/tool_paths.h"

#include "core/bridge/path_text.h"

namespace sondrel::pipeline {

ToolPaths toolPathsFor(const Dirs& dirs, const Platform& platform) {
  std::string program = platform.system == "windows" ? ".exe" : "";
  return ToolPaths{bridge::join({dirs.tools, "yt-dlp" + program}),
                   bridge::join({dirs.tools, "yt-dlp.json"}),
                   bridge::join({dirs.resources, "qjs" + program}),
                   bridge::join({dirs.tools, "qjs" + program}),
                   bridge::join({dirs.tools, "qjs.json"})};
}

}  // namespace sondrel::pipeline
