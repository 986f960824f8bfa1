#pragma once
// Every way a download can fail, with the message the user sees and whether
// the queue tries the item again.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace sondrel::pipeline {

struct FailureClassInfo {
  std::string_view name;
  std::string_view message;  // empty where the message is built per failure
  bool retried;
};

// The whole vocabulary of failure classes.
const FailureClassInfo* failureClassInfo(std::string_view failureClass);
bool isRetried(std::string_view failureClass);

class DownloadError : public std::runtime_error {
 public:
  DownloadError(std::string message, std::string failureClass)
      : std::runtime_error(std::move(message)), failureClass(std::move(failureClass)) {}
  // An error of a class whose message is fixed.
  static DownloadError of(std::string_view failureClass);

  std::string failureClass;
  // How long the site says its block lasts ("for up to an hour"), when it says.
  std::optional<std::int64_t> statedWaitMs;
};

// The error class of a failed engine run, from its error output.
DownloadError classifyFailure(std::string_view errorText);

}  // namespace sondrel::pipeline
