/*
 * Walks the JSON of a search answer and turns each listed video that has both an id and a title
 * into a candidate. Lengths and view counts pass through parsers that give null for text they
 * cannot read, so an odd field costs that field and not the whole result. Ranks count the
 * candidates kept so far, so skipped entries leave no gaps.
 */
#include "core/finder/search_answers.h"

#include <charconv>
#include <cmath>

#include "core/catalogue/service_hosts.h"
#include "core/finder/unicode_text.h"
#include "core/runtime/json_path.h"

namespace sondrel::finder {

namespace {

std::optional<std::int64_t> readInteger(std::string_view digits) {
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Both checks are needed: overflow comes back as an error, but from_chars stops quietly at the
  // first non-digit, so "12a" would otherwise read as 12.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// Column 0 is read for the title, column 1 for artists, album and length, and column 2 for the
// play count.
const Json& flexRuns(const Json& renderer, int column) {
  return listOf(jsonAt(renderer, "flexColumns", column, "musicResponsiveListItemFlexColumnRenderer",
                       "text", "runs"));
}

std::optional<SourceCandidate> musicCandidate(const Json& renderer, int rank) {
  auto videoId = textOf(jsonAt(renderer, "playlistItemData", "videoId"));
  if (!videoId) {
    // Some rows lack the id in their item data; the play button's endpoint is the second place to
    // look.
    videoId = textOf(jsonAt(renderer, "overlay", "musicItemThumbnailOverlayRenderer", "content",
                            "musicPlayButtonRenderer", "playNavigationEndpoint", "watchEndpoint",
                            "videoId"));
  }
  auto title = textOf(jsonAt(flexRuns(renderer, 0), 0, "text"));
  if (!videoId || !title) return std::nullopt;

  SourceCandidate candidate{
      .url = watchUrl(*videoId), .title = *title, .provider = "ytmusic", .rank = rank};
  const Json& runs = flexRuns(renderer, 1);
  bool linkedArtist = false;
  for (const auto& run : runs) {
    auto text = textOf(jsonAt(run, "text"));
    auto pageType = textOf(jsonAt(run, "navigationEndpoint", "browseEndpoint",
                                  "browseEndpointContextSupportedConfigs",
                                  "browseEndpointContextMusicConfig", "pageType"));
    // An empty optional never equals a literal, so a run without a link falls through to the clock
    // test, and a separator fails that too and is passed over.
    if (pageType == "MUSIC_PAGE_TYPE_ARTIST" || pageType == "MUSIC_PAGE_TYPE_USER_CHANNEL") {
      if (text) candidate.artists.push_back(*text);
      linkedArtist = true;
    } else if (pageType == "MUSIC_PAGE_TYPE_ALBUM") {
      candidate.album = text;
    } else if (auto clock = parseClock(text)) {
      candidate.duration = clock;
    }
  }
  // Without links the first run is the uploader, unless it is a separator.
  if (!linkedArtist) {
    auto first = textOf(jsonAt(runs, 0, "text"));
    if (first && trim(*first) != "\u2022") candidate.artists.push_back(*first);
  }
  candidate.views = parseCount(textOf(jsonAt(flexRuns(renderer, 2), 0, "text")));
  for (const auto& badge : listOf(jsonAt(renderer, "badges"))) {
    auto icon = textOf(jsonAt(badge, "musicInlineBadgeRenderer", "icon", "iconType"));
    if (icon == "MUSIC_EXPLICIT_BADGE") candidate.explicitBadge = true;
  }
  return candidate;
}

std::optional<SourceCandidate> videoCandidate(const Json& video, int rank) {
  auto videoId = textOf(jsonAt(video, "videoId"));
  if (!videoId) return std::nullopt;
  std::string title;
  // A title may be split into several runs, so they are joined in order; a run without text adds
  // nothing.
  for (const auto& run : listOf(jsonAt(video, "title", "runs"))) {
    title += textOf(jsonAt(run, "text")).value_or("");
  }
  if (title.empty()) return std::nullopt;
  SourceCandidate candidate{
      .url = watchUrl(*videoId),
      .title = title,
      .duration = parseClock(textOf(jsonAt(video, "lengthText", "simpleText"))),
      .views = parseCount(textOf(jsonAt(video, "viewCountText", "simpleText"))),
      .provider = "youtube",
      .rank = rank};
  if (auto owner = textOf(jsonAt(video, "ownerText", "runs", 0, "text"))) {
    candidate.artists.push_back(*owner);
  }
  return candidate;
}

}  // namespace

std::optional<std::int64_t> parseClock(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  // At least one colon is required, so a bare number such as "187" is not taken for a length.
  static const Pattern clock = compilePattern(u"^[0-9]+(?::[0-9]{2}){1,2}$");
  icu::UnicodeString trimmed = trim(toUnicode(*text));
  if (!findsIn(*clock, trimmed)) return std::nullopt;
  std::string fields = toUtf8(trimmed);
  // Each field shifts the value by 60: "1:02:03" goes 1, then 1 * 60 + 2 = 62, then 62 * 60 + 3 =
  // 3723.
  std::int64_t value = 0;
  std::size_t start = 0;
  while (start <= fields.size()) {
    std::size_t colon = fields.find(':', start);
    std::size_t end = colon == std::string::npos ? fields.size() : colon;
    auto field = readInteger(std::string_view(fields).substr(start, end - start));
    // Tested before multiplying, because signed overflow is undefined; a length that would not fit
    // is null.
    if (!field || value > (INT64_MAX - *field) / 60) return std::nullopt;
    value = value * 60 + *field;
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return value;
}

// Takes the first number in the text with an optional K, M or B after it. "1.2M plays" gives "1.2"
// and "M", so 1.2 * 1e6 = 1200000; commas are dropped as thousands separators before the number is
// read.
std::optional<std::int64_t> parseCount(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  static const Pattern count =
      compilePattern(icu::UnicodeString(u"([0-9.,]+)(?:") +
                     icu::UnicodeString(kWhitespaceClass, -1, US_INV) + u"*([KkMmBb]))?");
  icu::UnicodeString unicode = toUnicode(*text);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(count->matcher(unicode, status));
  if (U_FAILURE(status) || !matcher->find(status) || U_FAILURE(status)) return std::nullopt;
  std::string number;
  for (char c : toUtf8(matcher->group(1, status))) {
    if (c != ',') number += c;
  }
  double value = 0;
  auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  // A match made of commas alone leaves an empty number, which from_chars reports as an error.
  if (error != std::errc() || end == number.data()) return std::nullopt;
  // Group 2 is empty when no letter followed, and the scale then stays 1.
  std::string suffix = lowerText(toUtf8(matcher->group(2, status)));
  double scale = suffix == "k" ? 1e3 : suffix == "m" ? 1e6 : suffix == "b" ? 1e9 : 1;
  double scaled = value * scale;
  // The bound lies just under the largest int64, about 9.22e18, so llround cannot leave its range.
  if (!std::isfinite(scaled) || scaled >= 9.2e18) return std::nullopt;
  return std::llround(scaled);
}

std::string watchUrl(const std::string& videoId) {
  return std::string("https://") + catalogue::hosts::kYouTube + "/watch?v=" + videoId;
}

// Reads the first section that holds a music shelf and stops there. Sections before it without a
// shelf are skipped, as are entries that are not list items.
Candidates youTubeMusicCandidates(const Json& answer) {
  Candidates candidates;
  const Json& sections =
      listOf(jsonAt(answer, "contents", "tabbedSearchResultsRenderer", "tabs", 0, "tabRenderer",
                    "content", "sectionListRenderer", "contents"));
  for (const auto& section : sections) {
    const Json& shelf = jsonAt(section, "musicShelfRenderer");
    if (shelf.is_null()) continue;
    for (const auto& entry : listOf(jsonAt(shelf, "contents"))) {
      const Json& renderer = jsonAt(entry, "musicResponsiveListItemRenderer");
      if (renderer.is_null()) continue;
      int rank = static_cast<int>(candidates.size());
      if (auto candidate = musicCandidate(renderer, rank)) candidates.push_back(*candidate);
    }
    break;
  }
  return candidates;
}

// Reads the sections in page order into one ranked list. An entry that is not a video has no
// videoRenderer, hence no id, and videoCandidate drops it without using up a rank.
Candidates youTubeCandidates(const Json& answer) {
  Candidates candidates;
  const Json& sections = listOf(jsonAt(answer, "contents", "twoColumnSearchResultsRenderer",
                                       "primaryContents", "sectionListRenderer", "contents"));
  for (const auto& section : sections) {
    for (const auto& entry : listOf(jsonAt(section, "itemSectionRenderer", "contents"))) {
      int rank = static_cast<int>(candidates.size());
      if (auto candidate = videoCandidate(jsonAt(entry, "videoRenderer"), rank)) {
        candidates.push_back(*candidate);
      }
    }
  }
  return candidates;
}

}  // namespace sondrel::finder
