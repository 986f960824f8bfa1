// sondrel: the desktop app. One instance per session (see desktop_app.h); the
// main thread runs the window, the app loop runs the core on its own thread
// and the bridge serves the page to the web view. Closing the window ends the
// process.

#include <gtk/gtk.h>

#include <cstring>
#include <iostream>
#include <string>

#include "app_shell/platform/browser/browser_window_app.h"
#include "app_shell/platform/desktop_app.h"
#include "core/runtime/app_identity.h"

namespace {
constexpr const char* kUsage = R"(usage: sondrel [link or search]

Opens the Sondrel window, and in it the link or search given. When Sondrel is
already running, its window comes to the front and opens the link instead.

Options:
  --help       show this text
  --version    show the version
)";
}  // namespace

int main(int argc, char** argv) {
  using namespace sondrel;
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::cout << kAppVersion << "\n";
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::cout << kUsage;
    return 0;
  }
  // A browser named here carries the window instead of our web view: the
  // window of systems without one, tried out on this one.
  if (platform::environmentValue("SONDREL_BROWSER")) {
    std::string text;
    for (int i = 1; i < argc; ++i) text += (i > 1 ? " " : "") + std::string(argv[i]);
    return platform::runAppInBrowserWindow(platform::BrowserSystem::posix, text, nullptr);
  }
  // The window's class on X11 and its app id on Wayland: desktops match both
  // to the desktop entry of the same name. GTK capitalises the class unless
  // it is set after start-up.
  g_set_prgname(kAppId);
  if (!gtk_init_check(&argc, &argv)) {
    std::cerr << "error while running Sondrel: cannot open the display\n";
    return 1;
  }
  gdk_set_program_class(kAppId);
  gtk_window_set_default_icon_name(kAppId);
  return platform::DesktopApp().run(argc, argv);
}
