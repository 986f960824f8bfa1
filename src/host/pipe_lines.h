#pragma once
// Reading a child's output pipe as text lines, on either system's Asio stream.

#include <array>
#include <asio/buffer.hpp>
#include <asio/redirect_error.hpp>
#include <asio/use_awaitable.hpp>
#include <memory>
#include <string>
#include <system_error>

#include "host/output_lines.h"
#include "host/tool_runner.h"

namespace sondrel {

// Hands each line to `onLine` (and to `tail`, for the error output) until the
// pipe closes; the last line without a line end counts too.
template <class Pipe>
Task<void> readLines(Pipe pipe, LineSink onLine, std::shared_ptr<ErrorTail> tail) {
  std::array<char, 8192> buffer;
  LineSplitter splitter;
  LineSplitter::Emit emit = [&](std::string line) {
    if (tail) tail->append(line);
    onLine(line);
  };
  for (;;) {
    std::error_code error;
    auto count = co_await pipe.async_read_some(asio::buffer(buffer),
                                               asio::redirect_error(asio::use_awaitable, error));
    splitter.feed({buffer.data(), count}, emit);
    if (error) break;
  }
  splitter.finish(emit);
}

}  // namespace sondrel
