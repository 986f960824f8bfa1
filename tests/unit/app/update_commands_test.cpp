/*
 * Checks what the update commands answer to the page when there is nothing to update, and that a
 * restart waits for downloads. An Updater is built on the kit's host and handed over through
 * kit.updater before start(); a kit without one stands for a program that cannot update itself.
 * The refusals are compared by their full text, since that tells which check turned the command
 * down.
 */
#include <gtest/gtest.h>

#include "app_shell/updater/updater.h"
#include "tests/unit/app/app_kit.h"

namespace sondrel::app::testing {
namespace {

// Folds both outcomes into one string: an unexpected success becomes "answered ..." and shows its
// body in the failed comparison.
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
  // Each step needs the one before it: found, downloaded, installed. The error names the step that
  // has not happened.
  EXPECT_EQ(failure(kit.call("update_download")), "no update has been found to download");
  EXPECT_EQ(failure(kit.call("update_install")), "no update has been downloaded to install");
  EXPECT_EQ(failure(kit.call("restart")), "no update has been installed to restart into");
}

// Replacing the process mid-download left the old engine running beside
// the new run of the same item.
TEST(UpdateCommands, RestartIsRefusedWhileAnythingDownloads) {
  AppKit kit;
  updater::UpdaterConfig config;
  config.publicKey = "key";
  config.currentVersion = "0.2.1";
  config.programPath = kit.temp / "build/bin/missing-program";
  updater::Updater updater(kit.host, config);
  kit.updater = &updater;
  // The item is saved in mid-download and its batch is not done, so the core takes it up again at
  // start, and the hanging engine keeps it busy.
  kit.saveQueue({{"batches", {{{"id", "b1"}, {"title", "One"}, {"createdAt", 1}}}},
                 {"items",
                  {{{"key", "b1:t1"},
                    {"batchId", "b1"},
                    {"track", Json(track("t1", "First"))},
                    {"state", "downloading"}}}}});
  kit.engineHangs = true;
  kit.start();
  ASSERT_TRUE(kit.core->queue().busy());
  // This updater has nothing installed either, so getting this text instead of the updater's own
  // refusal shows that downloads are checked first.
  EXPECT_EQ(failure(kit.call("restart")),
            "downloads are under way: restart once they have finished");
  // The hanging run ends before the core does.
  kit.call("cancel_batch", {{"batchId", "b1"}});
  for (int turn = 0; turn < 100; ++turn) kit.loop.run(yieldNow());
}

}  // namespace
}  // namespace sondrel::app::testing
