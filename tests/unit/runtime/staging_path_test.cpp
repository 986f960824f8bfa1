/*
 * Checks that `stagingPath` swaps a file name's last extension for the given one.
 */
#include "core/runtime/staging_path.h"

#include <gtest/gtest.h>

namespace sondrel {
namespace {

TEST(StagingPath, ReplacesTheExtensionOrAppendsOne) {
  struct Case {
    const char* path;
    const char* expected;
  };
  // Only a dot inside the file name counts, and not a leading one: "archive.tar.gz" loses just
  // ".gz", while ".profile" and "d.dir/name" get the new extension appended.
  for (auto [path, expected] : {Case{"/d/settings.json", "/d/settings.tmp"},
                                {"/d/x.txt", "/d/x.tmp"},
                                {"/d/archive.tar.gz", "/d/archive.tar.tmp"},
                                {"/d/README", "/d/README.tmp"},
                                {"/d/.profile", "/d/.profile.tmp"},
                                {"/d.dir/name", "/d.dir/name.tmp"},
                                {"plain", "plain.tmp"}}) {
    EXPECT_EQ(stagingPath(path, "tmp"), expected) << path;
  }
  EXPECT_EQ(stagingPath("/m/song.mp3", "part"), "/m/song.part");
}

}  // namespace
}  // namespace sondrel
