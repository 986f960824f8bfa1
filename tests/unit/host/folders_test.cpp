/*
 * Checks how the application's folders follow from environment variables, using a map in place of
 * the process environment so the results do not depend on the machine. envOf wraps that map as the
 * EnvLookup which buildDirs and xdgMusicFolder query, and a name not in it answers like an unset
 * variable.
 */
#include "host/folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "tests/support/temp_folder.h"

namespace sondrel {
namespace {
using testing::TempFolder;
using testing::writeWholeFile;

EnvLookup envOf(std::map<std::string, std::string> values) {
  // Copies the map, since the parameter is gone when the lookup is called.
  return [values](const std::string& name) -> std::optional<std::string> {
    auto found = values.find(name);
    if (found == values.end()) return std::nullopt;
    return found->second;
  };
}

TEST(Folders, DataDirOverrideDecidesDataToolsAndTemp) {
  auto dirs = buildDirs(envOf({{"SONDREL_DATA_DIR", "/srv/sondrel"}, {"HOME", "/home/u"}}), "/opt/s");
  EXPECT_EQ(dirs.data, "/srv/sondrel");
  EXPECT_EQ(dirs.tools, "/srv/sondrel/tools");
  EXPECT_EQ(dirs.temp, "/srv/sondrel/work");
  EXPECT_EQ(dirs.resources, "/opt/s");
}

TEST(Folders, XdgFoldersWithTheApplicationId) {
  auto dirs = buildDirs(envOf({{"HOME", "/home/u"}, {"XDG_CACHE_HOME", "/c"}}), "/opt/s");
  EXPECT_EQ(dirs.data, "/home/u/.local/share/app.sondrel.Sondrel");
  EXPECT_EQ(dirs.tools, "/home/u/.local/share/app.sondrel.Sondrel/tools");
  EXPECT_EQ(dirs.temp, "/c/app.sondrel.Sondrel/work");
  // With neither an override nor HOME there is no base to build on, so it throws.
  EXPECT_THROW(buildDirs(envOf({}), "/opt/s"), HostError);
}

TEST(Folders, MusicFolderOnlyWhenConfiguredAndExisting) {
  TempFolder home;
  auto env = envOf({{"HOME", home.path()}});
  EXPECT_EQ(xdgMusicFolder(env), std::nullopt);
  writeWholeFile(home / ".config/user-dirs.dirs", "# comment\nXDG_MUSIC_DIR=\"$HOME/Tunes\"\n");
  // Configured, but the folder does not exist yet.
  EXPECT_EQ(xdgMusicFolder(env), std::nullopt);
  std::filesystem::create_directories(home / "Tunes");
  EXPECT_EQ(xdgMusicFolder(env), home / "Tunes");
  // The entry now names the home folder itself, which exists but does not count as a music folder.
  writeWholeFile(home / ".config/user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/\"\n");
  EXPECT_EQ(xdgMusicFolder(env), std::nullopt);
}

}  // namespace
}  // namespace sondrel
