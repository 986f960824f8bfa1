#pragma once
// The stream a request is served from: first what the connection has
// buffered, then the socket. Every read has a time limit and so does the
// request as a whole, so a client that sends a byte now and then cannot
// hold a thread.

#include <httplib.h>

#include <chrono>
#include <string>

#include "app_shell/server/connection.h"

namespace sondrel::server {

class ConnectionStream : public httplib::Stream {
 public:
  // Reads fail once `deadline` has passed; writes wait at most `writeWait`
  // for room in the socket.
  ConnectionStream(Connection& connection, std::chrono::steady_clock::time_point deadline,
                   std::chrono::milliseconds writeWait);
  // Leaves what was not read in the connection's buffer.
  ~ConnectionStream() override;
  ConnectionStream(const ConnectionStream&) = delete;
  ConnectionStream& operator=(const ConnectionStream&) = delete;

  bool is_readable() const override;
  // False as well once the peer has hung up, so that a stream that only
  // writes now and then notices a closed page soon.
  bool is_writable() const override;
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return connection_.fd; }

 private:
  // Waits for `events` until the deadline (reading) or for `wait` at most.
  int waitFor(short events, std::chrono::milliseconds wait) const;

  Connection& connection_;
  std::size_t consumed_ = 0;  // of connection_.buffered
  std::chrono::steady_clock::time_point deadline_;
  std::chrono::milliseconds writeWait_;
};

}  // namespace sondrel::server
