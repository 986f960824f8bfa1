// settings.json as a user or another program may have left it, loaded the
// way every start loads it: the record always holds usable values, and what
// is saved back loads again unchanged.

#include <filesystem>

#include "core/pipeline/settings.h"
#include "core/runtime/app_loop.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_host.h"

using namespace sondrel;
using sondrel::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static AppLoop loop;
  static testing::TempFolder folder;
  static testing::TestHost host(folder.path());
  const std::string dataDir = folder / "data";
  std::filesystem::remove_all(dataDir);
  std::filesystem::create_directories(dataDir);
  testing::writeWholeFile(dataDir + "/settings.json", sondrel::fuzz::textOf(data, size));

  pipeline::SettingsStore store(host);
  const pipeline::Settings loaded = loop.run(store.loadSettings());
  require(loaded.is_object(), "the settings are an object");
  const pipeline::SettingsView view{loaded};
  const int concurrency = view.concurrency();
  require(concurrency >= 1 && concurrency <= 8, "between one and eight downloads at once");
  require(loaded["concurrency"] == concurrency, "the record holds the concurrency in use");
  view.downloadDir(), view.lyrics(), view.theme(), view.sidebar(), view.format();

  const pipeline::Settings saved = loop.run(store.saveSettings(Json{{"theme", "light"}}));
  loop.run(store.flush());
  pipeline::SettingsStore again(host);
  require(loop.run(again.loadSettings()) == saved, "saved settings load unchanged");
  return 0;
}
