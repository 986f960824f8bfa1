/*
 * Finds test fixtures in the source tree and reads them whole, so that tests needn't depend on
 * their working directory.
 */
#include "tests/unit/finder/fixture_files.h"

#include <cstdlib>
#include <filesystem>

#include "tests/support/temp_folder.h"

namespace sondrel::testing {

std::string fixturePath(const std::string& relative) {
  const char* source = std::getenv("SONDREL_SOURCE_DIR");
  // Without the variable, climbs three folders from this source's own: finder, unit, tests.
  std::filesystem::path root = source ? std::filesystem::path(source)
                                      : std::filesystem::path(__FILE__).parent_path() / "../../..";
  return (root / "tests/fixtures" / relative).string();
}

std::string fixtureText(const std::string& relative) {
  return readWholeFile(fixturePath(relative));
}

}  // namespace sondrel::testing
