/*
 * Checks joining paths and taking their folder as plain text, with slash and backslash both
 * accepted as separators.
 */
#include "core/bridge/path_text.h"

#include <gtest/gtest.h>

namespace sondrel::bridge {
namespace {

TEST(PathText, Join) {
  EXPECT_EQ(join({"/music/", "Artist", "/Album/"}), "/music/Artist/Album");
  EXPECT_EQ(join({"", "a"}), "a");
  EXPECT_EQ(join({"/"}), "");
  EXPECT_EQ(join({"/data", "", "tools\\", "yt-dlp"}), "/data/tools/yt-dlp");
}

TEST(PathText, Dirname) {
  EXPECT_EQ(dirname("C:\\a\\b.mp3"), "C:\\a");
  EXPECT_EQ(dirname("/music/a/b.mp3"), "/music/a");
  // Without a folder part the text comes back unchanged, not empty.
  EXPECT_EQ(dirname("b.mp3"), "b.mp3");
  EXPECT_EQ(dirname("/x"), "/x");
}

}  // namespace
}  // namespace sondrel::bridge
