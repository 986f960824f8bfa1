#include "tests/unit/finder/fixture_files.h"

#include <cstdlib>
#include <filesystem>

#include "tests/support/temp_folder.h"

namespace sondrel::testing {

std::string fixtureText(const std::string& relative) {
  const char* source = std::getenv("SONDREL_SOURCE_DIR");
  std::filesystem::path root = source ? std::filesystem::path(source)
                                      : std::filesystem::path(__FILE__).parent_path() / "../../..";
  return readWholeFile((root / "tests/fixtures" / relative).string());
}

}  // namespace sondrel::testing
