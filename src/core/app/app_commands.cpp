// What the page asks about the app itself.

#include "core/app/app_service.h"
#include "host/app_identity.h"

namespace sondrel::app {

void addAppCommands(AppService& app) {
  app.handle("app_version", [](Json) -> Task<Json> { co_return kAppVersion; });
  app.handle("take_open_text", [&app](Json) -> Task<Json> {
    auto text = co_await app.handOver().take();
    co_return text ? Json(*text) : Json(nullptr);
  });
}

}  // namespace sondrel::app
