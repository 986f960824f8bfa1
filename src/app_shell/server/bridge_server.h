#pragma once
// The loopback server between the page and the core: the page's files, the
// commands (POST ipc/<command>), the event stream (GET events) and local
// audio under media tokens (GET media/<token>), all below the per-process
// secret: http://127.0.0.1:<port>/<secret>/. Commands are handed to the app
// loop and the calling server thread waits for the answer.
//
// Connections wait in a gate until a whole request head with the secret has
// come (see request_gate.h); only then does a request thread take it up, and
// its body must follow in time. Anyone on the machine can connect, but only
// the page can occupy a thread.

#include <asio/thread_pool.hpp>
#include <atomic>
#include <chrono>
#include <memory>
#include <span>
#include <string>
#include <thread>

#include "app_shell/server/connection.h"
#include "app_shell/server/event_stream.h"
#include "app_shell/server/page_assets.h"
#include "app_shell/server/request_gate.h"
#include "core/app/app_service.h"
#include "core/runtime/app_loop.h"

namespace sondrel::server {

class GatedHttpServer;

struct BridgeOptions {
  std::span<const PageAsset> assets;
  // Tried first when not 0 (the desktop app keeps its origin, and with it
  // the page's stored theme, across starts); any free port otherwise.
  int preferredPort = 0;
  // Threads for requests whose head has come. Each open event stream holds
  // one, and at most `streams` stay open: one more closes the oldest.
  int threads = 16;
  int streams = 4;
  GateLimits gate;
  // How long a request's body may take once its head has come.
  std::chrono::milliseconds body{10000};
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

  std::size_t openStreams() const { return streams_.openCount(); }

 private:
  void routes();
  app::CommandAnswer callOnAppLoop(std::string name, Json args);
  // Answers the request at the head of the connection's buffer, then sends
  // the connection back to the gate or closes it.
  void serve(Connection connection);

  app::AppService& app_;
  AppLoop& loop_;
  BridgeOptions options_;
  std::string secret_;
  StreamSlots streams_;
  std::unique_ptr<GatedHttpServer> server_;
  asio::thread_pool workers_;
  RequestGate gate_;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> listenEnded_{false};
  int port_ = 0;
};

}  // namespace sondrel::server
