#include "core/runtime/app_loop.h"

#include <asio/detached.hpp>
#include <asio/post.hpp>
#include <cassert>
#include <stdexcept>

namespace sondrel {
namespace {
AppLoop* currentLoop = nullptr;

Task<void> settleVoid(Task<void> task, std::exception_ptr& error, bool& done) {
  try {
    co_await std::move(task);
  } catch (...) {
    error = std::current_exception();
  }
  done = true;
}
}  // namespace

AppLoop::AppLoop() : pool_(4), appThread_(std::this_thread::get_id()), previous_(currentLoop) {
  currentLoop = this;
}

AppLoop::~AppLoop() {
  // Worker threads may still post results; let them finish before the
  // context they post to goes away.
  pool_.join();
  currentLoop = previous_;
}

AppLoop& AppLoop::current() {
  if (!currentLoop) throw std::logic_error("no app loop");
  return *currentLoop;
}

void AppLoop::run(Task<void> task) {
  std::exception_ptr error;
  bool done = false;
  asio::co_spawn(context_, settleVoid(std::move(task), error, done), asio::detached);
  drive(done);
  if (error) std::rethrow_exception(error);
}

void AppLoop::drive(const bool& done) {
  appThread_ = std::this_thread::get_id();
  // Work from other threads may arrive while the queue is empty.
  auto guard = asio::make_work_guard(context_);
  context_.restart();
  while (!done) context_.run_one();
}

void AppLoop::runForever() {
  appThread_ = std::this_thread::get_id();
  auto guard = asio::make_work_guard(context_);
  context_.restart();
  context_.run();
}

void AppLoop::stop() { context_.stop(); }

Task<void> yieldNow() {
  co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
}

}  // namespace sondrel
