#pragma once
// A state holder: one value, a version that grows with every change, and
// listeners called after each change. App thread only.

#include <cstdint>
#include <functional>
#include <map>

namespace sondrel {

template <class T>
class Store {
 public:
  using Listener = std::function<void(const T&, std::uint64_t version)>;

  explicit Store(T initial = T{}) : value_(std::move(initial)) {}

  const T& get() const { return value_; }
  std::uint64_t version() const { return version_; }

  void set(T value) {
    value_ = std::move(value);
    changed();
  }

  // Changes the value in place, then notifies.
  template <class F>
  void update(F change) {
    change(value_);
    changed();
  }

  // Answers the function that removes the listener. Following a store does
  // not change it, so a read-only holder may subscribe too.
  std::function<void()> subscribe(Listener listener) const {
    auto id = nextId_++;
    listeners_.emplace(id, std::move(listener));
    return [this, id] { listeners_.erase(id); };
  }

 private:
  void changed() {
    ++version_;
    // A listener may unsubscribe itself or others while being called.
    auto listeners = listeners_;
    for (auto& [id, listener] : listeners)
      if (listeners_.count(id)) listener(value_, version_);
  }

  T value_;
  std::uint64_t version_ = 0;
  mutable std::uint64_t nextId_ = 1;
  mutable std::map<std::uint64_t, Listener> listeners_;
};

}  // namespace sondrel
