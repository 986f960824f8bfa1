// The settings and the download engine's state. Both answer the record with
// its version, as their events carry it, so that the page keeps whichever
// is newer.

#include "core/app/app_service.h"

namespace sondrel::app {
namespace {
template <class T>
Json versioned(const Store<T>& store, Json value) {
  return Json{{"version", store.version()}, {"value", std::move(value)}};
}
}  // namespace

void addSettingsCommands(AppService& app) {
  auto& settings = app.core().settings();
  auto& engines = app.core().engines();
  app.handle("load_settings", [&settings](Json) -> Task<Json> {
    co_await settings.loadSettings();
    co_return versioned(settings.store(), settings.store().get());
  });
  app.handle("save_settings", [&settings](Json args) -> Task<Json> {
    co_await settings.saveSettings(args["patch"]);
    // Written before the answer, as the queue's changes are.
    co_await settings.flush();
    co_return versioned(settings.store(), settings.store().get());
  });
  app.handle("engine_state", [&engines](Json) -> Task<Json> {
    co_return versioned(engines.store(), engines.engineState().toJson());
  });
  app.handle("ensure_engine", [&engines](Json args) -> Task<Json> {
    co_return co_await engines.ensureEngine(boolArg(args, "force", false));
  });
}

}  // namespace sondrel::app
