#pragma once
// The window is the browser's process: when it ends, Sondrel ends; when
// Sondrel ends, it stops the browser.

#include <optional>
#include <string>

#include "host/host.h"

namespace sondrel::platform {

// Why Sondrel stops with an error once the browser's process has ended, or
// none when the user closed the window (status 0) or Sondrel itself stopped
// the browser (`stoppedByUs`).
std::optional<std::string> windowEndFailure(const RunResult& result, bool stoppedByUs);

}  // namespace sondrel::platform
