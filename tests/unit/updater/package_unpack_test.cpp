/*
 * Builds small tar.gz packages, unpacks them into a stage folder and checks what lands on disk.
 * The stage has a sibling folder called outside, which stands for everything an archive must not
 * reach. The fixture's unpack writes the entries to the archive path, runs unpackPackage and turns
 * a HostError into its message. The refusal test pairs that message with writtenOutside, so an
 * entry has to be rejected before it touches anything beyond the stage.
 */
#include "app_shell/updater/package_unpack.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "host/host.h"
#include "tests/support/temp_folder.h"
#include "tests/unit/updater/update_kit.h"

namespace sondrel::updater {
namespace {
namespace fs = std::filesystem;
using testing::PackageEntry;
using testing::readWholeFile;
using testing::TempFolder;

class PackageUnpackTest : public ::testing::Test {
 protected:
  // The paths are member initialisers built from folder, which is declared first, so they are
  // ready when this body runs. Keep that declaration order.
  PackageUnpackTest() {
    fs::create_directory(stage);
    fs::create_directory(outside);
  }

  // Gives the refusal's message, or "unpacked" on success, so one comparison covers both results.
  std::string unpack(const std::vector<PackageEntry>& entries) {
    testing::writeTarGz(archive, entries);
    try {
      unpackPackage(archive, stage);
    } catch (const HostError& error) {
      return error.what();
    }
    return "unpacked";
  }

  // Everything under the test folder that is not the stage or the archive.
  std::vector<std::string> writtenOutside() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder.path())) {
      auto path = entry.path().string();
      // rfind with position 0 matches only at the start, so this skips the stage and what lies
      // below it. The outside folder itself is skipped, but its contents are reported.
      if (path != archive && path != outside && path.rfind(stage, 0) != 0) found.push_back(path);
    }
    return found;
  }

  TempFolder folder;
  std::string stage = folder / "stage";
  std::string outside = folder / "outside";
  std::string archive = folder / "package.tar.gz";
};

// Mixes names with and without a leading "./". No folder entry precedes plain/nested/file, so its
// parent folders must be created on the way. The symlink's target is relative to the link, the
// hard link's to the package root.
TEST_F(PackageUnpackTest, UnpacksFilesFoldersAndLinksInside) {
  ASSERT_EQ(unpack({
                PackageEntry::folder("./"),
                PackageEntry::program("./sondrel", testing::versionScript("0.3.0")),
                PackageEntry::folder("./share"),
                PackageEntry::file("./share/notes.txt", "notes"),
                PackageEntry::symlink("./notes", "share/notes.txt"),
                PackageEntry::hardlink("./notes-copy", "./share/notes.txt"),
                PackageEntry::file("plain/nested/file", "nested"),
            }),
            "unpacked");
  struct stat program {};
  ASSERT_EQ(::stat((stage + "/sondrel").c_str(), &program), 0);
  // The updater's program must stay executable, so the owner's execute bit has to survive
  // unpacking.
  EXPECT_TRUE(program.st_mode & S_IXUSR);
  // The link text must be kept as written; the next check follows it to the file.
  EXPECT_EQ(fs::read_symlink(stage + "/notes"), "share/notes.txt");
  EXPECT_EQ(readWholeFile(stage + "/notes"), "notes");
  EXPECT_EQ(readWholeFile(stage + "/notes-copy"), "notes");
  EXPECT_EQ(readWholeFile(stage + "/plain/nested/file"), "nested");
}

// Cases open with a harmless program, so the refusal comes partway through an archive and not at
// its first entry.
TEST_F(PackageUnpackTest, RefusesEntriesLeavingTheFolderBeforeWritingThem) {
  const auto program = PackageEntry::program("sondrel", "#!/bin/sh\n");
  const auto escapedFile = outside + "/escaped";
  struct Case {
    const char* name;
    std::vector<PackageEntry> entries;
    std::string expected;
  };
  // Paths are judged by where they lead: share/../../outside/escaped goes down one level and up
  // two, ending beside the stage. For share/up the target ../.. starts in share, so one step
  // reaches the stage and the second leaves it. Where a file follows a bad link, the message names
  // the link, which shows that unpacking stopped before the file.
  std::vector<Case> cases{
      {"a path climbing out",
       {program, PackageEntry::file("../escaped", "x")},
       "the update package has a path outside its folder: ../escaped"},
      {"a path climbing out from below",
       {program, PackageEntry::file("share/../../outside/escaped", "x")},
       "the update package has a path outside its folder: share/../../outside/escaped"},
      {"an absolute path",
       {program, PackageEntry::file(escapedFile, "x")},
       "the update package has a path outside its folder: " + escapedFile},
      {"a link climbing out, then a file through it",
       {program, PackageEntry::symlink("out", "../outside"),
        PackageEntry::file("out/escaped", "x")},
       "the update package has a link pointing outside its folder: out"},
      {"a link to an absolute folder, then a file through it",
       {program, PackageEntry::symlink("out", outside), PackageEntry::file("out/escaped", "x")},
       "the update package has a link pointing outside its folder: out"},
      {"a link climbing through a folder of its own",
       {program, PackageEntry::folder("share"), PackageEntry::symlink("share/up", "../..")},
       "the update package has a link pointing outside its folder: share/up"},
      {"a hard link to a file outside",
       {program, PackageEntry::hardlink("secret", "../outside/secret")},
       "the update package has a link pointing outside its folder: secret"},
      {"a named pipe",
       {program, PackageEntry{"pipe", PackageEntry::Kind::fifo, {}, 0644, {}}},
       "the update package holds something other than files and folders: pipe"},
  };
  // Gives the hard link case a target that exists, so its refusal cannot be due to a missing file.
  // It must remain the sole file outside, with its content unchanged.
  testing::writeWholeFile(outside + "/secret", "kept");
  for (const auto& item : cases) {
    // Starts with an empty stage, so files left by the previous case, such as sondrel or share,
    // cannot affect this one.
    fs::remove_all(stage);
    fs::create_directory(stage);
    EXPECT_EQ(unpack(item.entries), item.expected) << item.name;
    EXPECT_EQ(writtenOutside(), std::vector<std::string>{outside + "/secret"}) << item.name;
    EXPECT_EQ(readWholeFile(outside + "/secret"), "kept") << item.name;
  }
}

TEST_F(PackageUnpackTest, ADamagedArchiveIsRefused) {
  std::vector<PackageEntry> entries{PackageEntry::program("sondrel", std::string(200000, '#'))};
  testing::writeTarGz(archive, entries);
  auto whole = readWholeFile(archive);
  // The first input is a real archive cut in half, the second was never one. The archive was read
  // into memory beforehand because the loop overwrites it.
  for (const auto& bytes : {whole.substr(0, whole.size() / 2), std::string("not an archive")}) {
    testing::writeWholeFile(archive, bytes);
    try {
      unpackPackage(archive, stage);
      ADD_FAILURE() << "unpacked " << bytes.size() << " bytes";
    } catch (const HostError& error) {
      // Compares just the start of the message, since the detail after the colon may differ
      // between the two kinds of damage.
      EXPECT_EQ(std::string(error.what()).rfind("the update package is damaged: ", 0), 0u)
          << error.what();
    }
  }
}

}  // namespace
}  // namespace sondrel::updater
