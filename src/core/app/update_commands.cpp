// The application's own updates, for the page's update state.

#include "core/app/app_service.h"

namespace sondrel::app {
namespace {

updater::Updater& theUpdater(AppService& app) {
  if (!app.updater()) throw CommandError("this program does not update itself");
  return *app.updater();
}

}  // namespace

void addUpdateCommands(AppService& app) {
  app.handle("update_check", [&app](Json) -> Task<Json> {
    if (!app.updater()) co_return nullptr;
    auto found = co_await app.updater()->check();
    if (!found) co_return nullptr;
    co_return Json{
        {"version", found->version}, {"current", found->current}, {"notes", found->notes}};
  });
  app.handle("update_download",
             [&app](Json) -> Task<Json> { co_return co_await theUpdater(app).download(); });
  app.handle("update_install", [&app](Json) -> Task<Json> {
    co_await theUpdater(app).install();
    co_return nullptr;
  });
  // Replacing the process is only for starting an installed update, and
  // never under a download: a run left behind would go on beside the new one.
  app.handle("restart", [&app](Json) -> Task<Json> {
    auto& updater = theUpdater(app);
    if (app.core().queue().busy())
      throw CommandError("downloads are under way: restart once they have finished");
    if (!updater.installed()) throw CommandError("no update has been installed to restart into");
    co_await app.core().client().stopRuns();
    // The queue and the settings coalesce their writes; nothing may be lost.
    co_await app.core().flush();
    updater.restart();
  });
}

}  // namespace sondrel::app
