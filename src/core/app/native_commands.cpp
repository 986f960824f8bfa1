// What only the desktop window can do: each command fails with
// "<command> needs the desktop app" when there is no window.

#include "core/app/native_commands.h"

#include <cctype>

#include "core/app/app_service.h"

namespace sondrel::app {

// Accepts an address by its scheme alone, whatever its letter case; what follows the scheme is not
// examined.
bool isExternalAddress(const std::string& url) {
  std::string lower;
  for (char c : url.substr(0, 8))
    lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* scheme : {"http://", "https://", "mailto:", "tel:"})
    if (lower.rfind(scheme, 0) == 0) return true;
  return false;
}

namespace {
using Body = std::function<Task<Json>(NativeFacilities& native, Json args)>;

// Wraps a body as a command handler. The window is looked up on each call, not at registration, so
// commands can be registered without one; passing the name lets the failure say which command
// needed it.
void addNative(AppService& app, const std::string& name, Body body) {
  app.handle(name, [&app, name, body](Json args) -> Task<Json> {
    co_return co_await body(app.native(name), std::move(args));
  });
}

Task<Json> openUrl(NativeFacilities& native, Json args) {
  auto url = textArg(args, "url");
  if (!isExternalAddress(url)) throw CommandError("not a web address: " + url);
  co_await native.openUrl(url);
  co_return nullptr;
}
Task<Json> chooseFolder(NativeFacilities& native, Json args) {
  auto chosen = co_await native.chooseFolder(optionalTextArg(args, "start"));
  // A dismissed dialog is an ordinary answer, null, not an error.
  co_return chosen ? Json(*chosen) : Json(nullptr);
}
Task<Json> clipboardText(NativeFacilities& native, Json) {
  co_return co_await native.clipboardText();
}
Task<Json> setWindowTheme(NativeFacilities& native, Json args) {
  co_await native.setWindowTheme(textArg(args, "theme"));
  co_return nullptr;
}
Task<Json> windowTheme(NativeFacilities& native, Json) {
  co_return co_await native.windowTheme();
}
Task<Json> setFullScreen(NativeFacilities& native, Json args) {
  co_await native.setFullScreen(boolArg(args, "on"));
  co_return nullptr;
}
}  // namespace

// These names must match the declarations in pageCommands, which hold each command's argument and
// answer types.
void addNativeCommands(AppService& app) {
  addNative(app, "open_url", openUrl);
  addNative(app, "choose_folder", chooseFolder);
  addNative(app, "clipboard_text", clipboardText);
  addNative(app, "set_window_theme", setWindowTheme);
  addNative(app, "window_theme", windowTheme);
  addNative(app, "set_full_screen", setFullScreen);
}

}  // namespace sondrel::app
