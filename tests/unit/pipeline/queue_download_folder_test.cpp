// A download folder that cannot take the files fails each track with a
// message naming the folder, and is never made on the disk below a missing
// drive.

#include <gtest/gtest.h>

#include <filesystem>

#include "core/pipeline/download_queue.h"
#include "tests/unit/pipeline/queue_kit.h"

namespace sondrel::pipeline::testing {
namespace {
namespace fs = std::filesystem;

TEST(QueueDownloadFolder, AFolderThatCannotTakeTheFilesFailsTheTrackNamingIt) {
  struct Case {
    const char* what;
    std::string folder;  // below the test's folder
    bool isFile;
    std::string message;  // with <dir> for the download folder, <temp> for the test's folder
  };
  const std::vector<Case> cases = {
      {"on a drive that is not there", "NoDrive/Music", false,
       "The download folder <dir> cannot be made: <temp>/NoDrive does not exist"},
      {"a file", "Songs", true, "<dir>/Album - One: Not a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QueueKit kit;
    std::string dir = kit.temp / c.folder;
    if (c.isFile) writeWholeFile(dir, "not a folder");
    kit.host.env()["SONDREL_DOWNLOAD_DIR"] = dir;
    kit.start();
    kit.enqueue(kit.album({albumTrack(1, "First")}));
    // After its one automatic retry.
    kit.runUntil([&] { return kit.item("trk1").state == itemState::failed; });
    QueueItem item = kit.item("trk1");
    EXPECT_EQ(item.state, "failed");
    std::string message = c.message;
    message.replace(message.find("<dir>"), 5, dir);
    if (auto at = message.find("<temp>"); at != std::string::npos)
      message.replace(at, 6, kit.temp.path());
    EXPECT_EQ(item.error, message);
    EXPECT_FALSE(fs::exists(kit.temp / "NoDrive"));
  }
}

}  // namespace
}  // namespace sondrel::pipeline::testing
