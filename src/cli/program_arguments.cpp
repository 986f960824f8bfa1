#include "cli/program_arguments.h"

namespace sondrel::cli {

// The system hands over the bytes as they were typed: UTF-8 text already.
std::vector<std::string> programArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

}  // namespace sondrel::cli
