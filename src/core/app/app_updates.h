#pragma once
// The application's own updates, for the page's update commands. The program
// that runs the core offers them (its updater) or none: the core never
// knows how a version is found, checked or installed.

#include <cstdint>
#include <optional>
#include <string>

#include "core/runtime/task.h"

namespace sondrel::app {

struct FoundUpdate {
  std::string version;
  std::string current;
  std::string notes;
};

class AppUpdates {
 public:
  virtual ~AppUpdates() = default;

  // A newer version than the running one, or none.
  virtual Task<std::optional<FoundUpdate>> check() = 0;
  // Fetches and verifies the update the last check found; answers its size.
  virtual Task<std::int64_t> download() = 0;
  // Installs the fetched update; the running program goes on until restart().
  virtual Task<void> install() = 0;
  // An update has been installed and waits for restart().
  virtual bool installed() const = 0;
  // Replaces the process with the installed program.
  [[noreturn]] virtual void restart() = 0;
};

}  // namespace sondrel::app
