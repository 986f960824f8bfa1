// The names downloads get, made into real files and folders through the
// host: each comes back from the folder listing exactly as made, and a plain
// open of the path (as a player or Explorer does, without the long-path
// prefix the host uses) reads the file itself. On Windows that is where
// reserved device names, trailing dots and blanks, forbidden characters and
// paths over 260 characters fail.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/pipeline/naming.h"
#include "core/runtime/app_loop.h"
#include "core/runtime/path_text.h"
#include "core/runtime/utf8_path.h"
#include "host/system_host.h"
#include "tests/support/temp_folder.h"

namespace sondrel::pipeline {
namespace {
using catalogue::ArtistRef;
using catalogue::Track;
using testing::TempFolder;

std::string plainRead(const std::string& path) {
  std::ifstream in(utf8Path(path), std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

TEST(SavedNames, MadeFilesComeBackUnderTheirNames) {
  struct Case {
    const char* album;
    const char* title;
    const char* folder;
    const char* file;
  };
  for (const auto& [album, title, folder, file] : std::vector<Case>{
           {"CON", "NUL", "CON_", "01 Band - NUL.mp3"},
           {"com1", "Aux", "com1_", "01 Band - Aux.mp3"},
           {"con.txt", "Prn.", "con_.txt", "01 Band - Prn.mp3"},
           {"Trailing dots...", "Spaces   ", "Trailing dots", "01 Band - Spaces.mp3"},
           {"<Best>: \"Of\" / \\ | ? *", "a?b*c", "Best - 'Of' - -", "01 Band - abc.mp3"},
           {" . ", "lpt3", "_", "01 Band - lpt3.mp3"},
       }) {
    SCOPED_TRACE(album);
    TempFolder root;
    SystemHost host;
    Track track;
    track.title = title;
    track.artists = {ArtistRef{"Band", std::nullopt}};
    auto folderName = safeName(album);
    auto fileName = trackFileName(track, 1) + ".mp3";
    EXPECT_EQ(folderName, folder);
    EXPECT_EQ(fileName, file);
    auto path = paths::join({root.path(), folderName, fileName});
    AppLoop loop;
    loop.run([&]() -> Task<void> {
      co_await host.writeFile(path, Bytes{'I', 'D', '3'});
      EXPECT_EQ(co_await host.listDir(root.path()), std::vector<std::string>{folderName});
      EXPECT_EQ(co_await host.listDir(paths::join({root.path(), folderName})),
                std::vector<std::string>{fileName});
    }());
    EXPECT_EQ(plainRead(path), "ID3");
  }
}

// Batch folder, subfolder and file at their longest: the host reaches the
// file beyond the 260 characters older Windows programs stop at.
TEST(SavedNames, APathOverTwoHundredSixtyCharactersWorks) {
  TempFolder root;
  SystemHost host;
  Track track;
  track.title = std::string(300, 't');
  track.artists = {ArtistRef{std::string(100, 'a'), std::nullopt}};
  auto path = paths::join({root.path(), safeName(std::string(120, 'b')),
                           safeName(std::string(120, 'd')), trackFileName(track, 7) + ".mp3"});
  ASSERT_GT(path.size(), 260u);
  AppLoop loop;
  loop.run([&]() -> Task<void> {
    co_await host.writeFile(path, Bytes{'I', 'D', '3'});
    EXPECT_TRUE(co_await host.exists(path));
    auto bytes = co_await host.readFile(path);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "ID3");
    co_await host.moveFile(path, path + ".moved");
    EXPECT_FALSE(co_await host.exists(path));
    co_await host.removePath(paths::join({root.path(), safeName(std::string(120, 'b'))}));
    EXPECT_TRUE((co_await host.listDir(root.path())).empty());
  }());
}

}  // namespace
}  // namespace sondrel::pipeline
