#include "core/pipeline/tool_paths.h"

#include "core/bridge/path_text.h"

namespace sondrel::pipeline {

ToolPaths toolPathsFor(const Dirs& dirs) {
  return ToolPaths{bridge::join({dirs.tools, "yt-dlp"}), bridge::join({dirs.tools, "yt-dlp.json"}),
                   bridge::join({dirs.resources, "qjs"}), bridge::join({dirs.tools, "qjs"}),
                   bridge::join({dirs.tools, "qjs.json"})};
}

}  // namespace sondrel::pipeline
