/*
 * One background thread polls the waiting connections from a list that only it touches. Other
 * threads append to incoming_ under the mutex and write to an eventfd, which wakes the poll. Each
 * round takes in the arrivals, examines what is already buffered, polls until data comes or the
 * nearest deadline passes, then reads and examines again. A connection leaves the list either
 * handed to onHead_ with its complete head or closed. Stopping sets a flag under the same mutex,
 * wakes the thread and joins it.
 */
#include "app_shell/server/request_gate.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include "app_shell/server/request_guard.h"

namespace sondrel::server {
namespace {

using Clock = std::chrono::steady_clock;

// Longer than any head the page sends; a longer one is cut off.
constexpr std::size_t kLongestHead = 64 * 1024;
// A refused client gets this long to take its answer before the close.
constexpr std::chrono::milliseconds kDrainTime{1000};

std::string refusal() {
  const std::string body = "forbidden";
  return std::string("HTTP/1.1 403 Forbidden\r\n") +
         "Content-Security-Policy: " + kContentSecurityPolicy + "\r\n" +
         "Referrer-Policy: no-referrer\r\nX-Content-Type-Options: nosniff\r\n"
         "Content-Type: text/plain\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// The request target of a head's first line ("GET /x HTTP/1.1" -> "/x").
std::string_view targetOf(std::string_view line) {
  // For "GET /x HTTP/1.1" start is 3 and end is 6, so two characters are taken from position 4. A
  // line without any space gives an empty target, which underSecret turns down.
  auto start = line.find(' ');
  if (start == std::string_view::npos) return {};
  auto end = line.find(' ', start + 1);
  return line.substr(start + 1, end == std::string_view::npos ? end : end - start - 1);
}

bool headComplete(const std::string& buffered) {
  return buffered.find("\r\n\r\n") != std::string::npos ||
         buffered.find("\n\n") != std::string::npos;
}

}  // namespace

struct RequestGate::Waiting {
  Connection connection;
  Clock::time_point deadline;
  bool started = false;   // a byte of the request has come
  bool checked = false;   // its first line named the secret
  bool draining = false;  // refused; waiting for the client to close
};

RequestGate::RequestGate(std::string secret, GateLimits limits,
                         std::function<void(Connection)> onHead)
    : secret_(std::move(secret)),
      limits_(limits),
      onHead_(std::move(onHead)),
      wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (wake_ < 0) throw std::runtime_error("cannot watch the bridge's connections");
  // Started last, because run() uses the other members at once.
  thread_ = std::thread([this] { run(); });
}

RequestGate::~RequestGate() {
  // The thread must have ended before the eventfd is closed, since run() polls it until then.
  stop();
  ::close(wake_);
}

void RequestGate::admit(Connection connection) {
  {
    std::lock_guard lock(mutex_);
    if (!stopping_) {
      incoming_.push_back(std::move(connection));
      // The queue owns the descriptor now; -1 keeps this copy from closing it as well.
      connection.fd = -1;
    }
  }
  closeConnection(connection);
  std::uint64_t one = 1;
  [[maybe_unused]] auto written = ::write(wake_, &one, sizeof one);
}

void RequestGate::stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
  }
  std::uint64_t one = 1;
  [[maybe_unused]] auto written = ::write(wake_, &one, sizeof one);
  // The thread cannot join itself, so stop() must not be called from within onHead_.
  if (thread_.joinable()) thread_.join();
  // No lock is needed: the thread has ended, and admit() appends nothing once stopping_ is set.
  for (auto& connection : incoming_) closeConnection(connection);
  incoming_.clear();
}

void RequestGate::take(std::vector<Waiting>& waiting) {
  std::vector<Connection> arrived;
  {
    std::lock_guard lock(mutex_);
    arrived.swap(incoming_);
  }
  auto now = Clock::now();
  for (auto& connection : arrived) {
    // A new connection's head is timed from its arrival; a kept-alive one
    // may first sit idle for a while, unless its next request has begun.
    bool started = connection.served == 0 || !connection.buffered.empty();
    waiting.push_back(
        {std::move(connection), now + (started ? limits_.head : limits_.idle), started});
  }
  // Too many waiting: the ones that have waited longest go first.
  while (waiting.size() > limits_.waiting) {
    // Arrivals join at the back and run() keeps the order, so the front is the oldest. With a
    // limit of 256, a 257th connection pushes one out.
    closeConnection(waiting.front().connection);
    waiting.erase(waiting.begin());
  }
}

