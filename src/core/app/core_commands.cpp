/*
 * Registers commands that read the app's version, the host's folders and environment variables,
 * and the page behind a link. Two error coders beside them let failures of a link carry a code.
 * Optional values are answered as JSON null.
 */
#include "core/app/app_service.h"
#include "core/catalogue/open_link.h"
#include "core/catalogue/spotify_error.h"
#include "host/app_identity.h"

namespace sondrel::app {

namespace {
Json dirsJson(const Dirs& dirs) {
  // The music folder is the one that may be absent; its key stays, with null as the value.
  return Json{{"data", dirs.data},
              {"tools", dirs.tools},
              {"resources", dirs.resources},
              {"music", dirs.music ? Json(*dirs.music) : Json(nullptr)},
              {"temp", dirs.temp}};
}
Json optionalText(const std::optional<std::string>& text) {
  return text ? Json(*text) : Json(nullptr);
}
}  // namespace

void addCoreCommands(AppService& app) {
  auto& table = app.commands();
  // The handlers copy this pointer and keep it, so the host must outlive the table.
  Host* host = &app.host();
  table.add("app_version", [](Json) -> Task<Json> { co_return kAppVersion; });
  table.add("dirs", [host](Json) -> Task<Json> { co_return dirsJson(co_await host->dirs()); });
  table.add("env_var", [host](Json args) -> Task<Json> {
    co_return optionalText(co_await host->envVar(textArg(args, "name")));
  });
  table.add("open_link", [](Json args) -> Task<Json> {
    co_return co_await catalogue::openLink(textArg(args, "text"));
  });

  // Failures the page tells apart.
  table.addErrorCoder([](const std::exception& error) -> Json {
    // A null answer passes the error to the next coder; "unsupported" ends the search.
    return dynamic_cast<const catalogue::UnsupportedLinkError*>(&error) ? Json("unsupported")
                                                                        : Json(nullptr);
  });
  table.addErrorCoder([](const std::exception& error) -> Json {
    auto* spotify = dynamic_cast<const catalogue::SpotifyError*>(&error);
    return spotify ? Json(spotify->code) : Json(nullptr);
  });
}

}  // namespace sondrel::app
