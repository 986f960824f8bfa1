#pragma once
// Concurrent callers asking for the same key share one lookup. What happens to
// a settled lookup is the call site's choice: forget it, keep successes only,
// or keep everything (failures included).

#include <map>

#include "core/runtime/future.h"

namespace sondrel {

enum class KeepResults { none, successes, all };

template <class K, class T>
class Shared {
 public:
  explicit Shared(KeepResults keep = KeepResults::none) : keep_(keep) {}
  Shared(const Shared&) = delete;
  Shared& operator=(const Shared&) = delete;

  // Joins the lookup in flight (or kept) for the key, or starts `lookup()`.
  template <class F>
  Task<T> get(K key, F lookup) {
    auto found = entries_.find(key);
    if (found != entries_.end()) {
      Future<T> joined = found->second;
      co_return co_await joined.wait();
    }
    // A lookup that never waits settles, and leaves the map, within co_spawn.
    Future<T> started;
    entries_.emplace(key, started);
    asio::co_spawn(AppLoop::current().executor(), fill(key, started, std::move(lookup)),
                   asio::detached);
    co_return co_await started.wait();
  }

  bool has(const K& key) const { return entries_.count(key) != 0; }
  void forget(const K& key) { entries_.erase(key); }
  void clear() { entries_.clear(); }

 private:
  template <class F>
  Task<void> fill(K key, Future<T> future, F lookup) {
    bool succeeded = true;
    try {
      if constexpr (std::is_void_v<T>) {
        co_await lookup();
        future.resolve();
      } else {
        future.resolve(co_await lookup());
      }
    } catch (...) {
      succeeded = false;
      future.reject(std::current_exception());
    }
    bool keep = keep_ == KeepResults::all || (succeeded && keep_ == KeepResults::successes);
    auto found = entries_.find(key);
    if (!keep && found != entries_.end() && found->second.sameAs(future)) entries_.erase(found);
  }

  KeepResults keep_;
  std::map<K, Future<T>> entries_;
};

}  // namespace sondrel
