/*
 * Carries a cancel request from whoever knows a job's id to the job itself. registerJob gives the
 * job a receiver and keeps the signal under the id; cancel or a second registration takes that
 * signal out and ends it, and its state then stays fixed. Callbacks run with neither the
 * registry's lock nor the signal's held, so they may call back into both.
 */
#include "host/cancels.h"

namespace sondrel {

bool JobSignal::fired() const {
  std::lock_guard lock(mutex_);
  return state_ == State::fired;
}

bool JobSignal::dropped() const {
  std::lock_guard lock(mutex_);
  return state_ == State::dropped;
}

bool JobSignal::ended() const {
  std::lock_guard lock(mutex_);
  return state_ != State::live;
}

void JobSignal::onEnd(std::function<void()> callback) {
  {
    std::lock_guard lock(mutex_);
    if (state_ == State::live) {
      callback_ = std::move(callback);
      return;
    }
  }
  callback();
}

bool JobSignal::end(State state) {
  std::function<void()> callback;
  bool listened;
  {
    std::lock_guard lock(mutex_);
    if (state_ != State::live) return false;
    state_ = state;
    listened = listening_;
    callback = std::move(callback_);
  }
  if (callback) callback();
  return listened;
}

JobReceiver::~JobReceiver() {
  // A moved-from receiver holds no signal and must not report the job as gone.
  if (!signal_) return;
  std::lock_guard lock(signal_->mutex_);
  signal_->listening_ = false;
  signal_->callback_ = nullptr;
}

JobReceiver Cancels::registerJob(const std::string& id) {
  auto signal = std::make_shared<JobSignal>();
  std::shared_ptr<JobSignal> replaced;
  {
    std::lock_guard lock(mutex_);
    auto& slot = entries_[id];
    replaced = std::move(slot);
    slot = signal;
  }
  if (replaced) replaced->end(JobSignal::State::dropped);
  return JobReceiver(signal);
}

void Cancels::unregisterJob(const std::string& id, const JobReceiver& receiver) {
  std::lock_guard lock(mutex_);
  auto found = entries_.find(id);
  // A replaced job may finish after its successor has registered; comparing signals keeps the
  // newer entry in place.
  if (found != entries_.end() && receiver.owns(found->second)) entries_.erase(found);
}

bool Cancels::cancel(const std::string& id) {
  std::shared_ptr<JobSignal> signal;
  {
    std::lock_guard lock(mutex_);
    auto found = entries_.find(id);
    if (found == entries_.end()) return false;
    signal = std::move(found->second);
    entries_.erase(found);
  }
  return signal->end(JobSignal::State::fired);
}

}  // namespace sondrel
