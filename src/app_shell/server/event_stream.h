#pragma once
// The server-sent event stream of one page connection.

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "core/app/event_hub.h"

namespace httplib {
struct Response;
}

namespace sondrel::server {

// Formats one event in the server-sent-event wire form.
std::string formatEvent(const app::Event& event);

// At most `limit` streams stay open: each one more closes the oldest, so
// that reloaded or forgotten pages cannot take every request thread.
class StreamSlots {
 public:
  explicit StreamSlots(std::size_t limit) : limit_(limit) {}

  // The new stream's flag, set when it must end; the slot is given back
  // when the last copy of the flag goes.
  std::shared_ptr<const std::atomic<bool>> open();
  std::size_t openCount() const;

 private:
  std::size_t limit_;
  mutable std::mutex mutex_;
  std::list<std::weak_ptr<std::atomic<bool>>> open_;  // oldest first
};

// Streams the hub's events into the answer: after `lastEventId` when the
// browser reconnects with one, else from now on. When the backlog no longer
// holds what the page missed, a "resync" event tells it to ask for snapshots.
// The stream ends when the server stops, its slot is taken back, or the
// page has gone.
void streamEvents(const app::EventHub& hub, const std::atomic<bool>& stopping, StreamSlots& slots,
                  const std::string& lastEventId, httplib::Response& res);

}  // namespace sondrel::server
