#pragma once
// Where the bridge's connections wait until a whole request head has come.
// One thread watches them all, so a slow or silent client holds no request
// thread: only a complete head whose first line names the secret goes on.
// A first line without the secret is refused at once, before any header or
// body is read, and a head that takes too long is cut off.

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app_shell/server/connection.h"

namespace sondrel::server {

struct GateLimits {
  std::chrono::milliseconds head{10000};  // from a request's first byte to its blank line
  std::chrono::milliseconds idle{5000};   // between requests on one connection
  std::size_t waiting = 256;              // connections waiting at once; the oldest goes
};

class RequestGate {
 public:
  // `onHead` runs on the gate's thread with each connection whose buffer
  // begins with a complete request head.
  RequestGate(std::string secret, GateLimits limits, std::function<void(Connection)> onHead);
  ~RequestGate();
  RequestGate(const RequestGate&) = delete;
  RequestGate& operator=(const RequestGate&) = delete;

  // Takes the connection over, from any thread; once stopped, closes it.
  void admit(Connection connection);
  // Closes every waiting connection and ends the thread.
  void stop();

 private:
  struct Waiting;
  void run();
  void take(std::vector<Waiting>& waiting);
  // Reads what has come; false when the connection is done with.
  bool receive(Waiting& entry);
  // Hands on a complete head or refuses a foreign one; false when the
  // connection has left the list.
  bool examine(Waiting& entry);

  std::string secret_;
  GateLimits limits_;
  std::function<void(Connection)> onHead_;
  int wake_ = -1;
  std::mutex mutex_;
  std::vector<Connection> incoming_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace sondrel::server
