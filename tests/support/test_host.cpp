/*
 * Lays the host's folders out below one root and answers variables from a map alone, so the real
 * environment never shows through.
 */
#include "tests/support/test_host.h"

namespace sondrel::testing {

TestHost::TestHost(const std::string& root, std::optional<std::string> music) {
  dirs_.data = root + "/data";
  dirs_.tools = root + "/data/tools";
  dirs_.resources = root + "/resources";
  dirs_.music = std::move(music);
  dirs_.temp = root + "/data/work";
}

Task<std::optional<std::string>> TestHost::envVar(std::string name) {
  auto found = env_.find(name);
  if (found == env_.end()) co_return std::nullopt;
  co_return found->second;
}

Task<void> TestHost::writeText(std::string path, std::string text) {
  // Counted before the failure check, so textWrites() includes the writes that were made to fail.
  ++textWrites_;
  if (failingWrites) throw HostError(*failingWrites);
  co_await SystemHost::writeText(std::move(path), std::move(text));
}

}  // namespace sondrel::testing
