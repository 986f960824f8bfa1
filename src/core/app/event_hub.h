#pragma once
// Events for the page: each published event gets the next sequence number and
// is kept in a bounded backlog, so an event stream that reconnects with the
// last number it saw gets everything after it. Published on the app thread,
// read by the bridge's stream threads.
//
// State events carry the store's `version`. An event with `value` replaces
// the page's mirror; any other state event is a change that applies on top
// of a version from its `base` to its own (else the page asks for a snapshot).

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/runtime/json.h"
#include "core/runtime/store.h"

namespace sondrel::app {

struct Event {
  std::uint64_t id = 0;
  std::string name;
  std::string data;  // JSON text
};

class EventHub {
 public:
  explicit EventHub(std::size_t backlog = 2048) : backlog_(backlog) {}

  std::uint64_t publish(const std::string& name, const Json& payload);
  std::uint64_t lastId() const;

  struct Batch {
    std::vector<Event> events;
    bool missed = false;  // events after `afterId` were already dropped
    bool closed = false;
  };
  // Waits up to `timeout` for events after `afterId`.
  Batch waitAfter(std::uint64_t afterId, std::chrono::milliseconds timeout) const;

  // Wakes every waiter and ends their streams.
  void close();

 private:
  Batch collect(std::uint64_t afterId) const;

  std::size_t backlog_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::deque<Event> events_;
  std::uint64_t lastId_ = 0;
  bool closed_ = false;
};

// Publishes the whole record as {version, value} on every change of the
// store; answers the function that stops it.
template <class T, class ToJson>
std::function<void()> publishStore(EventHub& hub, std::string name, const Store<T>& store,
                                   ToJson toJson) {
  return store.subscribe(
      [&hub, name = std::move(name), toJson](const T& value, std::uint64_t version) {
        hub.publish(name, Json{{"version", version}, {"value", toJson(value)}});
      });
}

}  // namespace sondrel::app
