#pragma once
// Fixture files and canned Spotify embed pages for the catalogue's tests.

#include <string>

#include "core/runtime/json.h"

namespace sondrel::catalogue::fixtures {

// The text of tests/fixtures/<relative>.
std::string fixtureText(const std::string& relative);

// An embed page carrying `entity` the way Spotify's embed pages do.
std::string embedPage(const Json& entity);

}  // namespace sondrel::catalogue::fixtures
