/*
 * Checks the pure steps between a podcast feed's text and its episodes, with no server involved.
 * The lower-level tests cover title similarity, dates, durations and file extensions; the feed
 * tests then show these values combined in the tracks that readFeedEpisodes builds. The last test
 * covers matchEpisode, which picks an episode by title similarity adjusted by how close the
 * lengths are. Unusable input yields an empty value or list in these functions, not an exception.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/catalogue/feed_fields.h"
#include "core/catalogue/podcast_feed.h"
#include "core/catalogue/podcast_resolver.h"
#include "core/catalogue/similarity.h"
#include "tests/support/generated_feed.h"
#include "tests/unit/catalogue/catalogue_fixtures.h"

namespace sondrel::catalogue {
namespace {

// Case, spaces and punctuation don't count. Equal texts score 100 and a text contained in the
// other 86; otherwise the score is twice the shared characters over both lengths, times 75. A text
// with no letters or digits left scores 0, although an empty text is contained in any other.
TEST(Similarity, Scores) {
  struct Case {
    std::string a, b;
    double score;
  };
  // Lengths count UTF-16 units while a shared character counts once. The pair below therefore
  // scores 25, not the 37.5 that lengths in whole characters would give.
  const std::string wideLetter = "\xF0\xA0\x80\x80";  // U+20000, two UTF-16 units
  const Case cases[] = {
      {"", "abc", 0},
      {"?!", "abc", 0},
      {"Hello World", "hello-world!", 100},
      {"\uFF28\uFF45\uFF4C\uFF4C\uFF4F", "hello", 100},  // full-width forms fold under NFKC
      {"\u041F\u0440\u0438\u0432\u0435\u0442, \u043C\u0438\u0440",
       "\u043F\u0440\u0438\u0432\u0435\u0442 \u043C\u0438\u0440", 100},
      {"\u6771\u4EAC 2020", "\u6771\u4EAC2020", 100},
      {"The Daily", "the daily podcast", 86},
      {"daily podcast", "Daily", 86},
      {"abc", "abd", 50},  // 2 * 2 / 6 * 75
      {"aab", "abb", 50},  // each character is used once
      {"abcd", "wxyz", 0},
      {wideLetter + "a", wideLetter + "b", 25},  // 2 * 1 / (3 + 3) * 75
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(similarity(c.a, c.b), c.score, 1e-9) << c.a << " | " << c.b;
  }
}

TEST(FeedFields, PublicationDatesAsUtcDates) {
  // The time is moved to UTC before the date is taken: 23:30 at -0500 is 04:30 the next day, and
  // 00:30 at +0200 is 22:30 the day before. The year 98 means 1998, and 23:00 at -0300 on its last
  // day falls in 1999. An unknown month or zone or an impossible time gives no date, instead of a
  // guess.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"Tue, 05 Mar 2024 23:30:00 -0500", "2024-03-06"},
      {"Wed, 02 Oct 2002 08:00:00 EST", "2002-10-02"},
      {"Wed, 02 Oct 2002 22:00:00 PDT", "2002-10-03"},
      {"Sat, 1 Jun 2024 00:30:00 +0200", "2024-05-31"},
      {"1 June 2024 10:00 GMT", "2024-06-01"},
      {"Thu, 31 Dec 98 23:00:00 -0300", "1999-01-01"},
      {"Mon, 01 Jan 2024 12:00:00 +00:00", "2024-01-01"},
      {"Mon, 01 Jan 2024", "2024-01-01"},
      {"2024-02-29T23:00:00-02:00", "2024-03-01"},
      {"2024-02-29T23:00:00.123Z", "2024-02-29"},
      {"2024-02-29", "2024-02-29"},
      {"", std::nullopt},
      {"not a date at all", std::nullopt},
      {"Tue, 05 Foo 2024 10:00:00 GMT", std::nullopt},
      {"Tue, 05 Mar 2024 10:00:00 Mars Time", std::nullopt},
      {"Tue, 05 Mar 2024 25:99:00 GMT", std::nullopt},
  };
  for (const auto& [text, date] : cases) EXPECT_EQ(feedDate(text), date) << text;
}

TEST(FeedFields, ClockDurations) {
  // Each colon multiplies what came before by 60: 1:02:03 is 3600 + 120 + 3 = 3723 seconds. An
  // empty part counts as zero, so 1::5 is 3605 seconds, but one bad part such as the x in 1:x
  // spoils the whole value.
  const std::pair<std::string, std::optional<std::int64_t>> cases[] = {
      {"3600", 3600000},     {"1:02:03", 3723000}, {"45:10", 2710000}, {" 12 ", 12000},
      {"12.5", 12500},       {"1::5", 3605000},    {"", std::nullopt}, {"abc", std::nullopt},
      {"1:x", std::nullopt}, {"-5", std::nullopt}, {"0", 0},
      // More milliseconds than a number holds.
      {"11111111111111111111111", std::nullopt},
  };
  for (const auto& [text, ms] : cases) EXPECT_EQ(clockDurationMs(text), ms) << text;
}

TEST(FeedFields, ExtensionGuess) {
  // A short extension at the end of the address path wins over the media type and is put in lower
  // case, with query and fragment ignored. Dots in a folder or host name don't count, and
  // "toolong" is too long to be one. The type decides next, and .mp3 is the last resort.
  const std::tuple<std::string, std::string, std::string> cases[] = {
      {"https://x.com/a/ep.MP3?x=1", "audio/mpeg", ".mp3"},
      {"https://x.com/a/ep.m4a#t=1", "", ".m4a"},
      {"https://x.com/a/episode", "audio/x-m4a", ".m4a"},
      {"https://x.com/a/episode", "audio/mp4; codecs=mp4a", ".m4a"},
      {"https://x.com/a/episode", "audio/ogg", ".ogg"},
      {"https://x.com/a/episode", "audio/wav", ".mp3"},
      {"https://x.com/a/episode", "", ".mp3"},
      {"https://x.com/a/ep.toolong", "audio/ogg", ".ogg"},
      {"https://x.com/v1.2/episode", "", ".mp3"},
      {"https://cdn.example.com", "audio/ogg", ".ogg"},
  };
  for (const auto& [url, type, extension] : cases) {
    EXPECT_EQ(guessExtension(url, type), extension) << url;
  }
}

// The show's details as passed to the feed reader. The 42 becomes part of the episode ids, and the
// host and picture stand in where an item has no date or no picture.
FeedShow nightShift() {
  return FeedShow{"42", "The Night Shift", "Night Host", "https://img.example.com/show.jpg"};
}

TEST(PodcastFeed, KeepsPlayableItemsOnce) {
  auto episodes = readFeedEpisodes(fixtures::fixtureText("podcast/show_feed.xml"), nightShift());
  ASSERT_EQ(episodes.size(), 3u);

  const auto& first = episodes[0];
  const std::string firstUrl = "https://cdn.example.com/shows/night/ep1.MP3?src=rss";
  // An id joins the show's number, the position among the kept episodes, counted from zero, and
  // the length of the file address.
  EXPECT_EQ(first.id, "pod:42:0:" + std::to_string(firstUrl.size()));
  EXPECT_EQ(first.title, "Episode One: The Start");
  EXPECT_EQ(first.date, "2024-03-06");
  ASSERT_EQ(first.artists.size(), 1u);
  EXPECT_EQ(first.artists[0].name, "2024-03-06");  // a dated episode shows its date
  EXPECT_EQ(first.album, "The Night Shift");
  EXPECT_EQ(first.durationMs, 3723000);
  EXPECT_EQ(first.cover, "https://img.example.com/ep1.jpg");
  // The file name is cleaned for disk while the title stays as written: the colon becomes " -".
  // The extension comes from the address in lower case, without the query.
  EXPECT_EQ(first.direct, (DirectFile{firstUrl, "Episode One - The Start.mp3"}));

  // The repost, the ftp item and the trailer use up no positions.
  const auto& second = episodes[1];
  // Nine characters cover "pod:42:1:", leaving out the address length.
  EXPECT_EQ(second.id.substr(0, 9), "pod:42:1:");
  EXPECT_EQ(second.title, "Episode Two: \"Late\" / Early?");
  EXPECT_EQ(second.artists[0].name, "Night Host");
  EXPECT_EQ(second.date, std::nullopt);
  EXPECT_EQ(second.durationMs, 2710000);
  EXPECT_EQ(second.cover, "https://img.example.com/show.jpg");
  // Double quotes turn into single ones, the slash into a dash, and the question mark is dropped.
  EXPECT_EQ(second.direct->fileName, "Episode Two - 'Late' - Early.m4a");

  const auto& third = episodes[2];
  EXPECT_EQ(third.title, "Untitled episode");
  EXPECT_EQ(third.date, std::nullopt);
  EXPECT_EQ(third.durationMs, 3600000);
  EXPECT_EQ(third.direct->fileName, "Untitled episode.ogg");
}

TEST(PodcastFeed, TextThatIsNotXmlHasNoEpisodes) {
  EXPECT_TRUE(
      readFeedEpisodes(fixtures::fixtureText("podcast/broken_feed.xml"), nightShift()).empty());
  EXPECT_TRUE(readFeedEpisodes("", nightShift()).empty());
}

TEST(PodcastFeed, LongFeedsKeepEveryEpisodeInOrder) {
  auto episodes = readFeedEpisodes(testing::generatedFeed(5000), nightShift());
  ASSERT_EQ(episodes.size(), 5000u);
  EXPECT_EQ(episodes.front().title, "Episode 5000");
  EXPECT_EQ(episodes.back().title, "Episode 1");
  // The last of 5000 episodes has position 4999; 31 is the length of its file address.
  EXPECT_EQ(episodes.back().id, "pod:42:4999:31");
}

TEST(PodcastFeed, DeeplyNestedTextReadsInDocumentOrder) {
  // However deep a feed nests markup inside a field, reading it must not
  // exhaust the stack.
  const int depth = 500'000;
  std::string title = "Deep";
  for (int i = 0; i < depth; ++i) title += "<b>";
  title += "er";
  for (int i = 0; i < depth; ++i) title += "</b>";
  const std::string feed = "<rss><channel><item><title>" + title +
                           " end</title><enclosure url=\"https://cdn.example.com/a.mp3\"/>"
                           "</item></channel></rss>";
  auto episodes = readFeedEpisodes(feed, nightShift());
  ASSERT_EQ(episodes.size(), 1u);
  // The text comes from three places: "Deep" before the nested tags, "er" at the bottom and " end"
  // after them. Collecting a node's own text before its children's would give "Deep ender".
  EXPECT_EQ(episodes[0].title, "Deeper end");
}

std::vector<Track> episodesTitled(std::vector<std::pair<std::string, std::int64_t>> entries) {
  std::vector<Track> episodes;
  for (auto& [title, ms] : entries) {
    Track episode;
    episode.title = title;
    // A length of 0 in the table means the feed gave none, so the field stays unset instead of
    // holding zero.
    if (ms > 0) episode.durationMs = ms;
    episodes.push_back(episode);
  }
  return episodes;
}

TEST(EpisodeMatch, TitleAndLength) {
  auto episodes = episodesTitled({{"Intro", 600000},
                                  {"The Big Interview", 3600000},
                                  {"The Big Interview", 3000000},
                                  {"Bonus", 0},
                                  {"abcdefghxy", 1000000}});
  struct Case {
    std::string title;
    std::optional<std::int64_t> lengthMs;
    std::optional<std::size_t> match;
  };
  // The title "abcdefghij" shares eight of ten characters with "abcdefghxy", so it scores 2 * 8 /
  // 20 * 75 = 60. The length then moves the score: 3 seconds apart adds 8, 40 or 50 seconds adds
  // 3, and 700 seconds takes away 12. The resulting 48 is too low for a match.
  const Case cases[] = {
      {"The Big Interview", std::nullopt, 1u},  // equal scores: the earlier episode
      {"The Big Interview", 3003000, 2u},       // 100 + 8 beats 100
      {"The Big Interview", 3050000, 2u},       // 100 + 3 beats 100
      {"Bonus", 10, 3u},                        // no length in the feed, no adjustment
      {"abcdefghij", std::nullopt, 4u},         // 60 is enough
      {"abcdefghij", 1040000, 4u},              // 60 + 3
      {"abcdefghij", 1700000, std::nullopt},    // 60 - 12 for ten minutes off
      {"Nothing alike", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(matchEpisode(episodes, c.title, c.lengthMs), c.match) << c.title;
  }
  EXPECT_EQ(matchEpisode({}, "Intro", std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace sondrel::catalogue
