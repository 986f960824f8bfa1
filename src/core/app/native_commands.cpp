#include "core/app/native_commands.h"

#include <cctype>

namespace sondrel::app {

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

void addNative(CommandTable& table, NativeFacilities* native, const std::string& name, Body body) {
  table.add(name, [native, name, body](Json args) -> Task<Json> {
    if (!native) throw CommandError(name + " needs the desktop app");
    co_return co_await body(*native, std::move(args));
  });
}

Task<Json> openUrl(NativeFacilities& native, Json args) {
  auto url = textArg(args, "url");
  if (!isExternalAddress(url)) throw CommandError("not a web address: " + url);
  co_await native.openUrl(url);
  co_return nullptr;
}
Task<Json> openPath(NativeFacilities& native, Json args) {
  co_await native.openPath(textArg(args, "path"));
  co_return nullptr;
}
Task<Json> revealPath(NativeFacilities& native, Json args) {
  co_await native.revealPath(textArg(args, "path"));
  co_return nullptr;
}
Task<Json> chooseFolder(NativeFacilities& native, Json args) {
  auto chosen = co_await native.chooseFolder(optionalTextArg(args, "start"));
  co_return chosen ? Json(*chosen) : Json(nullptr);
}
Task<Json> clipboardText(NativeFacilities& native, Json) {
  co_return co_await native.clipboardText();
}
Task<Json> setWindowTheme(NativeFacilities& native, Json args) {
  auto theme = textArg(args, "theme");
  if (theme != "light" && theme != "dark" && theme != "system")
    throw CommandError("unknown theme " + theme);
  co_await native.setWindowTheme(theme);
  co_return nullptr;
}
Task<Json> setFullScreen(NativeFacilities& native, Json args) {
  co_await native.setFullScreen(boolArg(args, "on"));
  co_return nullptr;
}
}  // namespace

void addNativeCommands(CommandTable& table, NativeFacilities* native) {
  addNative(table, native, "open_url", openUrl);
  addNative(table, native, "open_path", openPath);
  addNative(table, native, "reveal_path", revealPath);
  addNative(table, native, "choose_folder", chooseFolder);
  addNative(table, native, "clipboard_text", clipboardText);
  addNative(table, native, "set_window_theme", setWindowTheme);
  addNative(table, native, "set_full_screen", setFullScreen);
}

}  // namespace sondrel::app
