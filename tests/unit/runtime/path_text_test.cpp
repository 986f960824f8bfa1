/*
 * Checks how paths are joined and cut, with "/" and "\\" both taken as separators.
 */
#include "core/runtime/path_text.h"

#include <gtest/gtest.h>

namespace sondrel::paths {
namespace {

// The path with this system's separator in place of each "/".
std::string native(std::string path) {
  std::string result;
  for (char c : path) result += c == '/' ? std::string(sep) : std::string(1, c);
  return result;
}

TEST(PathText, Join) {
  // Separators at the edges of a part are dropped, except one that starts the first part. Empty
  // parts vanish.
  EXPECT_EQ(join({"/music/", "Artist", "/Album/"}), "/music" + native("/Artist/Album"));
  EXPECT_EQ(join({"C:\\Music\\", "Artist", "/Album/"}), "C:\\Music" + native("/Artist/Album"));
  EXPECT_EQ(join({"", "a"}), "a");
  EXPECT_EQ(join({"/"}), "");
  EXPECT_EQ(join({"/data", "", "tools\\", "yt-dlp"}), "/data" + native("/tools/yt-dlp"));
}

TEST(PathText, Dirname) {
  EXPECT_EQ(dirname("C:\\a\\b.mp3"), "C:\\a");
  EXPECT_EQ(dirname("/music/a/b.mp3"), "/music/a");
  // Without a separator, or with only a leading one, the path comes back unchanged.
  EXPECT_EQ(dirname("b.mp3"), "b.mp3");
  EXPECT_EQ(dirname("/x"), "/x");
}

}  // namespace
}  // namespace sondrel::paths
