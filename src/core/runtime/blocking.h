#pragma once
// Runs blocking work (file system, decoding, pipes) on the worker pool and
// resumes the calling coroutine on the app thread with the result.

#include <asio/async_result.hpp>
#include <asio/post.hpp>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

#include "core/runtime/app_loop.h"
#include "core/runtime/task.h"

namespace sondrel {

// Failure of a worker that threw something that is not an exception.
class BackgroundTaskFailed : public std::runtime_error {
 public:
  BackgroundTaskFailed() : std::runtime_error("background task failed") {}
};

namespace detail {
template <class T>
struct OffloadOutcome {
  std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
  std::exception_ptr error;
};
}  // namespace detail

template <class F>
auto offload(F work) -> Task<std::invoke_result_t<F>> {
  using T = std::invoke_result_t<F>;
  auto outcome = std::make_shared<detail::OffloadOutcome<T>>();
  std::function<void()> job = [outcome, work = std::move(work)]() mutable {
    try {
      if constexpr (std::is_void_v<T>) {
        work();
        outcome->value.emplace(true);
      } else {
        outcome->value.emplace(work());
      }
    } catch (const std::exception&) {
      outcome->error = std::current_exception();
    } catch (...) {
      outcome->error = std::make_exception_ptr(BackgroundTaskFailed());
    }
  };
  // The initiation captures nothing by reference: GCC 12 miscompiles
  // reference captures inside co_await expressions.
  co_await asio::async_initiate<const asio::use_awaitable_t<>&, void()>(
      [](auto handler, asio::thread_pool* pool, std::function<void()> job) {
        auto shared = std::make_shared<decltype(handler)>(std::move(handler));
        asio::post(*pool, [shared, job = std::move(job)]() mutable {
          job();
          job = nullptr;
          auto executor = asio::get_associated_executor(*shared);
          asio::post(executor, [shared] { (*shared)(); });
        });
      },
      asio::use_awaitable, &AppLoop::current().blockingPool(), std::move(job));
  if (outcome->error) std::rethrow_exception(outcome->error);
  if constexpr (!std::is_void_v<T>) co_return std::move(*outcome->value);
}

}  // namespace sondrel
