#include "tests/unit/pipeline/engine_kit.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "core/pipeline/script_runtime.h"
#include "tests/support/temp_folder.h"

namespace sondrel::pipeline {
namespace fs = std::filesystem;

std::string fakeRuntimePath() {
  const char* source = std::getenv("SONDREL_SOURCE_DIR");
  // Without the variable the path is found from this source file: up from tests/unit/pipeline to
  // tests, then into support.
  return source ? std::string(source) + "/tests/support/fake-qjs"
                : (fs::path(__FILE__).parent_path() / "../../support/fake-qjs").string();
}

std::string fakeRuntimeScript() {
  return sondrel::testing::readWholeFile(fakeRuntimePath());
}

void placeFakeRuntime(const std::string& path) {
  fs::create_directories(fs::path(path).parent_path());
  fs::copy_file(fakeRuntimePath(), path, fs::copy_options::overwrite_existing);
  fs::permissions(path, fs::perms::owner_all);
}

std::string runtimeReleasePath() {
  return std::string("/repos/quickjs-ng/quickjs/releases/tags/") + kPinnedRuntimeRelease;
}

std::string runtimeDownloadPath(const std::string& asset) {
  return std::string("/quickjs-ng/quickjs/releases/download/") + kPinnedRuntimeRelease + "/" +
         asset;
}

Json runtimeRelease(const std::string& asset, const Json& digest) {
  Json wanted{{"name", asset}, {"size", 1234}};
  if (!digest.is_null()) wanted["digest"] = digest;
  // The neighbour comes first and its name begins with the asset's, so taking the first entry or
  // matching by prefix picks the wrong digest.
  Json neighbour{{"name", asset + ".zip"}, {"digest", "sha256:" + std::string(64, 'c')}};
  return Json{{"tag_name", kPinnedRuntimeRelease}, {"assets", Json::array({neighbour, wanted})}};
}

}  // namespace sondrel::pipeline
