/*
 * Checks the small readers that turn an Apple page's HTML and JSON into values: script blocks,
 * artwork addresses, colours, durations, counts and ids. They take plain values and need no loop
 * or server, so most tests are tables of input and expected result. The rule they share is that
 * unusable input gives an empty result and not an error. Some rows hold 300000 characters, because
 * page text has no length limit and matching has to get through it.
 */
#include "core/catalogue/apple_page_data.h"

#include <gtest/gtest.h>

namespace sondrel::catalogue::apple {
namespace {

// Each block is a trap: upper-case tag and single quotes, a list at the top, a number inside
// "@graph", broken JSON, a ">" inside an attribute, and a tag that merely begins with "script",
// whose E must not appear. An object comes before the contents of its "@graph", hence B before C.
TEST(ApplePageData, FindsServerDataAndEverySchemaObject) {
  const std::string html = R"(<html><head>
    <script src="/a.js"></script>
    <SCRIPT type='application/ld+json'>[{"@type":"A"},{"@type":"B","@graph":[{"@type":"C"},7]}]</SCRIPT>
    <script type="application/ld+json">{ not json</script>
    <script data-x="a>b" type="application/ld+json">{"@type":"D"}</script>
    <scripts type="application/ld+json">{"@type":"E"}</scripts>
    </head><body>
    <script type="application/json" id="serialized-server-data">{"data":[1]}</script>
    <script id="serialized-server-data">{"data":[2]}</script>
    </body></html>)";
  auto data = readPageData(html);
  // Two blocks carry the id; the first one wins, and its attributes may come in any order.
  EXPECT_EQ(data.serverData, Json::parse(R"({"data":[1]})"));
  std::vector<std::string> types;
  for (const auto& object : data.schemaObjects) types.push_back(object["@type"]);
  EXPECT_EQ(types, (std::vector<std::string>{"A", "B", "C", "D"}));
}

// A missing block and one with broken JSON both give null, so callers have a single case to
// handle.
TEST(ApplePageData, MissingOrBrokenBlocksCountAsEmpty) {
  EXPECT_TRUE(readPageData("<html></html>").serverData.is_null());
  EXPECT_TRUE(
      readPageData("<script id=\"serialized-server-data\">{oops</script>").serverData.is_null());
}

TEST(ApplePageData, ArtworkTemplates) {
  const std::string tmpl = "https://is1.example/{w}x{h}{c}.{f}";
  struct Case {
    Json artwork;
    int size;
    std::optional<std::string> url;
  };
  // An address inside "dictionary" beats one beside it. {c} takes cropStyle or else "bb", and {f}
  // becomes "jpg", so size 640 with "sr" ends in 640x640sr.jpg. An address without placeholders is
  // returned as it is.
  const Case cases[] = {
      {tmpl, 640, "https://is1.example/640x640bb.jpg"},
      {{{"dictionary", {{"url", tmpl}}}}, 120, "https://is1.example/120x120bb.jpg"},
      {{{"url", tmpl}, {"cropStyle", "sr"}}, 640, "https://is1.example/640x640sr.jpg"},
      {{{"dictionary", {{"url", tmpl}}}, {"url", "https://other/{w}"}},
       640,
       "https://is1.example/640x640bb.jpg"},
      {"https://a/{w}/{w}x{h}{c}.{f}", 120, "https://a/120/{w}x120bb.jpg"},  // first of each
      {"https://plain.example/cover.png", 640, "https://plain.example/cover.png"},
      {Json(), 640, std::nullopt},
      {Json::object(), 640, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(artworkUrl(c.artwork, c.size), c.url) << c.artwork;
}

TEST(ApplePageData, BackgroundColourAtHalfStrength) {
  // Each channel is halved and halves round up: ff is 255, giving 127.5 and so 128; 0b is 11,
  // giving 5.5 and so 6. The colour must be text of exactly six hex digits, so the number 123456
  // is refused.
  const std::pair<Json, std::optional<std::string>> cases[] = {
      {{{"dictionary", {{"bgColor", "000000"}}}}, "rgb(0, 0, 0)"},
      {{{"dictionary", {{"bgColor", "ffffff"}}}}, "rgb(128, 128, 128)"},
      {{{"bgColor", "0A0b0c"}}, "rgb(5, 6, 6)"},
      {{{"dictionary", {{"bgColor", "fff"}}}}, std::nullopt},
      {{{"dictionary", {{"bgColor", "gg0000"}}}}, std::nullopt},
      {{{"dictionary", {{"bgColor", 123456}}}}, std::nullopt},
      {Json(), std::nullopt},
  };
  for (const auto& [artwork, colour] : cases) EXPECT_EQ(artworkColor(artwork), colour) << artwork;
}

TEST(ApplePageData, IsoDurations) {
  // PT1H2M3.25S is 3600000 + 120000 + 3250 ms. At least one part is needed, in the order H, M, S,
  // in capitals and with nothing after it. A zero length counts as unknown, and a number too large
  // to hold must give an empty result.
  const std::pair<std::string, std::optional<std::int64_t>> cases[] = {
      {"PT3M35S", 215000},
      {"PT1H", 3600000},
      {"PT0.5S", 500},
      {"PT1H2M3.25S", 3723250},
      {"PT90S", 90000},
      {"PT", std::nullopt},
      {"PT0S", std::nullopt},
      {"P1D", std::nullopt},
      {"3:35", std::nullopt},
      {"PT3m", std::nullopt},
      {"PT1S ", std::nullopt},
      {"PT2M1H", std::nullopt},
      {"PT" + std::string(300000, '1') + "S", std::nullopt},
  };
  for (const auto& [text, ms] : cases) EXPECT_EQ(isoDurationMs(text), ms) << text;
}

TEST(ApplePageData, CountsStatedInFooterText) {
  // The number must stand alone, with white space and then a whole word song, songs, track or
  // tracks after it, in any case. Commas are dropped, so 1,234 is 1234, and a 16-digit number is
  // refused. In the last row the 5 is followed by x, so the search has to go on to the 6.
  const std::pair<std::string, std::optional<std::int64_t>> cases[] = {
      {"12 songs, 48 minutes", 12},
      {"April 9, 2021\n1,234 Tracks, 80 hours", 1234},
      {"1 song, 3 minutes", 1},
      {"Released 2020 \u00B7 7 TRACK", 7},
      {"Songs: 12", std::nullopt},
      {"12songs", std::nullopt},
      {"x12 songs", std::nullopt},
      {"12 songsters", std::nullopt},
      {"", std::nullopt},
      {"7  \t tracks", 7},
      {"1234567890123456 songs", std::nullopt},
      // Answers are outside text of any length.
      {"1" + std::string(300000, ',') + " songs", 1},
      {"9" + std::string(300000, ' ') + "songs", 9},
      {" 5" + std::string(300000, ' ') + "x 6 tracks", 6},
  };
  for (const auto& [text, count] : cases)
    EXPECT_EQ(statedCountIn(text), count) << text.substr(0, 40);
}

TEST(ApplePageData, IdsAndCounts) {
  EXPECT_TRUE(isNumericId("1"));
  // Twenty digits are allowed and twenty-one are not. An id of that length may not fit a 64-bit
  // integer, so ids are handled as text.
  EXPECT_TRUE(isNumericId("12345678901234567890"));
  EXPECT_FALSE(isNumericId("123456789012345678901"));
  EXPECT_FALSE(isNumericId("0123"));
  EXPECT_FALSE(isNumericId("12a"));
  EXPECT_FALSE(isNumericId(""));
  EXPECT_EQ(idText(Json(1234)), "1234");
  EXPECT_EQ(idText(Json("pl.abc")), "pl.abc");
  EXPECT_EQ(countOf(Json(3)), 3);
  // A whole number stored as a decimal counts, but a fraction, a negative number or a number in
  // quotes does not.
  EXPECT_EQ(countOf(Json(3.0)), 3);
  EXPECT_EQ(countOf(Json(-1)), std::nullopt);
  EXPECT_EQ(countOf(Json(2.5)), std::nullopt);
  EXPECT_EQ(countOf(Json("3")), std::nullopt);
}

}  // namespace
}  // namespace sondrel::catalogue::apple
