/*
 * Events are numbered and stored under one mutex, and stream threads sleep on a condition variable
 * until a number beyond theirs exists, the hub closes or time runs out.
 */
#include "core/app/event_hub.h"

#include "core/runtime/json_text.h"

namespace sondrel::app {

std::uint64_t EventHub::publish(const std::string& name, const Json& payload) {
  std::uint64_t id;
  {
    std::lock_guard lock(mutex_);
    id = ++lastId_;
    events_.push_back(Event{id, name, dumpJson(payload)});
    while (events_.size() > backlog_) events_.pop_front();
  }
  changed_.notify_all();
  return id;
}

std::uint64_t EventHub::lastId() const {
  std::lock_guard lock(mutex_);
  return lastId_;
}

// Reads shared state without locking, so the caller must hold the mutex, as waitAfter does.
EventHub::Batch EventHub::collect(std::uint64_t afterId) const {
  Batch batch;
  batch.closed = closed_;
  if (afterId >= lastId_) return batch;
  // If the oldest kept event is 5, afterId 3 has missed event 4 (5 > 4), while afterId 4 has
  // missed nothing.
  batch.missed = events_.empty() || events_.front().id > afterId + 1;
  for (const auto& event : events_)
    if (event.id > afterId) batch.events.push_back(event);
  return batch;
}

EventHub::Batch EventHub::waitAfter(std::uint64_t afterId,
                                    std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, timeout, [&] { return closed_ || lastId_ > afterId; });
  return collect(afterId);
}

void EventHub::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  changed_.notify_all();
}

}  // namespace sondrel::app
