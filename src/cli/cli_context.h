#pragma once
// What every CLI command starts from: the app loop, the host and the app's
// core over the same data folder, settings and endpoint overrides as the app.

#include <iostream>
#include <string>

#include "core/app/core.h"
#include "core/runtime/app_loop.h"
#include "core/runtime/json.h"
#include "host/system_host.h"

namespace sondrel::cli {

class CliContext {
 public:
  // Opens the core; the queue stays unread until a command starts it.
  CliContext();
  AppLoop& loop() { return loop_; }
  SystemHost& host() { return host_; }
  app::Core& core() { return core_; }
  const Dirs& dirs() const { return dirs_; }

 private:
  AppLoop loop_;
  SystemHost host_;
  app::Core core_{host_};
  Dirs dirs_;
};

// JSON on standard output with two-space indentation.
void printJson(const Json& value);
// Runs a command body; a thrown error prints its message on stderr and
// answers exit status 1.
int guarded(const std::function<int()>& body);

}  // namespace sondrel::cli
