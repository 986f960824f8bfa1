// The application's own updates, for the page's update state.

#include "core/app/app_service.h"

namespace sondrel::app {
namespace {

AppUpdates& theUpdates(AppService& app) {
  if (!app.updates()) throw CommandError("this program does not update itself");
  return *app.updates();
}

}  // namespace

void addUpdateCommands(AppService& app) {
  app.handle("update_check", [&app](Json) -> Task<Json> {
    if (!app.updates()) co_return nullptr;
    auto found = co_await app.updates()->check();
    if (!found) co_return nullptr;
    co_return Json{
        {"version", found->version}, {"current", found->current}, {"notes", found->notes}};
  });
  app.handle("update_download",
             [&app](Json) -> Task<Json> { co_return co_await theUpdates(app).download(); });
  app.handle("update_install", [&app](Json) -> Task<Json> {
    co_await theUpdates(app).install();
    co_return nullptr;
  });
  // Replacing the process is only for starting an installed update, and
  // never under a download: a run left behind would go on beside the new one.
  app.handle("restart", [&app](Json) -> Task<Json> {
    auto& updates = theUpdates(app);
    if (app.core().queue().busy())
      throw CommandError("downloads are under way: restart once they have finished");
    if (!updates.installed()) throw CommandError("no update has been installed to restart into");
    co_await app.core().client().stopRuns();
    // The queue and the settings coalesce their writes; nothing may be lost.
    co_await app.core().flush();
    updates.restart();
  });
}

}  // namespace sondrel::app
