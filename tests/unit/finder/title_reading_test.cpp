// Reading titles for the guards: folded spellings, version marks and how a
// title holds the song's name.

#include <gtest/gtest.h>

#include "core/finder/text_folding.h"
#include "core/finder/title_fit.h"
#include "core/finder/version_marks.h"

namespace sondrel::finder {
namespace {

// Folding changes spelling but not letter case: NIGHT stays upper-case while its full-width
// letters become ASCII. Accents drop off, ß and Æ turn into two letters, traditional characters
// become simplified ones, and 《》 become << and >>. The rows with Japanese brackets, Cyrillic and
// Hangul must come out unchanged.
TEST(FoldText, SpellingsTheSitesDifferInFoldAlike) {
  struct Case {
    const char* text;
    const char* folded;
  };
  for (const auto& [text, folded] : std::vector<Case>{
           {"Don’t “Look” – Now", "Don't \"Look\" - Now"},
           {"Zoë Björk Rivière", "Zoe Bjork Riviere"},
           {"Straße Øre Æther", "Strasse Ore AEther"},
           {"ＮＩＧＨＴ（Live）", "NIGHT(Live)"},
           {"後來的我們", "后来的我们"},
           {"藤原ユキ「夜明けの街」『声』【MV】", "藤原ユキ「夜明けの街」『声』【MV】"},
           {"林夏《晚风》", "林夏<<晚风>>"},
           {"Кира Морозова", "Кира Морозова"},
           {"한별", "한별"},
       }) {
    EXPECT_EQ(foldText(text), folded) << text;
  }
}

// Marks form a set, so several words for one thing count once: live, en vivo and unplugged in one
// title give just live, while slowed + reverb gives two marks.
TEST(VersionMarks, SynonymsAndOtherLanguagesGiveOneMark) {
  using Marks = TagSet;
  struct Case {
    const char* text;
    Marks marks;
  };
  for (const auto& [text, marks] : std::vector<Case>{
           {"song (sped up)", {"sped up"}},
           {"song (speed-up version)", {"sped up"}},
           {"song (slowed + reverb)", {"slowed", "reverb"}},
           {"song (reverbed) daycore", {"reverb", "slowed"}},
           {"song [8d audio]", {"8d"}},
           {"song 0.8x", {"speed change"}},
           {"song (x1.25)", {"speed change"}},
           {"song 倍速", {"speed change"}},
           {"song (live) (en vivo) unplugged", {"live"}},
           {"song concert", {"live"}},
           {"song ライブ 라이브", {"live"}},
           {"song (off vocal)", {"instrumental"}},
           {"song (instrumental) 伴奏", {"instrumental"}},
           {"song (kasper rework)", {"remix"}},
           {"song dj版", {"remix"}},
           {"song (acoustic cover)", {"acoustic", "cover"}},
           {"jessie sings song", {"cover"}},
           {"song (piano version)", {"piano"}},
           {"song 降调", {"pitched"}},
           // Bounded words only.
           {"speedway", {}},
           {"pianos liveliness olive", {}},
           {"2x platinum", {}},
       }) {
    // The text is decoded and lower-cased before its marks are read, so versionMarks gets
    // lower-case Unicode text here.
    EXPECT_EQ(versionMarks(lowerCase(toUnicode(text))), marks) << text;
  }
  // Taking live out must leave the other marks as they were.
  EXPECT_EQ(withoutLive({"live", "remix"}), (TagSet{"remix"}));
}

// Exact allows for extras such as official audio, hd or a featuring credit. Whole means that other
// words follow but are set apart, as pt. 2 is by a comma. Partial means that other text runs into
// the name, as in late night drive or night drives.
TEST(TitleFit, HowATitleHoldsTheSongsName) {
  struct Case {
    const char* track;
    const char* candidate;  // lower-cased, the artists' names blanked
    TitleFitKind fit;
  };
  for (const auto& [track, candidate, fit] : std::vector<Case>{
           {"Night Drive", "night drive", TitleFitKind::exact},
           {"Night Drive", " - night drive (official audio) [hd]", TitleFitKind::exact},
           {"Night Drive", "nightdrive", TitleFitKind::exact},
           {"Night Drive", "night drive (lyrics) | 7clouds", TitleFitKind::whole},
           {"Night Drive", "night drive, pt. 2", TitleFitKind::whole},
           {"Night Drive", "late night drive", TitleFitKind::partial},
           {"Night Drive", "night drives", TitleFitKind::partial},
           {"Night Drive", "night drive home (official audio)", TitleFitKind::partial},
           {"Night Drive", "something else", TitleFitKind::absent},
           // The base title, when the full one is not there.
           {"Night Drive (feat. K/Z)", " - night drive ft.  ", TitleFitKind::exact},
           {"Night Drive (feat. K/Z)", "night drive (feat. k/z)", TitleFitKind::exact},
           // Words of the album belong to the track.
           {"Night Drive", "night drive harbour lights", TitleFitKind::whole},
       }) {
    // The album goes in for every row. It lifts night drive harbour lights to whole, whereas night
    // drive home, with a word from neither title nor album, stays partial.
    TitleFit fit_(track, std::string("Harbour Lights"));
    EXPECT_EQ(fit_.fitOf(toUnicode(candidate)), fit) << track << " / " << candidate;
  }
}

TEST(TitleFit, AnotherSongOnlyInTheTitlesOwnScript) {
  TitleFit latin("Night Drive", std::nullopt);
  // Latin words with no trace of Night Drive are read as another song.
  EXPECT_TRUE(latin.namesAnotherSong(toUnicode(" - summer rain (official audio)")));
  EXPECT_FALSE(latin.namesAnotherSong(toUnicode(" 「夜の運転」official audio")));
  EXPECT_FALSE(latin.namesAnotherSong(toUnicode(" - night drive [夜の運転]")));
  // Here the other words stand in brackets alone, which is not enough to name another song.
  EXPECT_FALSE(latin.namesAnotherSong(toUnicode(" (summer rain remix)")));
  // Japanese words run together, so a Japanese title never decides it.
  TitleFit japanese("夜明けの街", std::nullopt);
  EXPECT_FALSE(japanese.namesAnotherSong(toUnicode(" 「真昼の月」")));
}

}  // namespace
}  // namespace sondrel::finder
