// sondrel-cli sync [<link>]: checks every batch that keeps in sync with its
// source (or the one source of a link, making its batch when there is none),
// downloads what is new and says per batch what changed.

#include <iostream>
#include <stdexcept>

#include "cli/cli_context.h"
#include "cli/command_registry.h"
#include "cli/queue_wait.h"
#include "core/catalogue/open_link.h"
#include "host/data_folder_lock.h"

namespace sondrel::cli {
namespace {

using namespace pipeline;

constexpr const char* kUsage = "usage: sondrel-cli sync [<link>]";

std::string reportLine(const SyncReport& report) {
  if (report.error) return report.title + ": " + *report.error;
  return report.title + ": " + std::to_string(report.added) + " new, " +
         std::to_string(report.removed) + " removed";
}

Task<int> sync(CliContext& context, std::optional<std::string> link) {
  co_await context.core().start();
  DownloadQueue& queue = context.core().queue();
  // What is being worked on already is not this run's to answer for.
  std::set<std::string> before;
  for (const auto& item : queue.items())
    if (!isTerminal(item->state)) before.insert(item->key);

  std::vector<SyncReport> reports;
  if (link) {
    catalogue::CataloguePage page = co_await catalogue::openLink(*link);
    reports.push_back(co_await queue.syncSource(page.key));
  } else {
    std::vector<std::string> kept;
    for (const auto& batch : queue.batches())
      if (batch->keepInSync.value_or(false)) kept.push_back(batch->id);
    // One source after another: the services see one reader at a time.
    for (const std::string& id : kept) reports.push_back(co_await queue.checkBatch(id));
  }
  std::set<std::string> started;
  for (const auto& item : queue.items())
    if (!isTerminal(item->state) && !before.count(item->key)) started.insert(item->key);
  co_await untilSettled(queue);
  co_await queue.flush();

  int status = 0;
  for (const SyncReport& report : reports) {
    std::cout << reportLine(report) << "\n";
    if (report.error) status = 1;
  }
  for (const std::string& key : started) {
    const QueueItem* item = queue.items().find(key);
    if (!item || (item->state != itemState::failed && item->state != itemState::cancelled))
      continue;
    std::cout << item->state << "  " << item->track.title;
    if (item->error) std::cout << ": " << *item->error;
    std::cout << "\n";
    status = 1;
  }
  co_return status;
}

int syncCommand(const std::vector<std::string>& args) {
  return guarded([&] {
    if (args.size() > 1 || (!args.empty() && args[0].rfind("--", 0) == 0))
      throw std::runtime_error(kUsage);
    std::optional<std::string> link;
    if (!args.empty()) link = args[0];
    CliContext context;
    // sync writes the queue: never beside a running app on the same folder.
    DataFolderLock lock(context.dirs().data, "sondrel-cli");
    return context.loop().run(sync(context, link));
  });
}

const RegisterCommand registration("sync", syncCommand);

}  // namespace
}  // namespace sondrel::cli
