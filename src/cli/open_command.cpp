// sondrel-cli open <text>: prints the page a link or search opens.

#include <stdexcept>

#include "cli/cli_context.h"
#include "cli/command_registry.h"
#include "core/catalogue/link_text.h"
#include "core/catalogue/spotify_links.h"
#include "core/catalogue/spotify_open.h"
#include "core/catalogue/spotify_search.h"

namespace sondrel::cli {
namespace {

using namespace catalogue;

// Spotify links (short ones included) open their page; other web addresses
// are refused; anything else is a search.
Task<CataloguePage> openSpotify(std::string text) {
  text = trimText(text);
  std::string target = text;
  if (isSpotifyShortLink(text)) {
    if (auto resolved = co_await resolveSpotifyShortLink(text)) target = *resolved;
  }
  if (auto link = parseSpotifyLink(target); link && isSpotifyPageKind(link->kind)) {
    co_return co_await openSpotifyLink(*link);
  }
  if (isWebAddress(target) || parseSpotifyLink(target)) {
    throw std::runtime_error("That link isn’t supported");
  }
  co_return co_await searchCatalogue(text);
}

int openCommand(const std::vector<std::string>& args) {
  return guarded([&] {
    if (args.size() != 1) throw std::runtime_error("usage: sondrel-cli open <text>");
    CliContext context;
    CataloguePage page = context.loop().run(openSpotify(args[0]));
    printJson(page);
    return 0;
  });
}

const RegisterCommand registration("open", openCommand);

}  // namespace
}  // namespace sondrel::cli
