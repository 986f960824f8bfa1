#pragma once
// The app loop: one thread runs all core state. Blocking work goes to a small
// pool of worker threads (see blocking.h) and resumes here.

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/thread_pool.hpp>
#include <exception>
#include <optional>
#include <thread>

#include "core/runtime/task.h"

namespace sondrel {

class AppLoop {
 public:
  AppLoop();
  ~AppLoop();
  AppLoop(const AppLoop&) = delete;
  AppLoop& operator=(const AppLoop&) = delete;

  // The loop created last that is still alive.
  static AppLoop& current();

  asio::io_context& context() { return context_; }
  asio::any_io_executor executor() { return context_.get_executor(); }
  asio::thread_pool& blockingPool() { return pool_; }
  bool onAppThread() const { return std::this_thread::get_id() == appThread_; }

  // Runs the loop on the calling thread until the task finishes; answers its
  // value or throws its exception.
  template <class T>
  T run(Task<T> task) {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    asio::co_spawn(context_, settle(std::move(task), value, error, done), asio::detached);
    drive(done);
    if (error) std::rethrow_exception(error);
    return std::move(*value);
  }
  void run(Task<void> task);

  // Runs the loop until stop() is called (the app's main loop).
  void runForever();
  void stop();

 private:
  template <class T>
  static Task<void> settle(Task<T> task, std::optional<T>& value, std::exception_ptr& error,
                           bool& done) {
    try {
      value.emplace(co_await std::move(task));
    } catch (...) {
      error = std::current_exception();
    }
    done = true;
  }
  void drive(const bool& done);

  asio::io_context context_;
  asio::thread_pool pool_;
  std::thread::id appThread_;
  AppLoop* previous_;
};

// Gives other ready work on the app thread a turn.
Task<void> yieldNow();

}  // namespace sondrel
