#pragma once
// One accepted connection of the bridge, passed between the gate where it
// waits for a request head and the threads that answer requests.

#include <string>

namespace sondrel::server {

struct Connection {
  int fd = -1;
  std::string buffered;  // received but not yet read by a request
  int served = 0;        // requests answered on it so far
};

// Shuts the socket down and closes it.
void closeConnection(Connection& connection);

}  // namespace sondrel::server
