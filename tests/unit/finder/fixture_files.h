#pragma once
// Reading the repository's test fixtures from the finder's tests.

#include <string>

namespace sondrel::testing {

// tests/fixtures/<relative> of the source tree: SONDREL_SOURCE_DIR, else the
// tree this file was compiled from.
std::string fixturePath(const std::string& relative);
std::string fixtureText(const std::string& relative);

}  // namespace sondrel::testing
