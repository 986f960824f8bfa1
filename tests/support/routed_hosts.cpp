/*
 * Adds the hosts to a copy of the process-wide overrides and puts the saved map back on
 * destruction, so nested objects must end in reverse order.
 */
#include "tests/support/routed_hosts.h"

#include "core/runtime/endpoints.h"

namespace sondrel::testing {

RoutedHosts::RoutedHosts(const std::vector<std::string>& hosts, const FixtureServer& server) {
  auto& endpoints = Endpoints::global();
  previous_ = endpoints.overrides();
  auto overrides = previous_;
  for (auto& host : hosts) overrides[host] = server.baseUrl();
  endpoints.set(std::move(overrides));
}

RoutedHosts::~RoutedHosts() {
  Endpoints::global().set(std::move(previous_));
}

}  // namespace sondrel::testing
