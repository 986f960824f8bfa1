/*
 * Runs the core, the bridge and the browser process around one loop, and turns the way the browser
 * ends into the exit status. The browser's coroutine drives the shutdown: once runProgram()
 * returns or throws, it cancels the signal wait, stops the bridge and stops the loop, and the code
 * after runForever() then flushes the core. SIGINT and SIGTERM don't stop the loop themselves;
 * they cancel the browser's job and leave the rest to that coroutine.
 */
#include "app_shell/platform/browser/browser_window_app.h"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/post.hpp>
#include <asio/signal_set.hpp>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "app_shell/platform/browser/app_mode_arguments.h"
#include "app_shell/platform/browser/window_lifetime.h"
#include "app_shell/server/bridge_server.h"
#include "app_shell/updater/updater.h"
#include "core/app/app_service.h"
#include "core/runtime/app_identity.h"
#include "host/data_folder_lock.h"
#include "host/system_host.h"
#include "host/tool_runner.h"

namespace sondrel::platform {

namespace {
// The signal handler cancels by this name, so it must be the one runProgram() is given.
constexpr const char* kBrowserJob = "browser-window";

int stopWith(const std::string& failure) {
  std::cerr << "error while running Sondrel: " << failure << std::endl;
  return 1;
}
}  // namespace

std::optional<std::string> environmentValue(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> installedBrowser(BrowserSystem system) {
  return firstPresent(browserCandidates(system, environmentValue), [](const std::string& path) {
    // The overload with an error code answers false for a path it can't examine instead of
    // throwing, so the search moves on to the next candidate.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
  });
}

int runInBrowserWindow(const BrowserWindowStart& start, app::NativeFacilities* native) {
  try {
    AppLoop loop;
    SystemHost host;
    // Taken before any state is read from the data folder.
    DataFolderLock lock(loop.run(host.dirs()).data, "sondrel");
    app::Core core(host);
    loop.run(core.start());
    updater::Updater updater(host, updater::builtInUpdaterConfig());
    app::AppService service(core, native, &updater);
    server::BridgeServer bridge(
        service, loop, {.assets = server::embeddedPageAssets(), .preferredPort = kDesktopPort});
    if (!start.openText.empty()) {
      // Only queued here; it runs when the loop does. The text is copied into the task, while the
      // service is held by reference and has to outlive it.
      asio::post(loop.context(),
                 [&service, text = start.openText] { service.handOver().give(text); });
    }
    std::filesystem::create_directories(start.profileFolder);

    Cancels cancels;
    bool stoppedByUs = false;
    // Stays empty for an ordinary end, which is what makes the exit status 0.
    std::optional<std::string> failure;
    asio::signal_set signals(loop.context(), SIGINT, SIGTERM);
    signals.async_wait([&](const asio::error_code& error, int) {
      // The signals.cancel() below also completes this wait, with an error set; that is not a
      // request to stop.
      if (error) return;
      // Set before the cancel, so that windowEndFailure() finds it true when the browser's end is
      // judged.
      stoppedByUs = true;
      cancels.cancel(kBrowserJob);
    });
    // The marks tell the page it runs inside the desktop window, and that the
    // window is a browser's, whose smallest size the page keeps.
    auto arguments = appModeArguments(bridge.url() + "?window&browser", start.profileFolder);
    // The closure has to stay a named local rather than a temporary: the coroutine reads its
    // captures through it after co_spawn has returned.
    auto window = [&]() -> Task<void> {
      try {
        auto result = co_await runProgram(kBrowserJob, start.browser, std::move(arguments), cancels,
                                          [](const std::string&) {});
        failure = windowEndFailure(result, stoppedByUs);
      } catch (const std::exception& error) {
        // A browser that can't be run ends up here, and the shutdown below still takes place;
        // otherwise the loop would go on without a window.
        failure = error.what();
      }
      signals.cancel();
      bridge.stop();
      loop.stop();
    };
    asio::co_spawn(loop.context(), window(), asio::detached);
    // The window is up: the version an update replaced is no longer needed.
    asio::co_spawn(loop.context(), updater.finishStart(), asio::detached);
    loop.runForever();
    loop.run(core.flush());
    return failure ? stopWith(*failure) : 0;
  } catch (const std::exception& error) {
    return stopWith(error.what());
  }
}

int runAppInBrowserWindow(BrowserSystem system, const std::string& openText,
                          app::NativeFacilities* native) {
  auto browser = installedBrowser(system);
  if (!browser)
    return stopWith("no Microsoft Edge, Google Chrome or Chromium found to open the window in");
  // browserProfileFolder() can throw before runInBrowserWindow() has entered its own try.
  try {
    return runInBrowserWindow({*browser, browserProfileFolder(system, environmentValue), openText},
                              native);
  } catch (const std::exception& error) {
    return stopWith(error.what());
  }
}

}  // namespace sondrel::platform
