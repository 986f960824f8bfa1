/*
 * Names the system and processor through preprocessor checks, so the answer is fixed at build
 * time; a system that is neither Windows nor Apple counts as "linux".
 */
#include "core/pipeline/platform.h"

namespace sondrel::pipeline {

Platform currentPlatform() {
#if defined(_WIN32)
  std::string system = "windows";
#elif defined(__APPLE__)
  std::string system = "darwin";
#else
  std::string system = "linux";
#endif
#if defined(__x86_64__) || defined(_M_X64)
  std::string machine = "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
  std::string machine = "aarch64";
#else
  std::string machine = "other";
#endif
  return Platform{system, machine};
}

}  // namespace sondrel::pipeline
