/*
 * Loads fixture text from the source tree and builds a minimal embed page around a given entity.
 */
#include "tests/unit/catalogue/catalogue_fixtures.h"

#include <cstdlib>
#include <filesystem>

#include "tests/support/temp_folder.h"

namespace sondrel::catalogue::fixtures {

std::string fixtureText(const std::string& relative) {
  std::filesystem::path root;
  if (const char* source = std::getenv("SONDREL_SOURCE_DIR")) {
    root = source;
  } else {
    // Four steps up from this file: catalogue, unit, tests, then the root. Moving the file to
    // another depth changes the number of steps.
    root = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path();
  }
  return testing::readWholeFile((root / "tests/fixtures" / relative).string());
}

// Readers find the entity under props.pageProps.state.data.entity.
std::string embedPage(const Json& entity) {
  Json document = {{"props", {{"pageProps", {{"state", {{"data", {{"entity", entity}}}}}}}}}};
  return "<html><body><script id=\"__NEXT_DATA__\" type=\"application/json\">" + document.dump() +
         "</script></body></html>";
}

}  // namespace sondrel::catalogue::fixtures
