// sondrel-cli open <text>: prints the page a link or search opens.

#include <stdexcept>

#include "cli/cli_context.h"
#include "cli/command_registry.h"
#include "core/catalogue/open_link.h"

namespace sondrel::cli {
namespace {

using namespace catalogue;

// The shell's text for a link of no known form.
constexpr const char* kUnsupported = "That link isn’t supported";

Task<CataloguePage> openText(std::string text) {
  try {
    co_return co_await openLink(std::move(text));
  } catch (const UnsupportedLinkError&) {
    throw std::runtime_error(kUnsupported);
  }
}

int openCommand(const std::vector<std::string>& args) {
  return guarded([&] {
    if (args.size() != 1) throw std::runtime_error("usage: sondrel-cli open <text>");
    CliContext context;
    CataloguePage page = context.loop().run(openText(args[0]));
    printJson(page);
    return 0;
  });
}

const RegisterCommand registration("open", openCommand);

}  // namespace
}  // namespace sondrel::cli
