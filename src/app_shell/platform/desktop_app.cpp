#include "app_shell/platform/desktop_app.h"

#include <glib-unix.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/post.hpp>
#include <iostream>
#include <optional>
#include <thread>

#include "app_shell/platform/desktop_window.h"
#include "app_shell/platform/gtk_native.h"
#include "app_shell/server/bridge_server.h"
#include "app_shell/updater/updater.h"
#include "core/app/app_service.h"
#include "core/runtime/app_identity.h"
#include "host/data_folder_lock.h"
#include "host/system_host.h"

namespace sondrel::platform {

namespace {
// A termination request closes the window as the user would.
gboolean closeWindow(gpointer window) {
  gtk_window_close(GTK_WINDOW(window));
  return G_SOURCE_CONTINUE;
}

// Launched from the desktop's menu there is no terminal to read stderr, so a
// start that fails says why in a window too.
void reportStartFailure(const std::string& description) {
  std::cerr << "error while running Sondrel: " << description << std::endl;
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                             GTK_BUTTONS_CLOSE, "Sondrel could not start");
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", description.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), kAppName);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

// The core once its settings and queue are in.
app::Core& started(AppLoop& loop, app::Core& core) {
  loop.run(core.start());
  core.keepSourcesInSync();
  return core;
}
}  // namespace

// The core, the bridge and the window of the first launch, in the order they
// must be built; torn down in reverse.
struct DesktopApp::Running {
  explicit Running(GtkApplication* application)
      : service(started(loop, core), &native, &updater),
        bridge(service, loop,
               {.assets = server::embeddedPageAssets(), .preferredPort = kDesktopPort}) {
    appThread = std::thread([this] { loop.runForever(); });
    // The mark tells the page it runs inside the desktop window.
    window.emplace(application, bridge.url() + "?window");
    native.setWindow(window->window());
    sigterm = g_unix_signal_add(SIGTERM, closeWindow, window->window());
    sigint = g_unix_signal_add(SIGINT, closeWindow, window->window());
    // The window is up: the version an update replaced is no longer needed.
    asio::co_spawn(loop.context(), updater.finishStart(), asio::detached);
  }

  // After the window has closed.
  std::string stop() {
    g_source_remove(sigterm);
    g_source_remove(sigint);
    native.setWindow(nullptr);
    auto failure = window->failure();
    bridge.stop();
    loop.stop();
    appThread.join();
    loop.run(core.flush());
    return failure;
  }

  AppLoop loop;
  SystemHost host;
  Dirs dirs = loop.run(host.dirs());
  // Taken before any state is read from the data folder.
  DataFolderLock lock{dirs.data, "sondrel"};
  app::Core core{host};
  GtkNative native;
  updater::Updater updater{host, updater::builtInUpdaterConfig()};
  app::AppService service;
  server::BridgeServer bridge;
  std::thread appThread;
  std::optional<DesktopWindow> window;
  guint sigterm = 0, sigint = 0;
};

DesktopApp::DesktopApp() {
  application_ = gtk_application_new(kAppId, G_APPLICATION_HANDLES_COMMAND_LINE);
  g_signal_connect(application_, "command-line", G_CALLBACK(onCommandLine), this);
}

DesktopApp::~DesktopApp() {
  g_object_unref(application_);
}

int DesktopApp::run(int argc, char** argv) {
  int status = g_application_run(G_APPLICATION(application_), argc, argv);
  if (!running_) return status;
  auto failure = running_->stop();
  running_.reset();
  if (failure.empty()) return status;
  std::cerr << "error while running Sondrel: " << failure << std::endl;
  return 1;
}

int DesktopApp::onCommandLine(GApplication*, GApplicationCommandLine* commandLine, gpointer self) {
  auto* app = static_cast<DesktopApp*>(self);
  auto text = launchText(commandLine);
  if (app->running_) {
    app->handOver(text);
    return 0;
  }
  return app->start(text);
}

int DesktopApp::start(const std::string& text) {
  try {
    running_ = std::make_unique<Running>(application_);
  } catch (const std::exception& error) {
    reportStartFailure(error.what());
    return 1;
  }
  handOver(text);
  return 0;
}

void DesktopApp::handOver(const std::string& text) {
  gtk_window_present(running_->window->window());
  if (text.empty()) return;
  auto& handOver = running_->service.handOver();
  asio::post(running_->loop.context(), [&handOver, text] { handOver.give(text); });
}

std::string launchText(GApplicationCommandLine* commandLine) {
  gint count = 0;
  gchar** arguments = g_application_command_line_get_arguments(commandLine, &count);
  std::string text;
  for (gint i = 1; i < count; ++i) {
    if (!text.empty()) text += ' ';
    text += arguments[i];
  }
  g_strfreev(arguments);
  return text;
}

}  // namespace sondrel::platform
