/*
 * Builds the feed as one string, items numbered from `episodes` down to 1. A count of zero or less
 * gives a channel without items.
 */
#include "tests/support/generated_feed.h"

namespace sondrel::testing {

std::string generatedFeed(int episodes) {
  std::string feed =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<rss version=\"2.0\" xmlns:itunes=\"http://www.itunes.com/dtds/podcast-1.0.dtd\">\n"
      "<channel><title>Generated</title>\n";
  for (int n = episodes; n >= 1; --n) {
    auto number = std::to_string(n);
    feed += "<item><title>Episode " + number + "</title>";
    feed += "<description><![CDATA[<p>Notes for episode " + number + "</p>]]></description>";
    // The day stays between 1 and 9, so the fixed "0" always makes two digits: episode 8 gives 09,
    // episode 9 gives 01.
    feed += "<pubDate>Mon, 0" + std::to_string(1 + n % 9) + " Jan 2024 10:00:00 +0000</pubDate>";
    // Minutes wrap at 60: episode 61 lasts "1:30".
    feed += "<itunes:duration>" + std::to_string(n % 60) + ":30</itunes:duration>";
    feed += "<itunes:image href=\"https://img.example.com/" + number + ".jpg\"/>";
    feed += "<enclosure url=\"https://cdn.example.com/ep" + number +
            ".mp3\" length=\"1000\" type=\"audio/mpeg\"/></item>\n";
  }
  feed += "</channel></rss>\n";
  return feed;
}

}  // namespace sondrel::testing
