#pragma once
// Restarts the application by replacing this process with a program.

#include <string>

namespace sondrel::updater {

// Executes `program` with this process's own arguments and environment, no
// open file passed on. Returns only by throwing HostError.
[[noreturn]] void replaceProcess(const std::string& program);

}  // namespace sondrel::updater
