#pragma once
// One-shot cancellation: a CancelSource fires once, its tokens see it and run
// their callbacks. Core code fires sources on the app thread only; fired() may
// be read from any thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>

namespace sondrel {

class Cancelled : public std::runtime_error {
 public:
  Cancelled() : std::runtime_error("cancelled") {}
};

namespace detail {
struct CancelState;
}

// Keeps a callback attached while alive; destroying it detaches the callback.
class CancelRegistration {
 public:
  CancelRegistration() = default;
  CancelRegistration(std::shared_ptr<detail::CancelState> state, std::uint64_t id);
  CancelRegistration(CancelRegistration&& other) noexcept;
  CancelRegistration& operator=(CancelRegistration&& other) noexcept;
  CancelRegistration(const CancelRegistration&) = delete;
  CancelRegistration& operator=(const CancelRegistration&) = delete;
  ~CancelRegistration();
  void detach();

 private:
  std::shared_ptr<detail::CancelState> state_;
  std::uint64_t id_ = 0;
};

class CancelToken {
 public:
  // A token that never fires.
  CancelToken() = default;
  explicit CancelToken(std::shared_ptr<detail::CancelState> state) : state_(std::move(state)) {}

  bool fired() const;
  bool canFire() const { return state_ != nullptr; }
  void throwIfFired() const {
    if (fired()) throw Cancelled();
  }
  // Runs the callback once when the source fires; at once when it already has.
  [[nodiscard]] CancelRegistration onCancel(std::function<void()> callback) const;

 private:
  std::shared_ptr<detail::CancelState> state_;
};

class CancelSource {
 public:
  CancelSource();
  CancelToken token() const { return CancelToken(state_); }
  bool fired() const;
  // Fires once; later calls do nothing. Callbacks run on the calling thread.
  void cancel();

 private:
  std::shared_ptr<detail::CancelState> state_;
};

}  // namespace sondrel
