/*
 * Opens the core by running its startup tasks to completion on the context's own loop, and turns
 * exceptions into exit statuses for commands.
 */
#include "cli/cli_context.h"

#include "core/runtime/json_text.h"

namespace sondrel::cli {

CliContext::CliContext() {
  dirs_ = loop_.run(host_.dirs());
  loop_.run(core_.open());
}

void printJson(const Json& value) {
  std::cout << dumpJson(value, 2) << "\n";
}

int guarded(const std::function<int()>& body) {
  try {
    return body();
  } catch (const std::exception& error) {
    std::cerr << error.what() << "\n";
    return 1;
  }
}

}  // namespace sondrel::cli
