#pragma once
// Coroutine type of the core. Every asynchronous operation returns a Task and
// runs on the app thread; see app_loop.h.

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/use_awaitable.hpp>

namespace sondrel {

template <class T = void>
using Task = asio::awaitable<T, asio::any_io_executor>;

}  // namespace sondrel
