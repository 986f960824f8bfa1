#pragma once
// What every CLI command starts from: the app loop, the host, the folders
// and the endpoint overrides of the data folder, as the app has them.

#include <iostream>
#include <string>

#include "core/runtime/app_loop.h"
#include "core/runtime/json.h"
#include "host/system_host.h"

namespace sondrel::cli {

class CliContext {
 public:
  CliContext();
  AppLoop& loop() { return loop_; }
  SystemHost& host() { return host_; }
  const Dirs& dirs() const { return dirs_; }

 private:
  AppLoop loop_;
  SystemHost host_;
  Dirs dirs_;
};

// JSON on standard output with two-space indentation.
void printJson(const Json& value);
// Runs a command body; a thrown error prints its message on stderr and
// answers exit status 1.
int guarded(const std::function<int()>& body);

}  // namespace sondrel::cli
