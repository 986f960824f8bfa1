#include <gtest/gtest.h>

#include "host/updater/updater.h"
#include "tests/unit/app/app_kit.h"

namespace sondrel::app::testing {
namespace {

std::string failure(const CommandAnswer& answer) {
  return answer.ok ? "answered " + answer.body.dump() : answer.body.value("error", "");
}

TEST(UpdateCommands, AProgramWithoutUpdaterOffersNothingAndRefusesTheRest) {
  AppKit kit;
  kit.start();
  auto check = kit.call("update_check");
  EXPECT_TRUE(check.ok);
  EXPECT_EQ(check.body, nullptr);
  for (const char* command : {"update_download", "update_install", "restart"})
    EXPECT_EQ(failure(kit.call(command)), "this program does not update itself") << command;
}

TEST(UpdateCommands, ReachTheUpdater) {
  AppKit kit;
  updater::UpdaterConfig config;
  config.manifestUrl = "http://127.0.0.1:9/downloads/latest.json";
  config.publicKey = "key";
  config.currentVersion = "0.2.1";
  // Not an install of its own: checks offer nothing without asking anyone.
  config.programPath = kit.temp / "build/bin/missing-program";
  updater::Updater updater(kit.host, config);
  kit.updater = &updater;
  kit.start();
  auto check = kit.call("update_check");
  EXPECT_TRUE(check.ok);
  EXPECT_EQ(check.body, nullptr);
  EXPECT_EQ(failure(kit.call("update_download")), "no update has been found to download");
  EXPECT_EQ(failure(kit.call("update_install")), "no update has been downloaded to install");
#ifdef _WIN32
  EXPECT_TRUE(failure(kit.call("restart")).starts_with("the new version cannot start: "));
#else
  EXPECT_EQ(failure(kit.call("restart")),
            "the new version cannot start: No such file or directory");
#endif
}

}  // namespace
}  // namespace sondrel::app::testing