bool RequestGate::receive(Waiting& entry) {
  char buffer[16384];
  ssize_t count = ::recv(entry.connection.fd, buffer, sizeof buffer, MSG_DONTWAIT);
  // A count of 0 means the client closed its side; the excluded errors only mean that nothing
  // could be read this time.
  if (count == 0 || (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
    return false;
  }
  // Bytes from a refused client are read and dropped, so its request never grows the buffer.
  if (count < 0 || entry.draining) return true;
  if (!entry.started) {
    entry.started = true;
    // The first byte ends the idle allowance and starts the time limit for the whole head.
    entry.deadline = Clock::now() + limits_.head;
  }
  entry.connection.buffered.append(buffer, static_cast<std::size_t>(count));
  return true;
}

bool RequestGate::examine(Waiting& entry) {
  const std::string& buffered = entry.connection.buffered;
  if (entry.draining || buffered.empty()) return true;
  if (!entry.checked) {
    auto lineEnd = buffered.find('\n');
    // The size limit applies only while something is still missing: 65536 bytes may wait for more,
    // 65537 end the connection.
    if (lineEnd == std::string::npos) return buffered.size() <= kLongestHead;
    if (!underSecret(targetOf(std::string_view(buffered).substr(0, lineEnd)), secret_)) {
      std::string answer = refusal();
      ::send(entry.connection.fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      ::shutdown(entry.connection.fd, SHUT_WR);
      // Closing at once with unread input could make TCP reset the connection and lose the answer.
      // Only the sending side is shut, and the entry stays until the client closes or the drain
      // time ends.
      entry.draining = true;
      entry.deadline = Clock::now() + kDrainTime;
      return true;
    }
    entry.checked = true;
  }
  if (headComplete(buffered)) {
    onHead_(std::move(entry.connection));
    // The receiver of onHead_ owns the descriptor now, so the close that follows a false result
    // must not see it.
    entry.connection.fd = -1;
    return false;
  }
  return buffered.size() <= kLongestHead;
}

void RequestGate::run() {
  std::vector<Waiting> waiting;
  std::vector<pollfd> polled;
  while (true) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) break;
    }
    take(waiting);
    // Heads already buffered (pipelined requests) go on without a wait.
    std::erase_if(waiting, [&](Waiting& entry) {
      if (examine(entry)) return false;
      closeConnection(entry.connection);
      return true;
    });

    auto now = Clock::now();
    auto next = now + std::chrono::seconds(1);
    // Slot 0 is the eventfd, so the connection at index i of waiting is polled in slot i + 1. The
    // list must not change between here and the loop that reads the results.
    polled.assign(1, pollfd{wake_, POLLIN, 0});
    for (const auto& entry : waiting) {
      polled.push_back(pollfd{entry.connection.fd, POLLIN, 0});
      next = std::min(next, entry.deadline);
    }
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count();
    ::poll(polled.data(), polled.size(), static_cast<int>(std::max<std::int64_t>(wait, 0)));
    if (polled[0].revents & POLLIN) {
      // Reading resets the counter, so several wake-ups count as one; take() empties the whole
      // queue anyway.
      std::uint64_t count = 0;
      [[maybe_unused]] auto read = ::read(wake_, &count, sizeof count);
    }

    now = Clock::now();
    std::vector<Waiting> kept;
    for (std::size_t i = 0; i < waiting.size(); ++i) {
      Waiting& entry = waiting[i];
      bool alive = !(polled[i + 1].revents & (POLLIN | POLLHUP | POLLERR)) || receive(entry);
      // The deadline is tested before the head, so a request completed too late is closed and not
      // handed on.
      if (alive && now < entry.deadline && examine(entry)) {
        kept.push_back(std::move(entry));
      } else {
        closeConnection(entry.connection);
      }
    }
    waiting.swap(kept);
  }
  for (auto& entry : waiting) closeConnection(entry.connection);
}

}  // namespace sondrel::server
