#pragma once
// In-process endpoint overrides for service tests: while alive, the traffic of
// the given hosts goes to a fixture server; the previous overrides return when
// it ends.

#include <map>
#include <string>
#include <vector>

#include "tests/support/fixture_server.h"

namespace sondrel::testing {

class RoutedHosts {
 public:
  RoutedHosts(const std::vector<std::string>& hosts, const FixtureServer& server);
  ~RoutedHosts();
  RoutedHosts(const RoutedHosts&) = delete;
  RoutedHosts& operator=(const RoutedHosts&) = delete;

 private:
  std::map<std::string, std::string> previous_;
};

}  // namespace sondrel::testing
