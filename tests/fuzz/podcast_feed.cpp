// A podcast's RSS feed, as any host serves it, into episode tracks; and the
// feed's date, duration and file-type fields on their own.

#include "core/catalogue/podcast_feed.h"

#include "core/catalogue/feed_fields.h"
#include "core/runtime/json_text.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/name_check.h"

using namespace sondrel::catalogue;
using sondrel::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = sondrel::fuzz::textOf(data, size);
  const FeedShow show{"12345", "Show", "Host", "https://example.com/art.jpg"};
  for (const Track& episode : readFeedEpisodes(text, show)) {
    require(episode.direct.has_value(), "an episode names its file");
    const std::string& url = episode.direct->url;
    require(url.rfind("http:", 0) == 0 || url.rfind("https:", 0) == 0,
            "an episode is fetched by web");
    sondrel::fuzz::requireSafeName(episode.direct->fileName);
    require(!episode.title.empty(), "an episode has a title");
    require(!episode.durationMs || *episode.durationMs >= 0, "a duration is not negative");
    // Every record must be writable into the queue's file.
    sondrel::dumpJson(sondrel::Json(episode));
  }
  if (auto date = feedDate(text)) {
    require(date->size() == 10 && (*date)[4] == '-' && (*date)[7] == '-', "a date is YYYY-MM-DD");
  }
  if (auto ms = clockDurationMs(text)) require(*ms >= 0, "a clock text is not negative");
  const std::string extension = guessExtension(text, text);
  require(extension.size() >= 3 && extension.size() <= 6 && extension[0] == '.',
          "an extension is a dot and a short ending");
  return 0;
}
