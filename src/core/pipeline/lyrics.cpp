/*
 * Finds a track's lyrics and turns LRC text into timed lines. A player request goes through a
 * cache by key, then tries the file beside the audio, then the service, where an exact query comes
 * before a looser search. The requests to the service share one serial queue, whichever entry
 * point they come from. Service problems surface as exceptions or empty answers inside and leave
 * fetchLyrics as none. The LRC reader takes file text and service text alike, so both must pass
 * through the same tolerant parsing.
 */
#include "core/pipeline/lyrics.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "core/catalogue/query_string.h"
#include "core/catalogue/service_hosts.h"
#include "core/pipeline/naming.h"
#include "core/runtime/http.h"
#include "core/runtime/json_path.h"
#include "core/runtime/json_text.h"

#ifndef SONDREL_MAKER_ADDRESS
#define SONDREL_MAKER_ADDRESS "https://sondrel.app"
#endif

namespace sondrel::pipeline {
namespace {

constexpr std::int64_t kLyricsTimeoutMs = 12000;
constexpr double kSearchWindowSeconds = 2;

std::string serviceUrl(const std::string& path,
                       const std::vector<std::pair<std::string, std::string>>& query) {
  return std::string("https://") + catalogue::hosts::kLyrics + path + "?" +
         catalogue::queryString(query);
}

// A record's lyrics, unless it is instrumental or has no text.
std::optional<Lyrics> lyricsOf(const Json& record) {
  // The type is tested before the value is taken, since get<bool> throws on a missing or
  // differently typed field.
  if (jsonAt(record, "instrumental").is_boolean() && jsonAt(record, "instrumental").get<bool>())
    return std::nullopt;
  Lyrics lyrics{textOf(jsonAt(record, "syncedLyrics")), textOf(jsonAt(record, "plainLyrics"))};
  if (!lyrics.synced && !lyrics.plain) return std::nullopt;
  return lyrics;
}

std::optional<Lyrics> bestSearchHit(const Json& list, std::optional<std::int64_t> duration) {
  std::vector<Lyrics> hits;
  for (const Json& record : listOf(list)) {
    auto lyrics = lyricsOf(record);
    if (!lyrics) continue;
    // With a known length, a record must state its own and lie within the window: for 200 seconds,
    // 198 to 202 pass. With no length, every record that has lyrics stays in.
    if (duration) {
      const Json& seconds = jsonAt(record, "duration");
      if (!seconds.is_number() ||
          std::abs(seconds.get<double>() - static_cast<double>(*duration)) > kSearchWindowSeconds)
        continue;
    }
    hits.push_back(*lyrics);
  }
  // Hits with synced text move to the front and otherwise keep the service's order, so a plain
  // first hit loses to a synced third one, yet wins when none is synced.
  std::stable_partition(hits.begin(), hits.end(),
                        [](const Lyrics& hit) { return hit.synced.has_value(); });
  if (hits.empty()) return std::nullopt;
  return hits.front();
}

}  // namespace

std::string lyricsUserAgent() {
  return std::string("Sondrel Desktop (") + SONDREL_MAKER_ADDRESS + ")";
}

// The answer's JSON when the status is a success; none otherwise. The service
// asks its clients to go easy: one request at a time, app-wide.
Task<std::optional<Json>> LyricsLookup::askService(std::string url, CancelToken signal) {
  http::RequestOptions options;
  options.timeoutMs = kLyricsTimeoutMs;
  options.retries = 2;
  options.signal = signal;
  options.headers = {{"User-Agent", lyricsUserAgent()}};
  // The job holds url and options by reference. That works because this coroutine's frame stays
  // suspended, with both alive, until the queued job has finished.
  auto job = [&]() -> Task<http::Response> { co_return co_await http::request(url, options); };
  http::Response response = co_await requests_.run(job);
  if (response.status < 200 || response.status > 299) co_return std::nullopt;
  Json body = parseJson(response.body);
  if (body.is_discarded()) co_return std::nullopt;
  co_return body;
}

Task<std::optional<Lyrics>> LyricsLookup::lookUp(catalogue::Track track, CancelToken signal) {
  // Both queries need an artist and a title, so a track lacking either is answered without a
  // request.
  if (track.artists.empty() || track.artists.front().name.empty() || track.title.empty())
    co_return std::nullopt;
  std::string artist = track.artists.front().name;
  std::optional<std::int64_t> duration;
  // The service is asked in whole seconds, rounded to the nearest: 215600 ms becomes 216.
  if (track.durationMs) duration = std::llround(static_cast<double>(*track.durationMs) / 1000.0);

  std::vector<std::pair<std::string, std::string>> exact{{"artist_name", artist},
                                                         {"track_name", track.title}};
  if (track.album && !track.album->empty()) exact.emplace_back("album_name", *track.album);
  if (duration) exact.emplace_back("duration", std::to_string(*duration));
  if (auto record = co_await askService(serviceUrl("/api/get", exact), signal)) {
    // An exact record that is instrumental or has no text does not end the lookup; the search
    // below still gets its turn.
    if (auto lyrics = lyricsOf(*record)) co_return lyrics;
  }
  auto list = co_await askService(
      serviceUrl("/api/search", {{"artist_name", artist}, {"track_name", track.title}}), signal);
  if (!list) co_return std::nullopt;
  // The search query carries no duration, so the length is checked here against each hit instead.
  co_return bestSearchHit(*list, duration);
}

Task<std::optional<Lyrics>> LyricsLookup::fetchLyrics(catalogue::Track track, CancelToken signal) {
  try {
    co_return co_await lookUp(std::move(track), signal);
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
}

std::string lrcText(const catalogue::Track& track, const std::string& synced) {
  std::string text =
      "[ti:" + track.title + "]\n[ar:" + catalogue::joinArtistNames(track.artists) + "]";
  if (track.album && !track.album->empty()) text += "\n[al:" + *track.album + "]";
  auto first = synced.find_first_not_of(" \t\r\n\f\v");
  auto last = synced.find_last_not_of(" \t\r\n\f\v");
  // Blank text has no first character to cut from and gives an empty body, leaving the tags
  // followed by an empty line.
  std::string body = first == std::string::npos ? "" : synced.substr(first, last - first + 1);
  return text + "\n" + body + "\n";
}

namespace {

// Lines are read by hand in one pass: a regular expression recurses once per
// character and a long line from a file or the service would exhaust the stack.
std::size_t digitsAt(std::string_view line, std::size_t at, std::size_t most) {
  std::size_t count = 0;
  while (at + count < line.size() && count <= most && line[at + count] >= '0' &&
         line[at + count] <= '9')
    ++count;
  return count;
}

// "[m:s]", "[m:s.f]" or "[m:s:f]" at `at` (1–3 digits of minutes, 1–2 of
// seconds, 1–3 of fraction): the time and the position after it.
std::optional<std::pair<double, std::size_t>> stampAt(std::string_view line, std::size_t at) {
  // The caller has already found the "[" at `at`; it is skipped without a test.
  std::size_t p = at + 1;
  std::size_t minutes = digitsAt(line, p, 3);
  if (minutes == 0 || minutes > 3 || p + minutes >= line.size() || line[p + minutes] != ':')
    return std::nullopt;
  std::size_t s = p + minutes + 1;
  std::size_t seconds = digitsAt(line, s, 2);
  if (seconds == 0 || seconds > 2) return std::nullopt;
  std::size_t end = s + seconds;
  // Either separator is read as a decimal point, so "[01:05.5]" is 65.5 and "[01:05:25]" is 65.25.
  // Without a fraction the seconds are joined with ".0".
  std::string_view fraction = "0";
  if (end < line.size() && (line[end] == '.' || line[end] == ':')) {
    std::size_t digits = digitsAt(line, end + 1, 3);
    if (digits == 0 || digits > 3) return std::nullopt;
    fraction = line.substr(end + 1, digits);
    end += 1 + digits;
  }
  if (end >= line.size() || line[end] != ']') return std::nullopt;
  double time = std::stoi(std::string(line.substr(p, minutes))) * 60 +
                std::stod(std::string(line.substr(s, seconds)) + "." + std::string(fraction));
  return std::pair{time, end + 1};
}

// The line without any "[…]" group, trimmed.
std::string wordsOf(std::string_view line) {
  std::string words;
  for (std::size_t at = 0; at < line.size();) {
    // A "[" that is never closed counts as ordinary text and stays in the words.
    std::size_t close = line[at] == '[' ? line.find(']', at) : std::string_view::npos;
    if (close != std::string_view::npos) {
      at = close + 1;
    } else {
      words += line[at++];
    }
  }
  auto first = words.find_first_not_of(" \t\f\v");
  if (first == std::string::npos) return "";
  return words.substr(first, words.find_last_not_of(" \t\f\v") - first + 1);
}

}  // namespace

std::vector<LyricLine> parseLrc(const std::string& text) {
  std::vector<LyricLine> lines;
  std::size_t start = 0;
  // A last line without a line break ends at the text's size, which puts `start` one past it and
  // stops the loop.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    start = end + 1;
    std::optional<std::string> words;
    // A line may carry several stamps, and each yields an entry with the same words:
    // "[00:10][00:05]Hi" gives "Hi" at 5 and at 10. A tag such as "[ti:Name]" fails as a stamp,
    // and the scan goes on one character later.
    for (std::size_t at = line.find('['); at != std::string_view::npos; at = line.find('[', at)) {
      auto stamp = stampAt(line, at);
      if (!stamp) {
        ++at;
        continue;
      }
      if (!words) words = wordsOf(line);
      lines.push_back({stamp->first, *words});
      at = stamp->second;
    }
  }
  // Lines with equal times keep the order they have in the text.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const LyricLine& a, const LyricLine& b) { return a.time < b.time; });
  return lines;
}

Task<TrackLyrics> LyricsLookup::lyricsFor(std::string key, std::optional<catalogue::Track> track,
                                          std::optional<std::string> audioPath, ReadText readText) {
  auto lookup = [this, track, audioPath, readText]() -> Task<TrackLyrics> {
    if (audioPath) {
      std::optional<std::string> text;
      try {
        // A file that cannot be read counts as no file, so the service is asked next.
        text = co_await readText(lyricsPath(*audioPath));
      } catch (const std::exception&) {
      }
      if (text && !text->empty()) co_return TrackLyrics{parseLrc(*text), std::nullopt};
    }
    if (track) {
      // No cancel token is handed on, so the caller has none with which to stop this request.
      auto found = co_await fetchLyrics(*track);
      TrackLyrics result;
      if (found && found->synced) result.lines = parseLrc(*found->synced);
      if (found) result.plain = found->plain;
      co_return result;
    }
    co_return TrackLyrics{};
  };
  co_return co_await lookups_.get(key, lookup);
}

}  // namespace sondrel::pipeline
