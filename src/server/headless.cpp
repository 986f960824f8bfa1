/*
 * Drives the core, the updater and the bridge on one app loop. Each startup step is run to its end
 * with loop.run before the next begins, then the loop serves until a signal handler stops it. A
 * standard exception on the way is reported on stderr and turned into exit code 1.
 */
#include "server/headless.h"

#include <asio/signal_set.hpp>
#include <csignal>
#include <iostream>

#include "app_shell/server/bridge_server.h"
#include "app_shell/updater/updater.h"
#include "core/app/app_service.h"
#include "host/data_folder_lock.h"
#include "host/system_host.h"

namespace sondrel::server {

int serveHeadless(const std::function<void(AppLoop&)>& withLoop) {
  try {
    AppLoop loop;
    if (withLoop) withLoop(loop);
    SystemHost host;
    // Taken before the core starts, and destroyed after the core, the updater and the bridge
    // because it is declared ahead of them.
    DataFolderLock lock(loop.run(host.dirs()).data, "sondrel-server");
    app::Core core(host);
    loop.run(core.start());
    core.keepSourcesInSync();
    updater::Updater updater(host, updater::builtInUpdaterConfig());
    app::AppService app(core, nullptr, &updater);
    BridgeServer bridge(app, loop, {.assets = embeddedPageAssets()});
    // std::endl flushes, so a program reading the address through a pipe gets it at once.
    std::cout << bridge.url() << std::endl;
    // Serving: the version an update replaced is no longer needed.
    loop.run(updater.finishStart());

    asio::signal_set signals(loop.context(), SIGINT, SIGTERM);
    signals.async_wait([&](const asio::error_code&, int) {
      bridge.stop();
      loop.stop();
    });
    loop.runForever();
    // The stopped loop is run once more, so the flush finishes before the process reports success.
    loop.run(core.flush());
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "error while running Sondrel: " << error.what() << "\n";
    return 1;
  }
}

}  // namespace sondrel::server
