// sondrel-cli find <text> [n]: opens a link or search and looks for the video
// of each of its first n tracks, as the self-test's match scenario does.

#include <charconv>
#include <chrono>
#include <stdexcept>

#include "cli/cli_context.h"
#include "cli/command_registry.h"
#include "core/catalogue/open_link.h"
#include "core/finder/source_finder.h"

namespace sondrel::cli {
namespace {

constexpr int kDefaultCount = 3;

// Missing, zero, negative or not a number: the default.
int trackCount(const std::vector<std::string>& args) {
  if (args.size() < 2) return kDefaultCount;
  const std::string& text = args[1];
  int count = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  if (error != std::errc() || end != text.data() + text.size() || count <= 0) {
    return kDefaultCount;
  }
  return count;
}

Task<catalogue::CataloguePage> openPage(std::string text) {
  try {
    co_return co_await catalogue::openLink(std::move(text));
  } catch (const catalogue::UnsupportedLinkError&) {
    // The error carries the page's text key; a terminal wants the sentence.
    throw std::runtime_error("That link isn’t supported");
  }
}

Task<Json> findForPage(std::string text, int count) {
  catalogue::CataloguePage page = co_await openPage(std::move(text));
  // An artist page lists its popular tracks instead.
  const auto& tracks = page.tracks.empty() && page.topTracks ? *page.topTracks : page.tracks;
  Json results = Json::array();
  for (std::size_t i = 0; i < tracks.size() && i < static_cast<std::size_t>(count); ++i) {
    auto start = std::chrono::steady_clock::now();
    finder::SourceMatch match = co_await finder::findSource(tracks[i]);
    auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    results.push_back({{"title", tracks[i].title},
                       {"ok", match.ok},
                       {"by", match.ok ? match.matchedBy : match.failureClass},
                       {"url", match.ok ? match.url : match.message},
                       {"ms", spent.count()}});
  }
  co_return results;
}

int findCommand(const std::vector<std::string>& args) {
  return guarded([&] {
    if (args.empty() || args.size() > 2) {
      throw std::runtime_error("usage: sondrel-cli find <text> [n]");
    }
    CliContext context;
    printJson(context.loop().run(findForPage(args[0], trackCount(args))));
    return 0;
  });
}

const RegisterCommand registration("find", findCommand);

}  // namespace
}  // namespace sondrel::cli
