/*
 * Sends hub events to a page as a long-lived chunked answer. Each round of the provider waits
 * briefly for events after the cursor, checks whether the stream must end, then writes what has
 * come and moves the cursor on. `StreamSlots` limits how many streams run by raising the oldest
 * one's flag, which that stream sees on its next round. The hub and the stopping flag are held by
 * reference and must outlive the answer.
 */
#include "app_shell/server/event_stream.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>

namespace sondrel::server {

namespace {
using Clock = std::chrono::steady_clock;
// Short waits so that a stopping server ends its streams soon.
constexpr std::chrono::milliseconds kPoll{250};
// A comment now and then finds connections the page has dropped.
constexpr std::chrono::seconds kKeepAlive{15};

// Accepts plain decimal digits only, anything else gives the fallback. Nineteen digits at most
// keep the sum from overflowing: 9999999999999999999 still fits in 64 bits.
std::uint64_t parseId(const std::string& text, std::uint64_t fallback) {
  if (text.empty() || text.size() > 19) return fallback;
  std::uint64_t id = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return fallback;
    id = id * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return id;
}
}  // namespace

std::string formatEvent(const app::Event& event) {
  // Payloads are compact JSON, so they never span lines.
  return "id: " + std::to_string(event.id) + "\nevent: " + event.name + "\ndata: " + event.data +
         "\n\n";
}

std::shared_ptr<const std::atomic<bool>> StreamSlots::open() {
  std::lock_guard lock(mutex_);
  // Streams that have already ended must not count towards the limit, or a live one would be
  // closed for them.
  std::erase_if(open_, [](const auto& slot) { return slot.expired(); });
  while (!open_.empty() && open_.size() >= limit_) {
    // With a limit of 4 and 4 open, a fifth flags the first and drops it from the list at once,
    // though its thread may run until its current wait ends.
    if (auto oldest = open_.front().lock()) *oldest = true;
    open_.pop_front();
  }
  auto flag = std::make_shared<std::atomic<bool>>(false);
  open_.push_back(flag);
  return flag;
}

std::size_t StreamSlots::openCount() const {
  std::lock_guard lock(mutex_);
  return std::count_if(open_.begin(), open_.end(),
                       [](const auto& slot) { return !slot.expired(); });
}

void streamEvents(const app::EventHub& hub, const std::atomic<bool>& stopping, StreamSlots& slots,
                  const std::string& lastEventId, httplib::Response& res) {
  struct Cursor {
    std::uint64_t after;
    bool greeted = false;
    Clock::time_point lastWrite = Clock::now();
  };
  // Shared, so that copies of the provider keep one position in the stream. Without a usable last
  // id it starts at the hub's newest event.
  auto cursor = std::make_shared<Cursor>(Cursor{parseId(lastEventId, hub.lastId())});
  res.set_header("Cache-Control", "no-store");
  res.set_chunked_content_provider(
      "text/event-stream",
      [&hub, &stopping, cursor, ended = slots.open()](std::size_t, httplib::DataSink& sink) {
        std::string out;
        if (!cursor->greeted) {
          cursor->greeted = true;
          // Asks the browser to wait one second before reconnecting after a lost connection.
          out += "retry: 1000\n\n";
        }
        auto batch = hub.waitAfter(cursor->after, kPoll);
        if (stopping || batch.closed || *ended || !sink.is_writable()) {
          sink.done();
          return false;
        }
        if (batch.missed) out += "event: resync\ndata: {}\n\n";
        for (const auto& event : batch.events) {
          out += formatEvent(event);
          cursor->after = event.id;
        }
        // Only an idle stream is pinged; any write restarts the 15 seconds. Browsers ignore lines
        // starting with a colon.
        if (out.empty() && Clock::now() - cursor->lastWrite > kKeepAlive) out = ": ping\n\n";
        // Nothing to send yet: true keeps the stream going, and the provider is called for another
        // round.
        if (out.empty()) return true;
        cursor->lastWrite = Clock::now();
        return sink.write(out.data(), out.size());
      });
}

}  // namespace sondrel::server
