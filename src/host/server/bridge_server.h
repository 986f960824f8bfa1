#pragma once
// The loopback server between the page and the core: the page's files, the
// commands (POST ipc/<command>), the event stream (GET events) and local
// audio under media tokens (GET media/<token>), all below the per-process
// secret: http://127.0.0.1:<port>/<secret>/. Commands are handed to the app
// loop and the calling server thread waits for the answer.

#include <atomic>
#include <memory>
#include <span>
#include <string>
#include <thread>

#include "core/app/app_service.h"
#include "core/runtime/app_loop.h"
#include "host/server/page_assets.h"

namespace httplib {
class Server;
}

namespace sondrel::server {

struct BridgeOptions {
  std::span<const PageAsset> assets;
  // Tried first when not 0 (the desktop app keeps its origin, and with it
  // the page's stored theme, across starts); any free port otherwise.
  int preferredPort = 0;
  // Threads for requests; each open event stream holds one.
  int threads = 32;
};

class BridgeServer {
 public:
  BridgeServer(app::AppService& app, AppLoop& loop, BridgeOptions options);
  // Stops serving; call before the app loop stops.
  ~BridgeServer();
  BridgeServer(const BridgeServer&) = delete;
  BridgeServer& operator=(const BridgeServer&) = delete;

  int port() const { return port_; }
  const std::string& secret() const { return secret_; }
  // The page's address, secret included.
  std::string url() const;

  void stop();

 private:
  void routes();
  app::CommandAnswer callOnAppLoop(std::string name, Json args);

  app::AppService& app_;
  AppLoop& loop_;
  BridgeOptions options_;
  std::string secret_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  int port_ = 0;
};

}  // namespace sondrel::server
