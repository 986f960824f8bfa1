// sondrel: the desktop app. The main thread runs the window; the app loop
// runs the core on its own thread and the bridge serves the page to the web
// view. Closing the window ends the process.

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <iostream>
#include <thread>

#include "core/app/app_service.h"
#include "core/runtime/endpoints.h"
#include "host/platform/desktop_window.h"
#include "host/platform/gtk_native.h"
#include "host/server/bridge_server.h"
#include "host/system_host.h"

namespace {
// The same origin on every start keeps the page's stored theme; another
// running copy falls back to any free port.
constexpr int kPreferredPort = 47815;

// A termination request closes the window as the user would.
gboolean closeWindow(gpointer window) {
  gtk_window_close(GTK_WINDOW(window));
  return G_SOURCE_CONTINUE;
}

int stop(const std::string& description) {
  std::cerr << "error while running Sondrel: " << description << "\n";
  return 1;
}
}  // namespace

int main(int argc, char** argv) {
  using namespace sondrel;
  if (!gtk_init_check(&argc, &argv)) return stop("cannot open the display");
  try {
    AppLoop loop;
    SystemHost host;
    Endpoints::global().loadFrom(loop.run(host.dirs()).data);
    platform::GtkNative native;
    app::AppService app(host, &native);
    server::BridgeServer bridge(
        app, loop, {.assets = server::embeddedPageAssets(), .preferredPort = kPreferredPort});
    std::thread appThread([&loop] { loop.runForever(); });

    std::string failure;
    {
      // The mark tells the page it runs inside the desktop window.
      platform::DesktopWindow window(bridge.url() + "?window");
      native.setWindow(window.window());
      auto sigterm = g_unix_signal_add(SIGTERM, closeWindow, window.window());
      auto sigint = g_unix_signal_add(SIGINT, closeWindow, window.window());
      gtk_main();
      g_source_remove(sigterm);
      g_source_remove(sigint);
      native.setWindow(nullptr);
      failure = window.failure();
    }
    bridge.stop();
    loop.stop();
    appThread.join();
    return failure.empty() ? 0 : stop(failure);
  } catch (const std::exception& error) {
    return stop(error.what());
  }
}
