#pragma once
// A one-shot result that any number of coroutines can wait for, like a
// promise: the building block of Serial, Shared and spawn(). Settled and
// awaited on the app thread; waiters resume through the loop, never inline.

#include <asio/async_result.hpp>
#include <asio/detached.hpp>
#include <asio/post.hpp>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "core/runtime/app_loop.h"
#include "core/runtime/cancel.h"
#include "core/runtime/task.h"

namespace sondrel {

namespace detail {
struct Unit {};
template <class T>
using Stored = std::conditional_t<std::is_void_v<T>, Unit, T>;
}  // namespace detail

template <class T>
class Future {
 public:
  Future() : state_(std::make_shared<State>()) {}

  bool settled() const { return state_->settled; }
  bool failed() const { return state_->settled && state_->error != nullptr; }
  bool sameAs(const Future& other) const { return state_ == other.state_; }

  template <class U = T>
  requires(!std::is_void_v<U>) void resolve(U value) {
    if (state_->settled) return;
    state_->value.emplace(std::move(value));
    settle();
  }
  template <class U = T>
  requires std::is_void_v<U>
  void resolve() {
    if (state_->settled) return;
    state_->value.emplace();
    settle();
  }
  void reject(std::exception_ptr error) {
    if (state_->settled) return;
    state_->error = error;
    settle();
  }

  // Waits until settled; answers a copy of the value or throws the error.
  Task<T> wait() const {
    auto state = state_;
    if (!state->settled) {
      co_await asio::async_initiate<const asio::use_awaitable_t<>&, void()>(
          [state](auto handler) {
            auto shared = std::make_shared<decltype(handler)>(std::move(handler));
            state->waiters.push_back([shared] {
              auto executor = asio::get_associated_executor(*shared);
              asio::post(executor, [shared] { (*shared)(); });
            });
          },
          asio::use_awaitable);
    }
    if (state->error) std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>) co_return *state->value;
  }

 private:
  struct State {
    bool settled = false;
    std::optional<detail::Stored<T>> value;
    std::exception_ptr error;
    std::vector<std::function<void()>> waiters;
  };

  void settle() {
    state_->settled = true;
    auto waiters = std::move(state_->waiters);
    for (auto& wake : waiters) wake();
  }

  std::shared_ptr<State> state_;
};

namespace detail {
template <class T>
Task<void> settleInto(Task<T> task, Future<T> future) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(task);
      future.resolve();
    } else {
      future.resolve(co_await std::move(task));
    }
  } catch (...) {
    future.reject(std::current_exception());
  }
}
}  // namespace detail

// Starts a task on the app loop without waiting for it.
template <class T>
Future<T> spawn(Task<T> task) {
  Future<T> future;
  asio::co_spawn(AppLoop::current().executor(), detail::settleInto(std::move(task), future),
                 asio::detached);
  return future;
}

// Waits for the task, or throws Cancelled as soon as the signal fires. The
// task itself goes on (others may share what it does); only this wait ends.
template <class T>
Task<T> unlessCancelled(Task<T> task, CancelToken signal) {
  signal.throwIfFired();
  Future<T> result = spawn(std::move(task));
  if (!signal.canFire()) co_return co_await result.wait();
  Future<T> first;
  asio::co_spawn(
      AppLoop::current().executor(),
      [](Future<T> from, Future<T> to) -> Task<void> {
        try {
          if constexpr (std::is_void_v<T>) {
            co_await from.wait();
            to.resolve();
          } else {
            to.resolve(co_await from.wait());
          }
        } catch (...) {
          to.reject(std::current_exception());
        }
      }(result, first),
      asio::detached);
  auto registration =
      signal.onCancel([first]() mutable { first.reject(std::make_exception_ptr(Cancelled())); });
  co_return co_await first.wait();
}

}  // namespace sondrel
