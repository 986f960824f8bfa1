// Tags, artist patterns, title variants, search texts, titles across
// scripts and how far a fetched file may run.

#include <gtest/gtest.h>

#include "core/finder/alias_candidates.h"
#include "core/finder/artist_pattern.h"
#include "core/finder/candidate_rules.h"
#include "core/finder/length_tolerance.h"
#include "core/finder/script_similarity.h"
#include "core/finder/tie_break.h"
#include "core/finder/title_variants.h"
#include "core/finder/unicode_text.h"
#include "core/finder/variant_tags.h"

namespace sondrel::finder {
namespace {

using Names = std::vector<std::string>;

// The result serves as a comparison key, so two spellings that differ in case or spacing give the
// same string.
TEST(CompactTitle, LowerCasesAndDropsEveryKindOfWhitespace) {
  // Besides the tab and plain space, the input holds a no-break space, an ideographic space, a
  // byte order mark and a line separator, which an ASCII-only space check would leave in.
  EXPECT_EQ(compactTitle("Mara\tVell\u00A0 Night\u3000Drive\uFEFF\u2028X"), "maravellnightdrivex");
  // Lower-casing ignores the user's locale: no Turkish dotless i.
  EXPECT_EQ(compactTitle("I İ"), "ii\u0307");
  EXPECT_EQ(compactTitle("TITLE"), "title");
  // A title of nothing but whitespace gives an empty key, not an error.
  EXPECT_EQ(compactTitle(" \n "), "");
}

TEST(VariantTags, FindsBoundedWordsAndCjkSubstrings) {
  struct Case {
    const char* text;
    TagSet tags;
  };
  // A tag is bounded by anything but an ASCII letter or digit: "live_" and "liveé" count, while
  // "Olive" and "live2" do not. CJK tags match anywhere, as those scripts put no spaces between
  // words. Whitespace inside a phrase may vary, so "Made  Popular \t By" still yields "made
  // popular by".
  for (const auto& [text, tags] : std::vector<Case>{
           {"Song (Live)", {"live"}},
           {"Song live_", {"live"}},
           {"Song liveé", {"live"}},
           {"Liveliness", {}},
           {"Olive tree", {}},
           {"live2", {}},
           {"Song [Karaoke Version]", {"karaoke"}},
           {"Song (slowed + reverb)", {"slowed", "reverb"}},
           {"Song - Made  Popular \t By X", {"made popular by"}},
           {"In The Style Of X", {"in the style of"}},
           {"Originally\u00A0Performed by", {"originally performed"}},
           {"Song カバー", {"カバー"}},
           {"歌ってみた【ライブ】", {"歌ってみた", "ライブ"}},
           {"ACOUSTIC REMIX", {"acoustic", "remix"}},
           {"Official Video", {}},
       }) {
    EXPECT_EQ(variantTags(text), tags) << text;
  }
}

// Without the blanking, "The Cover Club" would tag each of its own songs as a cover.
TEST(VariantTags, BlanksTheArtistsNamesFirst) {
  EXPECT_EQ(variantTagsExcluding("The Cover Club - Night Drive", {"The Cover Club"}), TagSet{});
  EXPECT_EQ(variantTagsExcluding("The Cover Club - Night Drive (Live)", {"The Cover Club"}),
            TagSet{"live"});
  // Only the whole name is blanked, not its single words, so a real "(Cover)" still counts.
  EXPECT_EQ(variantTagsExcluding("Night Drive (Cover)", {"The Cover Club"}), TagSet{"cover"});
}

TEST(ArtistPattern, JoinsWordRunsWithOptionalPunctuation) {
  struct Case {
    const char* name;
    const char* text;
    bool found;
  };
  // Naming the type on one entry lets the compiler deduce the list's element type; the bare braces
  // add nothing to that deduction.
  for (const auto& [name, text, found] : {
           Case{"K/Z", "kz", true},
           {"K/Z", "song by k-z", true},
           {"K/Z", "k z live", true},
           {"K/Z", "kzx", false},
           {"Mara Vell", "mara vell - song", true},
           {"Mara Vell", "mara-vell", true},
           {"Mara Vell", "maravell", true},
           {"Mara Vell", "mara vellum", false},
           {"Mara Vell", "amara vell", false},
           {"Mara Vell", "émara vell", true},
           {"Mara Vell", "_mara vell_", true},
           {"夜明け", "夜明けの街", true},
           {"Ñu", "ñu", true},
           {"A$AP", "a ap rocky", true},
       }) {
    auto pattern = artistPattern(name);
    // A fatal assertion ends the test here, before the empty optional would be dereferenced below.
    ASSERT_TRUE(pattern) << name;
    EXPECT_EQ(pattern->findsIn(toUnicode(text)), found) << name << " in " << text;
  }
  // Names with fewer than two letters to search for give no pattern, whereas "K/Z" has just
  // enough.
  EXPECT_FALSE(artistPattern("X"));
  EXPECT_FALSE(artistPattern("!?"));
  EXPECT_FALSE(artistPattern(""));
}

TEST(MentionsArtist, LooksInTitleAndUploaders) {
  EXPECT_TRUE(mentionsArtist({"Mara Vell"}, "Night Drive", {"MARA VELL - Topic"}));
  // One matching name out of several is enough, and the uploader list may be empty.
  EXPECT_TRUE(mentionsArtist({"Other", "Mara Vell"}, "Mara Vell - Night Drive", {}));
  EXPECT_FALSE(mentionsArtist({"Mara Vell"}, "Night Drive", {"Some Channel"}));
  // A one-letter name would match anything, so it never counts.
  EXPECT_FALSE(mentionsArtist({"X"}, "X - Night Drive", {"X"}));
}

TEST(TitleVariants, AddsTheBasePartBeforeASeparator) {
  struct Case {
    const char* title;
    Names variants;
  };
  // The full title stays first and the base part follows. A hyphen without spaces does not
  // separate, so "Song-Title (Remix)" is cut only at the bracket. "(Intro)" leaves an empty base
  // and "A (Reprise)" a single letter, so neither gains a variant.
  for (const auto& [title, variants] : std::vector<Case>{
           {"Song (feat. X)", {"Song (feat. X)", "Song"}},
           {"Song - 2011 Remaster", {"Song - 2011 Remaster", "Song"}},
           {"Song-Title", {"Song-Title"}},
           {"Song-Title (Remix)", {"Song-Title (Remix)", "Song-Title"}},
           {"夜明け（Live）", {"夜明け（Live）", "夜明け"}},
           {"Song\u3000[Remastered]", {"Song\u3000[Remastered]", "Song"}},
           {"(Intro)", {"(Intro)"}},
           {"A (Reprise)", {"A (Reprise)"}},
       }) {
    EXPECT_EQ(titleVariants(title), variants) << title;
  }
}

TEST(YoutubeQueries, AddsTheTitleAloneForCjkTitles) {
  EXPECT_EQ(youtubeQueries({"Mara Vell"}, "夜明けの街"),
            (Names{"Mara Vell - 夜明けの街", "夜明けの街"}));
  EXPECT_EQ(youtubeQueries({"Mara Vell", "K/Z"}, "Night Drive"),
            (Names{"Mara Vell, K/Z - Night Drive"}));
  // A single character is too vague to search for without the artist.
  EXPECT_EQ(youtubeQueries({"Mara Vell"}, "夜"), (Names{"Mara Vell - 夜"}));
  // The title alone is trimmed, but the joined query keeps the original spaces, hence the two
  // after the dash.
  EXPECT_EQ(youtubeQueries({"Mara Vell"}, " 사랑 "), (Names{"Mara Vell -  사랑 ", "사랑"}));
}

TEST(CompareKeys, FirstDifferenceDecides) {
  // The first elements tie and 3 < 4 settles it, so -10 against -99 is never weighed.
  EXPECT_LT(compareKeys({0, 3, -10}, {0, 4, -99}), 0);
  EXPECT_GT(compareKeys({1, 0, 0}, {0, 20, 0}), 0);
  EXPECT_EQ(compareKeys({2, 2}, {2, 2}), 0);
}

SourceCandidate upload(std::string title, std::vector<std::string> artists) {
  return {.url = "u", .title = std::move(title), .duration = 200, .artists = std::move(artists)};
}

TEST(AliasCandidates, CollectsUploadersAndNonLatinRunsNotAlreadyKnown) {
  Candidates candidates = {
      upload("夜明けの街 / 真昼ノ月", {"真昼ノ月", "Mara Vell"}),
      upload("Night Drive - Марa Велл", {"7even Channel", "X"}),
      upload("Night Drive", {" 真昼ノ月 ", "Night Drive Fans", "Другой", "Ёж", "Ξ"}),
  };
  // The searched title and the known artist are left out, and the trimmed " 真昼ノ月 " merges with its
  // earlier copy. The "a" in "Марa" is Latin, which ends the Cyrillic run at "Мар".
  EXPECT_EQ(aliasCandidates(candidates, "夜明けの街", {"Mara Vell"}),
            (Names{"真昼ノ月", "Мар", "Велл", "Night Drive Fans", "Другой"}));
  // The last argument caps the list at two. The uploader comes ahead of 夜明けの街, though that run
  // opens the title.
  EXPECT_EQ(aliasCandidates(candidates, "Night Drive", {"Mara Vell"}, 2),
            (Names{"真昼ノ月", "夜明けの街"}));
}

TEST(ScriptSimilarity, ReadsTitlesAcrossScripts) {
  struct Case {
    const char* a;
    const char* b;
    bool alike;  // 0.5 or more, else below 0.3
  };
  // Titles are compared by sound, not meaning: "夜の運転" means a night drive, yet must score low
  // against "Night Drive".
  for (const auto& [a, b, alike] : std::vector<Case>{
           {"Ночной путь", "Nochnoy Put", true},
           {"Белый снег", "Nochnoy Put", false},
           {"밤의 노래", "Bam-ui Norae", true},
           {"Νύχτα", "Nychta", true},
           {"Night Drive", "night-drive", true},
           {"夜の運転", "Night Drive", false},
       }) {
    double value = scriptSimilarity(a, b);
    // A value from 0.3 up to 0.5 fails whichever way the case is marked, which keeps a clear gap
    // between the two groups.
    EXPECT_TRUE(alike ? value >= 0.5 : value < 0.3) << a << " / " << b << ": " << value;
  }
  EXPECT_EQ(scriptSimilarity("", "x"), 0.0);
}

TEST(OwnWords, KeepsWhatATitleSaysBesidesItsArtistAndDescriptions) {
  EXPECT_EQ(ownWords("星野蓮「夜の運転」Official Video", {"Hoshino Ren", "星野蓮"}), "夜の運転");
  // The Latin spelling of the name also removes the Cyrillic one, and what remains comes back in
  // lower case.
  EXPECT_EQ(ownWords("Кира Морозова - Ночной путь (Official Video)", {"Kira Morozova"}),
            "ночной путь");
  EXPECT_EQ(ownWords("Official Music Video", {"Kira Morozova"}), "");
  // "Official" in the uploader's name does not stop the bare 星野蓮 from being removed.
  EXPECT_EQ(ownWords("星野蓮 - 夜の運転 [MV]", {"Hoshino Ren", "星野蓮 Official"}), "夜の運転");
}

TEST(FileLengthTolerance, FollowsTheStrategyThatPicked) {
  struct Case {
    const char* by;
    std::optional<std::int64_t> stated;
    std::optional<std::int64_t> tolerance;
  };
  // For "youtube", a stated -15 keeps the tolerance at 20 while 60 widens it to 95;
  // "ytmusic+identity" with nothing stated also gets 95. Strategies that matched on duration get
  // the tightest value, 7.
  for (const auto& [by, stated, tolerance] : std::vector<Case>{
           {"ytmusic", 3, 20},
           {"youtube", -15, 20},
           {"youtube", 60, 95},  // an official video or an intro
           {"ytmusic+identity", std::nullopt, 95},
           {"live", 20, 30},
           {"artist+duration", 1, 7},
           {"artist identity+duration", 0, 7},
           {"picked", 0, std::nullopt},
           {"given", std::nullopt, std::nullopt},
           {"played", 0, std::nullopt},
       }) {
    // An empty optional equals only another empty one, so a tolerance of 0 would not pass for
    // "picked", "given" or "played".
    EXPECT_EQ(fileLengthTolerance(by, stated), tolerance) << by;
  }
}

}  // namespace
}  // namespace sondrel::finder
