/*
 * Implements cancellation through one CancelState shared by a source, its tokens and their
 * registrations. Registering and firing take the same mutex, so a callback is either in the map
 * when cancel() empties it or is run by onCancel itself. Callbacks run outside the lock in both
 * cases.
 */
#include "core/runtime/cancel.h"

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

namespace sondrel {
namespace detail {

struct CancelState {
  // Atomic so that fired() can read it without the mutex, which guards the id counter and the map.
  std::atomic<bool> fired{false};
  std::mutex mutex;
  // Starts at 1 because id 0 marks a registration with nothing attached.
  std::uint64_t nextId = 1;
  std::map<std::uint64_t, std::function<void()>> callbacks;
};

}  // namespace detail

CancelRegistration::CancelRegistration(std::shared_ptr<detail::CancelState> state, std::uint64_t id)
    : state_(std::move(state)), id_(id) {}

CancelRegistration::CancelRegistration(CancelRegistration&& other) noexcept
    : state_(std::move(other.state_)), id_(other.id_) {
  other.id_ = 0;
}

CancelRegistration& CancelRegistration::operator=(CancelRegistration&& other) noexcept {
  if (this != &other) {
    // The callback held so far is detached first; otherwise it would stay in the map with no
    // registration left to remove it.
    detach();
    state_ = std::move(other.state_);
    id_ = other.id_;
    other.id_ = 0;
  }
  return *this;
}

CancelRegistration::~CancelRegistration() { detach(); }

void CancelRegistration::detach() {
  if (state_ && id_ != 0) {
    std::lock_guard lock(state_->mutex);
    // After the source has fired the map is empty, and erasing an unknown id does nothing.
    state_->callbacks.erase(id_);
  }
  state_.reset();
  id_ = 0;
}

bool CancelToken::fired() const { return state_ && state_->fired.load(); }

CancelRegistration CancelToken::onCancel(std::function<void()> callback) const {
  if (!state_) return {};
  {
    std::lock_guard lock(state_->mutex);
    if (!state_->fired.load()) {
      auto id = state_->nextId++;
      state_->callbacks.emplace(id, std::move(callback));
      return CancelRegistration(state_, id);
    }
  }
  // Reached when the source had already fired. The lock is released by now, so the callback may
  // use the same token or source without deadlocking.
  callback();
  return {};
}

CancelSource::CancelSource() : state_(std::make_shared<detail::CancelState>()) {}

bool CancelSource::fired() const { return state_->fired.load(); }

void CancelSource::cancel() {
  std::vector<std::function<void()>> toRun;
  {
    std::lock_guard lock(state_->mutex);
    // exchange answers the old value, so a second call returns here and no callback runs twice.
    if (state_->fired.exchange(true)) return;
    for (auto& [id, callback] : state_->callbacks) toRun.push_back(std::move(callback));
    state_->callbacks.clear();
  }
  for (auto& callback : toRun) callback();
}

}  // namespace sondrel
