#pragma once
// The self-test request that SONDREL_SELFTEST names, read once. The page
// reads and writes no file of its own choosing: what it may decode, encode,
// play, reveal or fetch during a self-test, and where the report goes, are
// what this request names.

#include <optional>
#include <string>

#include "core/runtime/json.h"
#include "core/runtime/task.h"
#include "host/host.h"

namespace sondrel::app {

class SelfTestRequest {
 public:
  explicit SelfTestRequest(Host& host) : host_(host) {}

  // The request, or null when no self-test was asked for. A missing file
  // counts as an empty request. Throws when the text is not a JSON object
  // or names no report file: the page then starts as usual.
  Task<Json> load();

  // Whether a loaded request lists `path` under "decode".
  bool namesDecode(const std::string& path) const;
  // Whether a loaded request's "encode" is exactly this pair.
  bool namesEncode(const std::string& source, const std::string& dest) const;
  // The text after `prefix` in the request's scenario, up to the first "|"
  // when `wholeText` is false; none when the scenario has another prefix.
  std::optional<std::string> scenarioArgument(const std::string& prefix,
                                              bool wholeText = true) const;
  // Where the report goes; throws when no request was loaded.
  const std::string& reportPath() const;

 private:
  Host& host_;
  bool loaded_ = false;
  Json request_;  // null: no self-test
  std::string out_;
};

}  // namespace sondrel::app
