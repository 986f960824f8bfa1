// sondrel-cli get <text> [--format mp3|m4a|flac|wav] [--force]: downloads the
// tracks of the page a link or search opens through the download queue, with
// the app's data folder, settings and queue.json.

#include <unistd.h>

#include <ctime>
#include <iostream>
#include <stdexcept>

#include "cli/cli_context.h"
#include "cli/command_registry.h"
#include "cli/queue_wait.h"
#include "core/catalogue/open_link.h"
#include "core/pipeline/download_queue.h"
#include "host/data_folder_lock.h"

namespace sondrel::cli {
namespace {

using namespace pipeline;

constexpr const char* kUsage =
    "usage: sondrel-cli get <text> [--format mp3|m4a|flac|wav] [--force]";

struct GetOptions {
  std::string text;
  std::optional<std::string> format;
  bool force = false;
};

GetOptions parseOptions(const std::vector<std::string>& args) {
  GetOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--force") {
      options.force = true;
    } else if (args[i] == "--format" && i + 1 < args.size()) {
      options.format = args[++i];
      if (*options.format != "mp3" && *options.format != "m4a" && *options.format != "flac" &&
          *options.format != "wav")
        throw std::runtime_error(kUsage);
    } else if (options.text.empty() && args[i].rfind("--", 0) != 0) {
      options.text = args[i];
    } else {
      throw std::runtime_error(kUsage);
    }
  }
  if (options.text.empty()) throw std::runtime_error(kUsage);
  return options;
}

// An artist page downloads its top tracks, a search its first track.
std::vector<catalogue::Track> tracksOf(const catalogue::CataloguePage& page) {
  if (page.kind == "artist") return page.topTracks.value_or(std::vector<catalogue::Track>{});
  if (page.kind == "search") {
    if (page.tracks.empty()) return {};
    return {page.tracks.front()};
  }
  return page.tracks;
}

std::string itemLine(const QueueItem& item) {
  std::string line = item.state + "  " + item.track.title;
  if (item.state == itemState::downloading) {
    line += "  " + std::to_string(item.progress) + "%";
    if (item.speed) line += "  " + *item.speed;
  }
  if (item.error) line += "  " + *item.error;
  return line;
}

// What the fetched file held, e.g. "  from opus 129 kbps 48000 Hz": the
// saved file is no better than that, whatever its own bit rate.
std::string sourceText(const QueueItem& item) {
  if (!item.sourceCodec) return "";
  std::string text = "  from " + *item.sourceCodec;
  if (item.sourceBitrate)
    text += " " + std::to_string((*item.sourceBitrate + 500) / 1000) + " kbps";
  if (item.sourceRate) text += " " + std::to_string(*item.sourceRate) + " Hz";
  return text;
}

// `leftAlone`: the library already had the file when the run started.
std::string finalLine(const QueueItem& item, bool leftAlone) {
  if ((item.state == itemState::done || item.state == itemState::skipped) && item.path)
    return (leftAlone ? std::string(itemState::skipped) : item.state) + "  " + *item.path +
           sourceText(item);
  std::string line = item.state + "  " + item.track.title;
  if (item.error) line += ": " + *item.error;
  if (item.failureClass) line += " (" + *item.failureClass + ")";
  return line;
}

// "paused  <why>  until <local time>", or until the user acts.
std::string pauseLine(const QueuePause& pause) {
  std::string line = "paused  " + std::string(DownloadError::of(pause.reason).what());
  if (!pause.until) return line + "  until you resume it (Resume now in the app, or get again)";
  std::time_t at = static_cast<std::time_t>(*pause.until / 1000);
  std::tm local{};
  localtime_r(&at, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return line + "  until " + text;
}

Task<int> get(CliContext& context, GetOptions options) {
  co_await context.core().start();
  DownloadQueue& queue = context.core().queue();
  // Running get again is the user's answer to a bot check; a timed hold is
  // waited out.
  if (queue.pause() && !queue.pause()->until) queue.resumeNow();
  if (queue.pause()) std::cout << pauseLine(*queue.pause()) << "\n" << std::flush;

  // A terminal gets one line rewritten in place; anything else plain lines
  // when an item changes state.
  bool terminal = isatty(STDOUT_FILENO) != 0;
  std::map<std::string, std::string> shown;
  auto unsubscribe = queue.subscribe([&](const QueueChange& change, std::uint64_t) {
    // Waiting out YouTube's hold; Ctrl+C leaves the items queued for the next start.
    if (change.pause && queue.pause())
      std::cout << (terminal ? "\r\033[K" : "") << pauseLine(*queue.pause()) << "\n" << std::flush;
    for (const std::string& key : change.items) {
      const QueueItem* item = queue.items().find(key);
      if (!item) continue;
      if (terminal) {
        std::cout << "\r\033[K" << itemLine(*item) << std::flush;
      } else if (shown[key] != item->state) {
        shown[key] = item->state;
        std::cout << itemLine(*item) << "\n" << std::flush;
      }
    }
  });

  catalogue::CataloguePage page = co_await catalogue::openLink(options.text);
  EnqueueRequest request;
  request.source = page.key;
  request.title = page.title;
  request.cover = page.image;
  request.tracks = tracksOf(page);
  request.force = options.force;
  request.format = options.format;
  co_await queue.enqueue(request);
  std::optional<std::string> batchId;
  for (const auto& batch : queue.batches())
    if (batch->source == page.key) batchId = batch->id;
  std::set<std::string> leftAlone;
  for (const QueueItem& item : queue.batchItems(batchId.value_or("")))
    if (isTerminal(item.state)) leftAlone.insert(item.key);
  co_await untilSettled(queue);
  co_await queue.flush();
  unsubscribe();
  if (terminal) std::cout << "\r\033[K";

  int status = 0;
  std::set<std::string> wanted;
  for (const auto& track : request.tracks) wanted.insert(track.id);
  for (const QueueItem& item : queue.batchItems(batchId.value_or(""))) {
    if (!wanted.count(item.track.id)) continue;
    std::cout << finalLine(item, leftAlone.count(item.key) != 0) << "\n";
    if (item.state == itemState::failed || item.state == itemState::cancelled) status = 1;
  }
  co_return status;
}

int getCommand(const std::vector<std::string>& args) {
  return guarded([&] {
    GetOptions options = parseOptions(args);
    CliContext context;
    // get writes the queue: never beside a running app on the same folder.
    DataFolderLock lock(context.dirs().data, "sondrel-cli");
    return context.loop().run(get(context, options));
  });
}

const RegisterCommand registration("get", getCommand);

}  // namespace
}  // namespace sondrel::cli
