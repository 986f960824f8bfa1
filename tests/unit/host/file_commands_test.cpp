/*
 * Runs the file commands against real temporary folders and checks what they leave on disk: staged
 * writes, bounded reads, moves, removals and the test for lying inside a folder. Beside them it
 * checks the X-Path decoder, the environment filter and the SystemHost wrappers that run the same
 * commands as tasks. A test prepares its files with writeWholeFile or std::filesystem, calls the
 * command, then mostly inspects the disk by those same independent means. Failures are expected as
 * HostError, and a missing text file or a refused path as std::nullopt. Two tests skip themselves
 * where /dev/shm or the right to mount is lacking.
 */
#include "host/file_commands.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <filesystem>
#include <functional>
#include <set>
#include <thread>

#include "core/runtime/app_loop.h"
#include "core/runtime/staging_path.h"
#include "host/system_host.h"
#include "host/x_path.h"
#include "tests/support/temp_folder.h"

namespace sondrel {
namespace {
namespace fs = std::filesystem;
using testing::readWholeFile;
using testing::TempFolder;
using testing::writeWholeFile;

// A plus sign stays a plus sign, unlike in form encoding, and an incomplete or non-hex escape
// stays as written. The decoded bytes must be valid UTF-8, so %FF answers nullopt. Raw non-ASCII
// bytes and line feeds are refused even where the bytes would be valid UTF-8, while a raw tab
// passes.
TEST(XPath, DecodesPercentEscapesOnly) {
  struct Case {
    std::string header;
    std::optional<std::string> expected;
  };
  for (const auto& [header, expected] : std::vector<Case>{
           {"C%3A%5Cdir%5Cf%20g.mp3", "C:\\dir\\f g.mp3"},
           {"/music/a+b.mp3", "/music/a+b.mp3"},
           {"/x/y%4", "/x/y%4"},
           {"/x/%zz", "/x/%zz"},
           {"/x/%", "/x/%"},
           {"%c3%a9t%C3%A9", "\xC3\xA9t\xC3\xA9"},
           {"tab\there", "tab\there"},
           {"/x/%FF", std::nullopt},
           {"caf\xC3\xA9", std::nullopt},
           {"line\nbreak", std::nullopt},
       }) {
    EXPECT_EQ(decodeXPath(header), expected) << header;
  }
}

TEST(FileCommands, WriteTextCreatesParentsAndLeavesOnlyTheTarget) {
  TempFolder temp;
  auto target = temp / "a/b/c.json";
  // Neither "a" nor "a/b" exists yet, so the write has to create both.
  files::writeText(target, "{\"x\":1}");
  EXPECT_EQ(readWholeFile(target), "{\"x\":1}");
  std::vector<std::string> names;
  // Listing the whole folder catches a leftover staging file under whatever name it has.
  for (auto& entry : fs::directory_iterator(temp / "a/b")) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"c.json"});
}

TEST(FileCommands, ReadTextAndReadFileOnMissingAndInvalidFiles) {
  TempFolder temp;
  // A missing file is an ordinary answer for readText but an error for readFile.
  EXPECT_EQ(files::readText(temp / "missing.json"), std::nullopt);
  EXPECT_THROW(files::readFile(temp / "missing.json"), HostError);
  // A lone 0xE9 is é in Latin-1 but an unfinished sequence in UTF-8. The text read must refuse it,
  // while the byte read returns all four bytes unchanged.
  writeWholeFile(temp / "latin1.txt", "caf\xE9");
  EXPECT_THROW(files::readText(temp / "latin1.txt"), HostError);
  EXPECT_EQ(files::readFile(temp / "latin1.txt").size(), 4u);
}

