// What the page asks about the app itself.

#include "core/app/app_service.h"
#include "core/runtime/app_identity.h"
#include "core/runtime/path_text.h"

namespace sondrel::app {

void addAppCommands(AppService& app) {
  app.handle("app_version", [](Json) -> Task<Json> { co_return kAppVersion; });
  // The one file of the program folder the page may read: the build writes
  // it beside the programs and every install keeps it there.
  app.handle("third_party_notices", [&app](Json) -> Task<Json> {
    auto& host = app.core().host();
    auto file = paths::join({(co_await host.dirs()).resources, SONDREL_NOTICES_FILE});
    auto text = co_await host.readText(file);
    if (!text) throw CommandError(file + " is missing");
    co_return *text;
  });
  app.handle("take_open_text", [&app](Json) -> Task<Json> {
    auto text = co_await app.handOver().take();
    co_return text ? Json(*text) : Json(nullptr);
  });
}

}  // namespace sondrel::app
