#pragma once
// Turning a child's output streams into text lines, and keeping the tail of
// its error output.

#include <functional>
#include <string>
#include <string_view>

namespace sondrel {

// Splits a byte stream at line feeds. A trailing carriage return is removed,
// invalid UTF-8 becomes U+FFFD, and a last line without line end still counts.
// A line is kept to its first `longest` bytes, the rest dropped up to its line
// feed: a child writing without line ends cannot make us hold all it writes.
class LineSplitter {
 public:
  using Emit = std::function<void(std::string line)>;

  explicit LineSplitter(std::size_t longest = 64 * 1024) : longest_(longest) {}

  void feed(std::string_view bytes, const Emit& emit);
  // Ends the stream: emits what is left as a last line.
  void finish(const Emit& emit);

 private:
  void emitLine(std::string_view line, const Emit& emit);
  void keep(std::string_view bytes);
  std::size_t longest_;
  std::string pending_;
};

// The last lines of the error output, each followed by a line feed, at most
// `limit` bytes and always starting on a character boundary.
class ErrorTail {
 public:
  explicit ErrorTail(std::size_t limit = 20'000) : limit_(limit) {}

  void append(std::string_view line);
  std::string text() const;

 private:
  void trimTo(std::string& text) const;
  std::size_t limit_;
  std::string text_;
};

}  // namespace sondrel
