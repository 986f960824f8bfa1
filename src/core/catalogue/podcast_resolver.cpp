/*
 * Builds podcast pages in two steps: a request to the directory yields a result with a feed URL,
 * then feedPage downloads that feed and turns it into tracks. The two entry points differ in how
 * they pick the result: resolvePodcast searches by a name taken from the Spotify entity and takes
 * the most similar one, while openPodcastCollection demands an exact id. An episode link also has
 * its episode looked up among the tracks and moved to the front. The cancel token is handed to
 * each request along the way.
 */
#include "core/catalogue/podcast_resolver.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "core/catalogue/link_text.h"
#include "core/catalogue/podcast_feed.h"
#include "core/catalogue/query_string.h"
#include "core/catalogue/service_hosts.h"
#include "core/catalogue/similarity.h"
#include "core/catalogue/spotify_client.h"
#include "core/runtime/http.h"
#include "core/runtime/json_path.h"

namespace sondrel::catalogue {
namespace {

constexpr std::int64_t kFeedTimeoutMs = 30000;

// Blank text becomes no value, so that the value_or chains of the callers move on to their next
// choice.
std::optional<std::string> trimmedText(const Json& json) {
  auto text = textOf(json);
  if (!text) return std::nullopt;
  auto trimmed = trimText(*text);
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

// The id is accepted as a number or as text and is compared and stored as text from here on.
std::string collectionIdOf(const Json& result) {
  const auto& id = jsonAt(result, "collectionId");
  if (auto number = integerOf(id)) return std::to_string(*number);
  return textOf(id).value_or("");
}

// The result with a feed whose name is most like the term; the directory's
// order settles ties.
const Json* bestResult(const Json& answer, const std::string& term) {
  // The result points into `answer`, which must stay alive while it is used. The score starts
  // below zero so that a result scoring 0 can still be chosen.
  const Json* best = nullptr;
  double bestScore = -1;
  for (const auto& result : listOf(jsonAt(answer, "results"))) {
    if (!textOf(jsonAt(result, "feedUrl"))) continue;
    auto name = textOf(jsonAt(result, "collectionName"))
                    .value_or(textOf(jsonAt(result, "trackName")).value_or(""));
    double score = similarity(name, term);
    if (score > bestScore) {
      best = &result;
      bestScore = score;
    }
  }
  return best;
}

// A bonus or penalty in points on top of the title similarity; an unknown length on either side
// changes nothing. Lengths of 1,800,000 and 1,803,000 ms differ by 3,000 and earn 8. Differences
// above one minute and up to ten minutes are neutral.
double lengthAdjustment(std::optional<std::int64_t> wanted, std::optional<std::int64_t> actual) {
  if (!wanted || !actual) return 0;
  auto difference = std::llabs(*wanted - *actual);
  if (difference <= 5000) return 8;
  if (difference <= 60000) return 3;
  if (difference > 600000) return -12;
  return 0;
}

constexpr const char* kNotInDirectory = "This podcast isn't in the public podcast directory.";

// The page of a directory result's feed; `term` stands in for what the result lacks.
Task<CataloguePage> feedPage(Json result, std::string term, CancelToken signal) {
  FeedShow show;
  show.collectionId = collectionIdOf(result);
  auto collectionName = textOf(jsonAt(result, "collectionName"));
  auto author = textOf(jsonAt(result, "artistName"));
  show.album = collectionName.value_or(term);
  show.artist = author.value_or(term);
  show.artwork = textOf(jsonAt(result, "artworkUrl600"));
  if (!show.artwork) show.artwork = textOf(jsonAt(result, "artworkUrl100"));

  http::RequestOptions feed;
  feed.signal = signal;
  feed.timeoutMs = kFeedTimeoutMs;
  // The dereference relies on the caller having picked a result with a feedUrl, which both
  // selection loops check.
  auto feedText = co_await http::getText(*textOf(jsonAt(result, "feedUrl")), feed);

  CataloguePage page;
  page.kind = "podcast";
  page.key = "podcast:" + show.collectionId;
  page.title = collectionName.value_or(term);
  // Stays without a value when the directory names no author, whereas the tracks' fallback artist
  // becomes the term.
  page.author = author;
  page.image = show.artwork;
  page.tracks = readFeedEpisodes(feedText, show);
  page.total = static_cast<std::int64_t>(page.tracks.size());
  co_return page;
}

}  // namespace

std::optional<std::size_t> matchEpisode(const std::vector<Track>& episodes,
                                        const std::string& title,
                                        std::optional<std::int64_t> lengthMs) {
  std::optional<std::size_t> best;
  double bestScore = 0;
  for (std::size_t i = 0; i < episodes.size(); ++i) {
    double score =
        similarity(title, episodes[i].title) + lengthAdjustment(lengthMs, episodes[i].durationMs);
    // The first episode is taken whatever its score, since a length penalty can push a score below
    // zero.
    if (!best || score > bestScore) {
      best = i;
      bestScore = score;
    }
  }
  // A similarity of 55 with a close length reaches 63 and passes; 65 with a length far off drops
  // to 53 and gives no match.
  if (!best || bestScore < kEpisodeMatchThreshold) return std::nullopt;
  return best;
}

Task<CataloguePage> resolvePodcast(std::string kind, std::string id, CancelToken signal) {
  auto entity = co_await embedEntity(kind, id, signal);
  auto name = trimmedText(jsonAt(entity, "title"))
                  .value_or(trimmedText(jsonAt(entity, "name")).value_or(""));
  const bool episodeLink = kind == "episode";
  std::string term = name;
  std::optional<std::int64_t> episodeLength;
  if (episodeLink) {
    // For an episode the entity's title names the episode, so the directory is searched by the
    // subtitle instead, with the title as a last resort.
    term = trimmedText(jsonAt(entity, "subtitle")).value_or(name);
    if (jsonAt(entity, "duration").is_number())
      episodeLength = integerOf(jsonAt(entity, "duration"));
  }

  http::RequestOptions search;
  search.signal = signal;
  auto answer = co_await http::getJson(
      std::string("https://") + hosts::kPodcastDirectory + "/search?" +
          queryString(
              {{"term", term}, {"media", "podcast"}, {"entity", "podcast"}, {"limit", "8"}}),
      search);
  const Json* found = bestResult(answer, term);
  if (!found) throw std::runtime_error(kNotInDirectory);
  // feedPage takes the result by value, so its coroutine holds a copy of its own and not a pointer
  // into `answer`.
  CataloguePage page = co_await feedPage(*found, term, signal);
  auto& episodes = page.tracks;
  if (episodeLink) {
    // Without a match the page still opens, in feed order and with no requested episode.
    if (auto match = matchEpisode(episodes, name, episodeLength)) {
      // The id is read before the rotation, after which this index holds another episode. With a
      // match at 2, A B C D becomes C A B D; the others keep their order, and the ids keep their
      // feed positions.
      page.requested = episodes[*match].id;
      std::rotate(episodes.begin(), episodes.begin() + static_cast<std::ptrdiff_t>(*match),
                  episodes.begin() + static_cast<std::ptrdiff_t>(*match) + 1);
    }
  }
  co_return page;
}

Task<CataloguePage> openPodcastCollection(std::string collectionId, CancelToken signal) {
  http::RequestOptions lookup;
  lookup.signal = signal;
  auto answer =
      co_await http::getJson(std::string("https://") + hosts::kPodcastDirectory + "/lookup?" +
                                 queryString({{"id", collectionId}, {"entity", "podcast"}}),
                             lookup);
  const Json* found = nullptr;
  // The first result with both a feed and exactly this id is used; later ones are passed over by
  // the `!found` test.
  for (const auto& result : listOf(jsonAt(answer, "results")))
    if (!found && textOf(jsonAt(result, "feedUrl")) && collectionIdOf(result) == collectionId)
      found = &result;
  if (!found) throw std::runtime_error(kNotInDirectory);
  // The collection id stands in for a show name or author that the result lacks.
  co_return co_await feedPage(*found, collectionId, signal);
}

}  // namespace sondrel::catalogue
