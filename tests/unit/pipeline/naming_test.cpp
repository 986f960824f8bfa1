/*
 * Checks how names and paths for saved files are made: cleaning text into a valid file name,
 * composing track and episode names, and finding a path that is not taken. The name tests are
 * tables of input and exact output, so a changed rule shows up as the row it breaks. Lengths are
 * counted in UTF-16 units with a separate cap on UTF-8 bytes. The unique path tests create real
 * files in a temporary folder and run the search on an app loop.
 */
#include "core/pipeline/naming.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/runtime/app_loop.h"
#include "tests/support/fake_clock.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_host.h"

namespace sondrel::pipeline {
namespace {
using catalogue::ArtistRef;
using catalogue::Track;
using testing::TempFolder;
using testing::TestHost;
using testing::writeWholeFile;

std::size_t utf16Length(const std::string& text) {
  std::size_t units = 0;
  for (unsigned char byte : text) {
    if ((byte & 0xC0) != 0x80) units += byte >= 0xF0 ? 2 : 1;
  }
  return units;
}

struct NameCase {
  std::string text;
  int limit;
  std::string expected;
};

std::string repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

TEST(SafeNameTest, CleansTextIntoAValidName) {
  const std::string emoji = "\xF0\x9F\x98\x80";  // U+1F600, a surrogate pair in UTF-16
  // A reserved device name gets its underscore after the part before the first dot: con.txt
  // becomes con_.txt, while com0 and conf.txt are left alone. Trimming happens again after the
  // cut: 139 letters and " bcd" cut at 140 would end in a blank, so 139 remain. A character is
  // never split: after 79 letters the emoji needs units 80 and 81 and is dropped whole. The byte
  // cap works likewise: 66 three-byte characters take 198 bytes and a 67th would make 201. A
  // joiner between two emoji stays, but text of invisible characters alone becomes "_".
  const NameCase cases[] = {
      {"K/Z: Live", 80, "K-Z - Live"},
      {"What?", 80, "What"},
      {"...", 80, "_"},
      {"", 80, "_"},
      {"  \t ", 80, "_"},
      {"CON", 80, "CON_"},
      {"Con.", 80, "Con_"},
      {"com7", 80, "com7_"},
      {"LPT1 ", 80, "LPT1_"},
      {"com0", 80, "com0"},
      {"con.txt", 80, "con_.txt"},
      {"Nul.Points", 80, "Nul_.Points"},
      {"aux .b", 80, "aux_ .b"},
      {"lpt9.x.y", 80, "lpt9_.x.y"},
      {"conf.txt", 80, "conf.txt"},
      {"console", 80, "console"},
      {"  a   b  ", 80, "a b"},
      {"Mix: 2024/25", 80, "Mix - 2024-25"},
      {"AC\\DC", 80, "AC-DC"},
      {"a : b", 80, "a - b"},
      {":a", 80, "-a"},
      {"Say \"Hi\"", 80, "Say 'Hi'"},
      {"<a>|b*?", 80, "ab"},
      {"a\tb\nc\x7f"
       "d",
       80, "abcd"},  // control characters go, they are not blanks
      {"a\u00A0\u3000\u2028b", 80, "a b"},
      {"Caf\u0065\u0301", 80, "Caf\u00E9"},  // composed before counting
      {"Track.  . ", 80, "Track"},
      {std::string(200, 'a'), 140, std::string(140, 'a')},
      {std::string(139, 'a') + " bcd", 140, std::string(139, 'a')},
      {std::string(138, 'a') + ". x", 140, std::string(138, 'a')},
      {std::string(79, 'a') + emoji, 80, std::string(79, 'a')},
      {std::string(78, 'a') + emoji + "b", 80, std::string(78, 'a') + emoji},
      {std::string(40, 'a') + "\u00E9" + std::string(50, 'b'), 45,
       std::string(40, 'a') + "\u00E9" + "bbbb"},
      // At most 200 bytes of UTF-8, whole characters only.
      {repeat("\u00E9", 300), 140, repeat("\u00E9", 100)},
      {repeat("\u6F22", 100), 140, repeat("\u6F22", 66)},
      {repeat(emoji, 100), 140, repeat(emoji, 50)},
      {repeat("a\u00E9", 100), 140, repeat("a\u00E9", 66) + "a"},
      // Nothing that hides the name, or what it is.
      {".hidden", 80, "hidden"},
      {". . x", 80, "x"},
      {"\u202Egnp.exe", 80, "gnp.exe"},
      {"a\u2066b\u2069\u200Fc", 80, "abc"},
      {"\u200B\u200D\uFEFF", 80, "_"},
      {"\u200B \u2060", 80, "_"},
      {"\U0001F469\u200D\U0001F467", 80, "\U0001F469\u200D\U0001F467"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(safeName(c.text, c.limit), c.expected) << "text: " << c.text;
  }
}

TEST(SafeNameTest, DefaultLimitIsEightyCodeUnits) {
  // 90 letters go in without a limit argument, so the last ten are cut.
  auto name = safeName(std::string(60, 'x') + std::string(30, 'y'));
  EXPECT_EQ(utf16Length(name), 80u);
}

// An empty list of names gives a track without artists, which is a different case from one artist
// with an empty name.
Track trackBy(std::vector<std::string> names, std::string title) {
  Track track;
  track.id = "t";
  track.title = std::move(title);
  for (auto& name : names) track.artists.push_back(ArtistRef{name, std::nullopt});
  return track;
}

TEST(TrackFileNameTest, NumberArtistsAndTitle) {
  struct Case {
    Track track;
    int number;
    std::string expected;
  };
  // The number is padded to two digits but not cut, so 112 stays whole. No artists and a single
  // empty name both become Unknown Artist. T.N.T. loses its last dot through the same cleaning as
  // other names.
  const Case cases[] = {
      {trackBy({"Artist One", "Artist Two"}, "Song"), 3, "03 Artist One, Artist Two - Song"},
      {trackBy({"A"}, "B"), 112, "112 A - B"},
      {trackBy({}, "Song"), 1, "01 Unknown Artist - Song"},
      {trackBy({""}, "Song"), 1, "01 Unknown Artist - Song"},
      {trackBy({"A"}, ""), 10, "10 A - Untitled"},
      {trackBy({"AC/DC"}, "T.N.T."), 4, "04 AC-DC - T.N.T"},
  };
  for (const auto& c : cases) EXPECT_EQ(trackFileName(c.track, c.number), c.expected);
}

TEST(TrackFileNameTest, LongTitleIsCutToTheFileLimit) {
  auto name = trackFileName(trackBy({"A"}, std::string(200, 'x')), 1);
  // The limit covers the whole name: "01 A - " takes 7 units, leaving 133 of the 200 letters.
  EXPECT_EQ(utf16Length(name), 140u);
  EXPECT_EQ(name.substr(0, 7), "01 A - ");
}

TEST(PathTextTest, EpisodeLyricsAndTempNames) {
  // An ending counts as an extension only if it looks like one: "/etc" and "/y" do not, so their
  // slashes become dashes inside the name and .mp3 is added. The limit of 140 applies to the part
  // before the extension, so the last result is 144 long.
  const std::pair<std::string, std::string> episodes[] = {
      {"Episode 1.mp3", "Episode 1.mp3"},
      {"Part: 2.m4a", "Part - 2.m4a"},
      {"no extension", "no extension.mp3"},
      {".mp3", "mp3.mp3"},
      {"Show.b/../../../etc", "Show.b-..-..-..-etc.mp3"},
      {"a.x/../../y", "a.x-..-..-y.mp3"},
      {"ends in a dot.", "ends in a dot.mp3"},
      {std::string(150, 'e') + ".ogg", std::string(140, 'e') + ".ogg"},
  };
  for (const auto& [fileName, expected] : episodes) {
    EXPECT_EQ(episodeFileName(fileName), expected);
  }
  // Only a dot in the last part of the path starts an extension, with either kind of slash as
  // separator; the dots in "Vol. 2" and "x.y" stay.
  const std::pair<std::string, std::string> lyrics[] = {
      {"/m/Album/01 A - B.mp3", "/m/Album/01 A - B.lrc"},
      {"/m/Vol. 2/01 A - B.flac", "/m/Vol. 2/01 A - B.lrc"},
      {"C:\\Music\\x.y\\track", "C:\\Music\\x.y\\track.lrc"},
  };
  for (const auto& [audio, expected] : lyrics) EXPECT_EQ(lyricsPath(audio), expected);
  const std::pair<std::string, std::string> temps[] = {
      {"k3x9ab1c:apple:us:123", "k3x9ab1c_apple_us_123"},
      {"pod:1:0:42", "pod_1_0_42"},
      {"A-b_9", "A-b_9"},
      {"caf\u00E9 \xF0\x9F\x98\x80", "caf___"},
  };
  for (const auto& [text, expected] : temps) EXPECT_EQ(tempName(text), expected);
}

class UniquePathTest : public ::testing::Test {
 protected:
  std::string unique(const std::string& path) { return loop.run(uniquePath(host, path)); }
  void touch(const std::string& path) { writeWholeFile(path, ""); }

  AppLoop loop;
  testing::ScopedFakeClock clock;
  TempFolder temp;
  TestHost host{temp.path()};
};

TEST_F(UniquePathTest, FreePathIsKept) {
  EXPECT_EQ(unique(temp / "01 A - B.mp3"), temp / "01 A - B.mp3");
}

TEST_F(UniquePathTest, TakenPathsGetTheFirstFreeCounter) {
  // The file without a counter is the first, so counting starts at (2).
  touch(temp / "01 A - B.mp3");
  EXPECT_EQ(unique(temp / "01 A - B.mp3"), temp / "01 A - B (2).mp3");
  touch(temp / "01 A - B (2).mp3");
  EXPECT_EQ(unique(temp / "01 A - B.mp3"), temp / "01 A - B (3).mp3");
}

TEST_F(UniquePathTest, DotsInFoldersAreNotExtensions) {
  std::filesystem::create_directories(temp / "Vol. 2");
  touch(temp / "Vol. 2/track");
  EXPECT_EQ(unique(temp / "Vol. 2/track"), temp / "Vol. 2/track (2)");
}

TEST_F(UniquePathTest, AfterFourHundredNinetyNineTheTimeIsUsed) {
  touch(temp / "a.mp3");
  // Together with a.mp3 this takes every name up to counter 499, so the search must turn to the
  // clock.
  for (int n = 2; n <= 499; ++n) touch(temp / ("a (" + std::to_string(n) + ").mp3"));
  // The name is compared with the fake clock's time, which the test can read; real time could have
  // moved on.
  EXPECT_EQ(unique(temp / "a.mp3"), temp / ("a " + std::to_string(clock->nowMs()) + ".mp3"));
}

}  // namespace
}  // namespace sondrel::pipeline
