#pragma once
// The core's gateway to the host's tool runs and downloads: each call gets a
// fresh id, the host's events reach the caller's callbacks by that id, and a
// cancellation token that fires during the call asks the host to cancel.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/runtime/cancel.h"
#include "core/runtime/future.h"
#include "core/runtime/task.h"
#include "host/host.h"

namespace sondrel {

using LineCallback = std::function<void(const std::string& line)>;
using ProgressCallback =
    std::function<void(std::int64_t received, std::optional<std::int64_t> total)>;

struct DownloadOptions {
  ProgressCallback onProgress;
  CancelToken signal;
  std::optional<std::string> sha256;
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::int64_t> maxBytes;
};

class HostClient {
 public:
  // Takes over the host's events for as long as it lives.
  explicit HostClient(Host& host);
  ~HostClient();
  HostClient(const HostClient&) = delete;
  HostClient& operator=(const HostClient&) = delete;

  Host& host() { return host_; }

  // Runs a tool; a cancelled run answers normally with `killed` set.
  Task<RunResult> run(std::string program, std::vector<std::string> args, LineCallback onLine = {},
                      CancelToken signal = {}, std::string purpose = "download");
  // Asks the host to stop every tool run under way and waits until each has
  // ended: nothing of ours may run on beside a process that replaces us.
  Task<void> stopRuns();
  // Downloads `url` into `dest`; answers the number of bytes.
  Task<std::int64_t> download(std::string url, std::string dest, DownloadOptions options = {});

 private:
  // A token that fires later sends one cancel for the id, without waiting
  // for its answer; one that has already fired sends none.
  CancelRegistration cancelOnFire(const CancelToken& signal, const std::string& id);

  Host& host_;
  std::int64_t runCounter_ = 0;
  std::int64_t downloadCounter_ = 0;
  std::map<std::string, LineCallback> lineListeners_;
  // Each run under way, settled when it has ended.
  std::map<std::string, Future<void>> runs_;
  std::map<std::string, ProgressCallback> progressListeners_;
};

}  // namespace sondrel
