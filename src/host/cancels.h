#pragma once
// The registry of cancellable host jobs: job id -> one-shot signal. A job
// holds the receiving end for as long as it runs. Thread-safe; the lock is
// held only while an entry is inserted or removed.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace sondrel {

// The signal of one job. It ends either fired (cancel) or dropped (the id was
// registered again); the job decides what a dropped signal means to it.
class JobSignal {
 public:
  bool fired() const;
  bool dropped() const;
  // True once fired or dropped.
  bool ended() const;
  // Called once, on the thread that ends the signal (at once if ended).
  void onEnd(std::function<void()> callback);

 private:
  friend class Cancels;
  friend class JobReceiver;
  enum class State { live, fired, dropped };
  bool end(State state);

  mutable std::mutex mutex_;
  State state_ = State::live;
  bool listening_ = true;
  std::function<void()> callback_;
};

// The job's end of a signal; releasing it tells Cancels that nobody listens.
class JobReceiver {
 public:
  explicit JobReceiver(std::shared_ptr<JobSignal> signal) : signal_(std::move(signal)) {}
  JobReceiver(JobReceiver&&) = default;
  ~JobReceiver();
  JobSignal& signal() const { return *signal_; }
  bool owns(const std::shared_ptr<JobSignal>& signal) const { return signal == signal_; }

 private:
  std::shared_ptr<JobSignal> signal_;
};

class Cancels {
 public:
  // A fresh signal for the id; an older entry under it is dropped unfired.
  JobReceiver registerJob(const std::string& id);
  // Removes the entry of the receiver's job (not a newer one under the id).
  void unregisterJob(const std::string& id, const JobReceiver& receiver);
  // Removes the entry and fires it: true when the job still listened.
  bool cancel(const std::string& id);

 private:
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<JobSignal>> entries_;
};

}  // namespace sondrel
