#pragma once
// What only the desktop window can do for the page. The headless server has
// none; its commands then answer "<command> needs the desktop app".

#include <optional>
#include <string>

#include "core/runtime/task.h"

namespace sondrel::app {

class NativeFacilities {
 public:
  virtual ~NativeFacilities() = default;

  // An http, https, mailto or tel address, in the system's handler.
  virtual Task<void> openUrl(std::string url) = 0;
  // A file or folder, with its default program.
  virtual Task<void> openPath(std::string path) = 0;
  // Shows the file selected in its folder.
  virtual Task<void> revealPath(std::string path) = 0;
  // The folder the user chose, or none when the dialog was dismissed.
  virtual Task<std::optional<std::string>> chooseFolder(std::optional<std::string> start) = 0;
  virtual Task<std::string> clipboardText() = 0;
  // "light", "dark", or "system" for no preference.
  virtual Task<void> setWindowTheme(std::string theme) = 0;
  // The theme the window shows now: "light" or "dark".
  virtual Task<std::string> windowTheme() = 0;
  virtual Task<void> setFullScreen(bool on) = 0;
};

}  // namespace sondrel::app
