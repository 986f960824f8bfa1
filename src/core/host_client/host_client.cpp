/*
 * Gives each tool run and download an id and uses it to route the host's events to the caller's
 * callback. The listener is registered before the host is called and removed when the coroutine
 * ends, by return or by exception. Runs are also entered in runs_, which lets stopRuns wait for
 * them. The client must outlive its calls, since their coroutines use its members.
 */
#include "core/host_client/host_client.h"

#include "core/runtime/clock.h"
#include "core/runtime/future.h"

namespace sondrel {
namespace {

// Removes a listener when the call ends, however it ends.
template <class Map>
class ListenerScope {
 public:
  ListenerScope(Map& listeners, std::string id) : listeners_(listeners), id_(std::move(id)) {}
  // Erasing an id that was never entered does nothing, so a call without a callback needs no
  // special case.
  ~ListenerScope() { listeners_.erase(id_); }
  ListenerScope(const ListenerScope&) = delete;
  ListenerScope& operator=(const ListenerScope&) = delete;

 private:
  Map& listeners_;
  std::string id_;
};

}  // namespace

HostClient::HostClient(Host& host) : host_(host) {
  HostEvents events;
  // Events whose id has no listener (no callback, or the call has ended)
  // are dropped.
  events.runLine = [this](const std::string& id, const std::string& line) {
    auto found = lineListeners_.find(id);
    if (found != lineListeners_.end()) found->second(line);
  };
  events.downloadProgress = [this](const std::string& id, std::int64_t received,
                                   std::optional<std::int64_t> total) {
    auto found = progressListeners_.find(id);
    if (found != progressListeners_.end()) found->second(received, total);
  };
  host_.setEvents(std::move(events));
}

HostClient::~HostClient() {
  // The installed handlers capture this, so they are replaced before the object goes away.
  host_.setEvents({});
}

CancelRegistration HostClient::cancelOnFire(const CancelToken& signal, const std::string& id) {
  if (signal.fired()) return {};
  // Captures the host pointer and a copy of the id instead of this, so the cancel does not depend
  // on the client. The host must still exist when the token fires.
  Host* host = &host_;
  return signal.onCancel([host, id] { spawn(host->cancel(id)); });
}

Task<RunResult> HostClient::run(std::string program, std::vector<std::string> args,
                                LineCallback onLine, CancelToken signal, std::string purpose) {
  // The counter tells apart the calls of one client; it restarts with each new client, and the
  // time sets those ids apart.
  auto id = "run-" + std::to_string(++runCounter_) + "-" + std::to_string(nowMs());
  if (onLine) lineListeners_[id] = std::move(onLine);
  ListenerScope scope(lineListeners_, id);
  auto registration = cancelOnFire(signal, id);
  Future<void> ended;
  runs_.emplace(id, ended);
  std::exception_ptr error;
  RunResult result;
  // A failure is held back so that the entry is erased and the future resolved on both paths.
  // Otherwise stopRuns would wait forever for a run that threw.
  try {
    result = co_await host_.runTool(RunRequest{id, std::move(program), std::move(args), purpose});
  } catch (...) {
    error = std::current_exception();
  }
  // Erased before resolving, so whoever wakes up on the future no longer finds this run in the
  // map.
  runs_.erase(id);
  ended.resolve();
  if (error) std::rethrow_exception(error);
  co_return result;
}

Task<void> HostClient::stopRuns() {
  // Iterates over a copy, because runs erase their own entries while this coroutine is suspended.
  // Runs started after this point are not covered.
  auto running = runs_;
  // Every run is asked to stop before the first wait, so none carries on while another is winding
  // down.
  for (const auto& [id, ended] : running) co_await host_.cancel(id);
  for (const auto& [id, ended] : running) co_await ended.wait();
}

Task<std::int64_t> HostClient::download(std::string url, std::string dest,
                                        DownloadOptions options) {
  auto id = "dl-" + std::to_string(++downloadCounter_) + "-" + std::to_string(nowMs());
  if (options.onProgress) progressListeners_[id] = std::move(options.onProgress);
  // Downloads are not entered in runs_, so stopRuns neither cancels them nor waits for them.
  ListenerScope scope(progressListeners_, id);
  auto registration = cancelOnFire(options.signal, id);
  co_return co_await host_.download(DownloadRequest{id, std::move(url), std::move(dest),
                                                    std::move(options.sha256),
                                                    std::move(options.headers), options.maxBytes});
}

}  // namespace sondrel
