// Downloads a 200 MB file from the loopback fixture server and reports how
// far the peak resident memory rose above the process's baseline (goal:
// under 10 MB, however large the file).

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "core/runtime/app_loop.h"
#include "host/downloader.h"
#include "tests/support/fixture_server.h"
#include "tests/support/temp_folder.h"

namespace {

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM").
long statusKb(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  return -1;
}

// Lets the peak start again from the current size.
void resetPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

}  // namespace

int main() {
  using namespace sondrel;
  using testing::FixtureRequest;
  using testing::FixtureResponse;
  constexpr std::uint64_t size = 200'000'000;

  testing::FixtureServer server;
  server.handle("GET", "/file", [](const FixtureRequest& request) {
    return FixtureResponse::generatedFile(request, size);
  });
  server.handle("GET", "/warm", [](const FixtureRequest& request) {
    return FixtureResponse::generatedFile(request, 1'000'000);
  });
  testing::TempFolder folder;
  AppLoop loop;
  Cancels cancels;
  int events = 0;
  ProgressSink count = [&events](std::int64_t, std::optional<std::int64_t>) { ++events; };

  // A first small download sets up the client library, the worker threads
  // and the server's threads, which belong to the baseline.
  loop.run(downloadFile({"warm", server.baseUrl() + "/warm", folder / "warm", {}, {}, {}}, cancels,
                        count));
  resetPeak();
  long baseline = statusKb("VmRSS");

  events = 0;
  auto start = std::chrono::steady_clock::now();
  auto written = loop.run(downloadFile(
      {"file", server.baseUrl() + "/file", folder / "file", {}, {}, {}}, cancels, count));
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  long peak = statusKb("VmHWM");

  std::printf("bytes written          %lld\n", static_cast<long long>(written));
  std::printf("time                   %.2f s (%.0f MB/s)\n", seconds, written / seconds / 1e6);
  std::printf("progress events        %d\n", events);
  std::printf("baseline RSS           %.1f MB\n", baseline / 1024.0);
  std::printf("peak RSS               %.1f MB\n", peak / 1024.0);
  std::printf("peak growth            %.2f MB (goal: under 10 MB)\n", (peak - baseline) / 1024.0);
  return peak - baseline < 10 * 1024 ? 0 : 1;
}
