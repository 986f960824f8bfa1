/*
 * Turns the result of the browser's process into the error text to report, or none for an ordinary
 * end.
 */
#include "app_shell/platform/browser/window_lifetime.h"

namespace sondrel::platform {

namespace {
// The browser says why it could not open in its last words.
std::string lastLine(const std::string& text) {
  // "a\nno display \n" gives "no display": trailing blanks are passed over first, then the newline
  // before the remaining text marks the start.
  auto end = text.find_last_not_of("\r\n \t");
  if (end == std::string::npos) return "";
  auto start = text.find_last_of('\n', end);
  start = start == std::string::npos ? 0 : start + 1;
  return text.substr(start, end + 1 - start);
}
}  // namespace

std::optional<std::string> windowEndFailure(const RunResult& result, bool stoppedByUs) {
  // A missing exit code does not equal 0, so it counts as a failure too.
  if (stoppedByUs || result.code == 0) return std::nullopt;
  std::string failure = result.code
                            ? "the browser window ended with status " + std::to_string(*result.code)
                            : std::string("the browser window was stopped");
  auto reason = lastLine(result.stderrText);
  if (!reason.empty()) failure += ": " + reason;
  return failure;
}

}  // namespace sondrel::platform
