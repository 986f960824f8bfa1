/*
 * Carries a function from a coroutine to the thread running GLib's default main loop, and brings
 * its answer back. `onMainThread` suspends its caller and hands the work over as a heap-allocated
 * callback. When the work calls `done`, the caller resumes through its own executor, not on the
 * thread that called `done`.
 */
#include "app_shell/platform/main_thread.h"

#include <glib.h>

#include <asio/async_result.hpp>
#include <asio/post.hpp>
#include <memory>
#include <stdexcept>

namespace sondrel::platform {

namespace {
gboolean runOnce(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  // Removes the source after one run; otherwise the loop would call the work again.
  return G_SOURCE_REMOVE;
}
void deleteWork(gpointer data) {
  delete static_cast<std::function<void()>*>(data);
}
}  // namespace

std::exception_ptr glibError(const char* message) {
  return std::make_exception_ptr(std::runtime_error(message ? message : "unknown error"));
}

Task<std::optional<std::string>> onMainThread(std::function<void(Done done)> work) {
  co_return co_await asio::async_initiate<const asio::use_awaitable_t<>&,
                                          void(std::exception_ptr, std::optional<std::string>)>(
      [](auto handler, std::function<void(Done)> work) {
        // `std::function` must be copyable but the coroutine's handler can only be moved, so the
        // copies of `done` share one.
        auto shared = std::make_shared<decltype(handler)>(std::move(handler));
        Done done = [shared](std::exception_ptr error, std::optional<std::string> value) {
          auto executor = asio::get_associated_executor(*shared);
          asio::post(executor, [shared, error, value = std::move(value)]() mutable {
            (*shared)(error, std::move(value));
          });
        };
        // Called from the thread that already owns the default context, this runs the work at once
        // instead of queueing it.
        g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, runOnce,
                                   new std::function<void()>([work, done] { work(done); }),
                                   deleteWork);
      },
      asio::use_awaitable, std::move(work));
}

}  // namespace sondrel::platform
