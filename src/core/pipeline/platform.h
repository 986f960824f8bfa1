#pragma once
// The system and processor a program is for: they pick the release assets
// of the engine and its script runtime, and the tools' file names.

#include <string>

namespace sondrel::pipeline {

struct Platform {
  std::string system;   // "linux", "windows", "darwin"
  std::string machine;  // "x86_64", "aarch64"
};

// The platform this program was built for.
Platform currentPlatform();

}  // namespace sondrel::pipeline
