#include "core/app/hand_over.h"

#include <utility>

namespace sondrel::app {

namespace {
bool blank(const std::string& text) {
  return text.find_first_not_of(" \t\r\n") == std::string::npos;
}
}  // namespace

void HandOver::give(std::string text) {
  if (blank(text)) return;
  waiting_ = std::move(text);
  // A later launch outranks the text the process started with.
  startTextRead_ = true;
  events_.publish("open-text", Json::object());
}

Task<std::optional<std::string>> HandOver::take() {
  if (!startTextRead_) {
    startTextRead_ = true;
    auto start = co_await host_.envVar("SONDREL_OPEN");
    // Given while the variable was being read: that text wins.
    if (start && !blank(*start) && !waiting_) waiting_ = std::move(start);
  }
  co_return std::exchange(waiting_, std::nullopt);
}

}  // namespace sondrel::app
