#pragma once
// The native facilities of the desktop app on GTK: each call is carried out
// on the main thread, where the window lives.

#include <gtk/gtk.h>

#include "core/app/native_facilities.h"

namespace sondrel::platform {

class GtkNative : public app::NativeFacilities {
 public:
  // Set once the window exists; dialogs are placed over it.
  void setWindow(GtkWindow* window) { window_ = window; }

  Task<void> openUrl(std::string url) override;
  Task<void> openPath(std::string path) override;
  Task<void> revealPath(std::string path) override;
  Task<std::optional<std::string>> chooseFolder(std::optional<std::string> start) override;
  Task<std::string> clipboardText() override;
  Task<void> setWindowTheme(std::string theme) override;
  Task<std::string> windowTheme() override;
  Task<void> setFullScreen(bool on) override;

 private:
  GtkWindow* window_ = nullptr;
};

// Hands an address to the system's handler; answers the error's message, or
// empty on success. Main thread.
std::string launchUri(const std::string& uri);

}  // namespace sondrel::platform
