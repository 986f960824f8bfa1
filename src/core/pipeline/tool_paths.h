#pragma once
// Where the download engine, its script runtime and their records live.

#include <string>

#include "core/pipeline/platform.h"
#include "host/host.h"

namespace sondrel::pipeline {

struct ToolPaths {
  std::string ytdlp;
  std::string record;
  // The QuickJS interpreter shipped beside the executables, when there is one.
  std::string qjs;
  // The one fetched into the tools folder otherwise, and the record of its tag.
  std::string fetchedQjs;
  std::string qjsRecord;
};

// Windows programs carry ".exe" in their names.
ToolPaths toolPathsFor(const Dirs& dirs, const Platform& platform);

}  // namespace sondrel::pipeline