TEST(FileCommands, ConcurrentWritesOfOnePathNeverTear) {
  TempFolder temp;
  auto target = temp / "queue.json";
  // The two texts differ in letter and in length, so a mixture or a cut-off file equals neither of
  // them.
  std::string a(200'000, 'a');
  std::string b(300'000, 'b');
  std::vector<std::thread> writers;
  for (int i = 0; i < 8; ++i)
    writers.emplace_back([&, i] {
      // The index is captured by value because the loop goes on changing it while the threads run.
      // Odd threads write a and even ones b, which makes 80 competing writes of one target.
      for (int round = 0; round < 10; ++round) files::writeText(target, i % 2 ? a : b);
    });
  // The sibling with another extension shares the staging file.
  writers.emplace_back([&] {
    for (int round = 0; round < 10; ++round) files::writeText(temp / "queue.txt", "other");
  });
  for (auto& writer : writers) writer.join();
  auto content = readWholeFile(target);
  // Which writer comes last is left to the scheduler, so either complete text is right.
  EXPECT_TRUE(content == a || content == b) << "torn file of " << content.size() << " bytes";
  // This path has a single writer, so its content is exact. Were the shared staging file not
  // guarded, a rename could put the text meant for one target under the name of the other.
  EXPECT_EQ(readWholeFile(temp / "queue.txt"), "other");
}

TEST(FileCommands, MoveAcrossFileSystemsCopiesThroughStaging) {
  if (!fs::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm";
  // /dev/shm is normally a memory file system separate from the one holding the default temporary
  // folder. A rename between the two fails, which forces the move to copy and then delete the
  // source.
  TempFolder source("/dev/shm");
  TempFolder dest;
  writeWholeFile(source / "song.mp3", "audio bytes");
  // The target already exists, so the move must also replace it.
  writeWholeFile(dest / "album/song.mp3", "old");
  files::moveFile(source / "song.mp3", dest / "album/song.mp3");
  EXPECT_EQ(readWholeFile(dest / "album/song.mp3"), "audio bytes");
  EXPECT_FALSE(fs::exists(source / "song.mp3"));
  // The staging name swaps the extension: song.mp3 is staged as song.part in the target's own
  // folder.
  EXPECT_FALSE(fs::exists(dest / "album/song.part"));
}

TEST(FileCommands, MoveOfAMissingSourceFailsWithoutLeftovers) {
  TempFolder temp;
  EXPECT_THROW(files::moveFile(temp / "none.mp3", temp / "out/song.mp3"), HostError);
  EXPECT_FALSE(fs::exists(temp / "out/song.part"));
}

// A link may sit at the target itself or at either staging name. Writing through it would
// overwrite the file it points to, so the write has to replace the link at the target and must not
// follow one at a staging name.
TEST(FileCommands, WritesNeverGoThroughALinkPlantedInTheirWay) {
  TempFolder temp;
  std::string outside = temp / "outside.mp3";
  fs::create_directories(temp / "work");
  struct Case {
    const char* name;
    std::string path;
    std::function<void(const std::string&)> write;
  };
  for (const auto& [name, path, write] : std::vector<Case>{
           {"file", temp / "work/out.mp3",
            [](const std::string& p) {
              files::writeFile(p, Bytes{'n', 'e', 'w'});
            }},
           {"text", temp / "work/notes.txt",
            [](const std::string& p) { files::writeText(p, "new"); }},
       }) {
    // Two kinds of write with three places for the link give six rounds.
    for (const std::string& planted : {path, stagingPath(path, "part"), stagingPath(path, "tmp")}) {
      // Renewed each round, so damage done in one round cannot show up as a failure of the next.
      writeWholeFile(outside, "the user's own file");
      // The previous round left a regular file at the target, and create_symlink fails on a name
      // that is taken. When the planted name is the target, the second remove finds nothing and
      // merely returns false.
      fs::remove(path);
      fs::remove(planted);
      fs::create_symlink(outside, planted);
      write(path);
      EXPECT_EQ(readWholeFile(outside), "the user's own file") << name << " " << planted;
      EXPECT_FALSE(fs::is_symlink(path)) << name << " " << planted;
      EXPECT_EQ(readWholeFile(path), "new") << name << " " << planted;
      // Removes the link itself, not the file it points to, or the written file when the planted
      // name was the target.
      fs::remove(planted);
    }
  }
}

// A plain rename would carry the link along and a copy would read the file behind it. The move
// does neither: it throws, creates no target and leaves the link where it was.
TEST(FileCommands, AMoveRefusesALinkAsItsSource) {
  TempFolder temp;
  writeWholeFile(temp / "outside.mp3", "the user's own file");
  fs::create_symlink(temp / "outside.mp3", temp / "out.mp3");
  EXPECT_THROW(files::moveFile(temp / "out.mp3", temp / "Music/song.mp3"), HostError);
  EXPECT_FALSE(fs::exists(temp / "Music/song.mp3"));
  EXPECT_TRUE(fs::is_symlink(temp / "out.mp3"));
}

// The answer is the resolved path, with ".." removed and links followed, and containment is judged
// on that path. A link inside the folder is therefore accepted when it ends inside, as
// sub/inner.m4a does, and refused when it ends outside, as out.m4a does. Folders, missing files,
// devices and relative names answer nullopt.
TEST(FileCommands, FileInsideTakesOnlyRegularFilesThatResolveIntoTheFolder) {
  TempFolder temp;
  fs::create_directories(temp / "work/sub");
  writeWholeFile(temp / "work/source.m4a", "audio");
  writeWholeFile(temp / "victim.m4a", "the user's own file");
  fs::create_symlink(temp / "victim.m4a", temp / "work/out.m4a");
  fs::create_symlink(temp / "work/source.m4a", temp / "work/sub/inner.m4a");
  struct Case {
    std::string path;
    std::optional<std::string> expected;
  };
  for (const auto& [path, expected] : std::vector<Case>{
           {temp / "work/source.m4a", temp / "work/source.m4a"},
           {temp / "work/sub/../source.m4a", temp / "work/source.m4a"},
           {temp / "work/sub/inner.m4a", temp / "work/source.m4a"},
           {temp / "work/out.m4a", std::nullopt},
           {temp / "work/../victim.m4a", std::nullopt},
           {temp / "victim.m4a", std::nullopt},
           {temp / "work/sub", std::nullopt},
           {temp / "work/missing.m4a", std::nullopt},
           {"source.m4a", std::nullopt},
           {"/dev/null", std::nullopt},
       }) {
    EXPECT_EQ(files::fileInside(path, temp / "work"), expected) << path;
  }
  // "/work-old" is not inside "/work".
  fs::create_directories(temp / "work-old");
  writeWholeFile(temp / "work-old/a.m4a", "x");
  EXPECT_EQ(files::fileInside(temp / "work-old/a.m4a", temp / "work"), std::nullopt);
}

TEST(FileCommands, ReadsRefuseFilesOverTheLargestRead) {
  TempFolder temp;
  std::string big = temp / "source.webm";
  // resize_file needs an existing file to extend.
  writeWholeFile(big, "");
  // Sparse: no disk and no time spent on it.
  fs::resize_file(big, kLargestRead + 1);
  // One byte over the limit is the smallest size that must be refused. The message names the file
  // and states the limit.
  std::string expected = big + " is larger than 512 MB";
  for (const auto& read : std::vector<std::function<void()>>{[&] { files::readFile(big); },
                                                             [&] { files::readText(big); }}) {
    try {
      read();
      // Reached if the read returns instead of throwing.
      ADD_FAILURE() << "read " << big;
    } catch (const HostError& error) {
      EXPECT_EQ(error.what(), expected);
    }
  }
}

// A small file system of its own, gone with the object; only root may make one.
class SmallDisk {
 public:
  // A refused mount is recorded instead of thrown, so the test can ask mounted() and skip. The
  // file system holds 64 KiB in all.
  explicit SmallDisk(const std::string& folder) : folder_(folder) {
    fs::create_directories(folder);
    mounted_ = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") == 0;
  }
  ~SmallDisk() {
    // MNT_DETACH takes the mount out of the tree at once, even if something still has a file open
    // on it.
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

 private:
  std::string folder_;
  // Stays false when the mount failed, so the destructor does not unmount something this object
  // never mounted.
  bool mounted_ = false;
};

TEST(FileCommands, AFullDiskIsNamedAndLeavesNoPartOfTheWriteBehind) {
  TempFolder temp;
  // Declared after temp and so destroyed before it: the mount is gone by the time the temporary
  // folder is cleaned up.
  SmallDisk disk(temp / "music");
  if (!disk.mounted()) GTEST_SKIP() << "making a small file system needs root";
  std::string folder = temp / "music/Album";
  fs::create_directories(folder);
  writeWholeFile(folder + "/state.json", "before");
  // 256 KiB cannot fit on a disk of 64 KiB, so the three writes below run out of space.
  std::string large(256 * 1024, 'x');
  // Lies beside the mount, not on it, so moving it into the album crosses file systems and has to
  // copy.
  writeWholeFile(temp / "source.m4a", large);
  struct Case {
    const char* what;
    std::function<void()> write;
    std::string target;
  };
  const std::vector<Case> cases = {
      {"text", [&] { files::writeText(folder + "/state.json", large); }, folder + "/state.json"},
      {"bytes", [&] { files::writeFile(folder + "/out.mp3", Bytes(large.begin(), large.end())); },
       folder + "/out.mp3"},
      {"a move from another disk",
       [&] { files::moveFile(temp / "source.m4a", folder + "/01 Song.m4a"); },
       folder + "/01 Song.m4a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Stays empty when nothing is thrown, which the comparison below then reports.
    std::string message;
    try {
      c.write();
    } catch (const HostError& error) {
      message = error.what();
    }
    // The message names the folder of the target, not the target or its staging file.
    EXPECT_EQ(message, "No space left on " + folder);
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder))
      left.insert(entry.path().filename().string());
    // The full listing proves that neither a partial target nor a staging file remains, whatever
    // its name.
    EXPECT_EQ(left, std::set<std::string>{"state.json"});
    // The old text survives because the new one is staged first and replaces it once complete.
    EXPECT_EQ(readWholeFile(folder + "/state.json"), "before");
  }
  // A failed move must keep its source, which is still the only complete copy.
  EXPECT_TRUE(fs::exists(temp / "source.m4a"));
}

TEST(FileCommands, RemovePathTakesWholeTreesAndIgnoresMissingPaths) {
  TempFolder temp;
  writeWholeFile(temp / "tree/a/b/c.txt", "x");
  writeWholeFile(temp / "tree/d.txt", "y");
  files::removePath(temp / "tree");
  EXPECT_FALSE(fs::exists(temp / "tree"));
  // The tree is already gone, so removing it again must pass quietly.
  EXPECT_NO_THROW(files::removePath(temp / "tree"));
  writeWholeFile(temp / "single", "z");
  files::removePath(temp / "single");
  EXPECT_FALSE(files::exists(temp / "single"));
}

TEST(FileCommands, MakeExecutableLetsTheUserRunTheFile) {
  TempFolder temp;
  auto script = temp / "tool";
  writeWholeFile(script, "#!/bin/sh\nexit 3\n");
  // Takes the execute bit away from everyone, so a successful run below is owed to makeExecutable.
  fs::permissions(script, fs::perms::owner_read | fs::perms::owner_write);
  files::makeExecutable(script);
  // std::system returns a wait status with the exit code in its second byte: 3 arrives as 768, and
  // 768 >> 8 is 3. A script that may not be executed would make the shell answer 126.
  EXPECT_EQ(std::system(script.c_str()) >> 8, 3);
}

TEST(FileCommands, ListDirAndMakeDir) {
  TempFolder temp;
  files::makeDir(temp / "x/y");
  // Making a folder that exists already is no error.
  files::makeDir(temp / "x/y");
  writeWholeFile(temp / "x/f", "");
  auto names = files::listDir(temp / "x");
  // A directory listing has no promised order. The names come without the folder in front.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"f", "y"}));
  EXPECT_THROW(files::listDir(temp / "nope"), HostError);
}

// PATH is normally set, so its nullopt shows the name filter at work. A value that is not valid
// UTF-8 is answered like an unset variable.
TEST(EnvVar, AnswersOnlyTheApplicationsOwnVariables) {
  setenv("SONDREL_TEST_VALUE", "hello", 1);
  setenv("SONDREL_TEST_BAD", "\xFF", 1);
  EXPECT_EQ(sondrelEnvVar("SONDREL_TEST_VALUE"), "hello");
  EXPECT_EQ(sondrelEnvVar("PATH"), std::nullopt);
  EXPECT_EQ(sondrelEnvVar("sondrel_TEST_VALUE"), std::nullopt);
  EXPECT_EQ(sondrelEnvVar("SONDREL_TEST_BAD"), std::nullopt);
  EXPECT_EQ(sondrelEnvVar("SONDREL_TEST_UNSET"), std::nullopt);
}

TEST(SystemHost, CommandsRunThroughTheLoop) {
  AppLoop loop;
  SystemHost host;
  TempFolder temp;
  auto settings = temp / "s/settings.json";
  auto binary = temp / "bin";
  const Bytes payload{1, 2, 3};
  // The closure lives until the end of this full expression, which is after run() returns, so the
  // coroutine can use its captures across each co_await.
  loop.run([&]() -> Task<void> {
    co_await host.writeText(settings, std::string("{}"));
    auto text = co_await host.readText(settings);
    EXPECT_EQ(text, std::string("{}"));
    co_await host.writeFile(binary, payload);
    auto bytes = co_await host.readFile(binary);
    EXPECT_EQ(bytes, payload);
    bool present = co_await host.exists(binary);
    EXPECT_TRUE(present);
    co_await host.removePath(binary);
    present = co_await host.exists(binary);
    EXPECT_FALSE(present);
    // An id with no run behind it answers false instead of throwing.
    bool cancelled = co_await host.cancel(std::string("run-1-0"));
    EXPECT_FALSE(cancelled);
  }());
}

}  // namespace
}  // namespace sondrel
