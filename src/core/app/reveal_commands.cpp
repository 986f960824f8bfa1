// Showing saved files and folders in the file manager. The page names a file
// the core handed out or a batch by its id, never a folder of its own
// choosing; answers say whether the file was gone, so that the page can tell
// the user.

#include "core/app/app_service.h"
#include "core/app/handed_out.h"
#include "core/runtime/path_text.h"

namespace sondrel::app {
namespace {

Json revealAnswer(bool gone) {
  return gone ? "gone" : "shown";
}

// Selects the file in its folder; a file that is gone opens its folder
// instead, when that is still there.
Task<Json> revealFile(AppService& app, const std::string& command, std::string path) {
  Host& host = app.core().host();
  NativeFacilities& native = app.native(command);
  if (co_await host.exists(path)) {
    co_await native.revealPath(path);
    co_return revealAnswer(false);
  }
  std::string folder = paths::dirname(path);
  if (folder != path && co_await host.exists(folder)) co_await native.openPath(folder);
  co_return revealAnswer(true);
}

// Made when `make`, even where no file manager can be reached; otherwise
// opened only while it is there.
Task<Json> openBatchFolder(AppService& app, std::string folder, bool make = true) {
  Host& host = app.core().host();
  if (make) {
    co_await host.makeDir(folder);
  } else if (!co_await host.exists(folder)) {
    co_return revealAnswer(true);
  }
  co_await app.native("reveal_batch").openPath(folder);
  co_return revealAnswer(false);
}

// The batch's folder, made if needed; without one, its first saved file. A
// batch the queue does not know may stand for the folder the self-test's
// request names.
Task<Json> revealBatch(AppService& app, std::string batchId, std::optional<std::string> folder) {
  auto& queue = app.core().queue();
  const auto* batch = queue.batches().find(batchId);
  if (!batch) {
    if (folder && app.selfTest().scenarioArgument("reveal:") == *folder)
      co_return co_await openBatchFolder(app, *folder);
    co_return revealAnswer(true);
  }
  if (!batch->folder.empty()) {
    // Made only where the queue saves, never in a folder named elsewhere
    // (an earlier download folder).
    auto settings = co_await app.core().settings().loadSettings();
    std::string downloads = pipeline::SettingsView{settings}.downloadDir();
    co_return co_await openBatchFolder(app, batch->folder,
                                       paths::liesBelow(batch->folder, downloads));
  }
  for (const auto& item : queue.batchItems(batchId))
    if (item.path) co_return co_await revealFile(app, "reveal_batch", *item.path);
  co_return revealAnswer(true);
}

}  // namespace

void addRevealCommands(AppService& app) {
  app.handle("reveal_file", [&app](Json args) -> Task<Json> {
    std::string path = textArg(args, "path");
    requireHandedOut(app.core(), path);
    co_return co_await revealFile(app, "reveal_file", path);
  });
  app.handle("reveal_batch", [&app](Json args) {
    return revealBatch(app, textArg(args, "batchId"), optionalTextArg(args, "folder"));
  });
  // The download folder, which the settings name.
  app.handle("open_folder", [&app](Json) -> Task<Json> {
    NativeFacilities& native = app.native("open_folder");
    auto settings = co_await app.core().settings().loadSettings();
    std::string folder = pipeline::SettingsView{settings}.downloadDir();
    co_await app.core().host().makeDir(folder);
    co_await native.openPath(folder);
    co_return nullptr;
  });
}

}  // namespace sondrel::app
