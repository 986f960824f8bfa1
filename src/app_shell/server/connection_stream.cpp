/*
 * Lets the HTTP library read a request from bytes already received and then from the socket, with
 * time limits on both directions. Reads take `connection_.buffered` first and only advance
 * `consumed_`; the destructor removes the consumed part. The stream must therefore be destroyed
 * before its connection is passed on. Waiting goes through `poll`, so a silent peer is noticed
 * before `recv` or `send` is called.
 */
#include "app_shell/server/connection_stream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace sondrel::server {
namespace {

using Clock = std::chrono::steady_clock;

// A single read waits at most this long even before the deadline.
constexpr std::chrono::milliseconds kReadWait{5000};

// Fills in IPv4 addresses only; on failure or another address family `ip` and `port` keep what the
// caller put there.
void addressOf(int fd, bool peer, std::string& ip, int& port) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  int status = peer ? getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length)
                    : getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  if (status != 0 || address.ss_family != AF_INET) return;
  auto* in = reinterpret_cast<sockaddr_in*>(&address);
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
  ip = text;
  port = ntohs(in->sin_port);
}

}  // namespace

void closeConnection(Connection& connection) {
  if (connection.fd < 0) return;
  ::shutdown(connection.fd, SHUT_RDWR);
  ::close(connection.fd);
  // Makes a second call on the same connection do nothing, so a descriptor number reused in the
  // meantime is not closed.
  connection.fd = -1;
}

ConnectionStream::ConnectionStream(Connection& connection, Clock::time_point deadline,
                                   std::chrono::milliseconds writeWait)
    : connection_(connection), deadline_(deadline), writeWait_(writeWait) {}

int ConnectionStream::waitFor(short events, std::chrono::milliseconds wait) const {
  pollfd entry{connection_.fd, events, 0};
  // A negative timeout would make `poll` wait forever, hence the floor of 0. A timeout and a
  // failed `poll` both come back as 0, no events.
  int status = ::poll(&entry, 1, static_cast<int>(std::max<std::int64_t>(wait.count(), 0)));
  return status > 0 ? entry.revents : 0;
}

ConnectionStream::~ConnectionStream() {
  // What a request leaves unread belongs to the next one on the connection.
  connection_.buffered.erase(0, consumed_);
}

bool ConnectionStream::is_readable() const {
  if (consumed_ < connection_.buffered.size()) return true;
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
  if (left.count() <= 0) return false;
  // With 2 s left to the deadline this waits at most 2 s, with 8 s left at most 5 s. A hang-up
  // counts as readable so that `recv` can report the end of the stream.
  return waitFor(POLLIN, std::min(left, kReadWait)) & (POLLIN | POLLHUP);
}

bool ConnectionStream::is_writable() const {
  int events = waitFor(POLLOUT | POLLRDHUP, writeWait_);
  return (events & POLLOUT) && !(events & (POLLRDHUP | POLLHUP | POLLERR));
}

ssize_t ConnectionStream::read(char* ptr, size_t size) {
  std::string& buffered = connection_.buffered;
  // A read never mixes the two sources: with 10 bytes buffered and 100 asked for, it returns 10
  // and the next call goes to the socket.
  if (consumed_ < buffered.size()) {
    std::size_t count = std::min(size, buffered.size() - consumed_);
    std::memcpy(ptr, buffered.data() + consumed_, count);
    consumed_ += count;
    return static_cast<ssize_t>(count);
  }
  if (!is_readable()) return -1;
  return ::recv(connection_.fd, ptr, size, 0);
}

ssize_t ConnectionStream::write(const char* ptr, size_t size) {
  if (!(waitFor(POLLOUT, writeWait_) & POLLOUT)) return -1;
  // Without MSG_NOSIGNAL, writing to a closed connection would raise SIGPIPE and by default end
  // the process. May send fewer bytes than asked; the count is returned.
  return ::send(connection_.fd, ptr, size, MSG_NOSIGNAL);
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const {
  addressOf(connection_.fd, true, ip, port);
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
  addressOf(connection_.fd, false, ip, port);
}

}  // namespace sondrel::server
