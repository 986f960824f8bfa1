#include "core/finder/source_finder.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <set>

#include "core/finder/alias_candidates.h"
#include "core/finder/duration_rules.h"
#include "core/finder/title_variants.h"
#include "core/finder/video_search.h"

namespace sondrel::finder {

namespace {

constexpr std::size_t kFailureListSize = 15;
constexpr std::int64_t kNoDurationDistance = 1'000'000'000;

std::vector<std::string> followedBy(std::vector<std::string> names,
                                    const std::vector<std::string>& more) {
  names.insert(names.end(), more.begin(), more.end());
  return names;
}

// One findSource call: its pool of everything seen and its search record.
class Run {
 public:
  Run(TrackTerms terms, CancelToken cancel, FinderServices services)
      : terms_(std::move(terms)), cancel_(std::move(cancel)), services_(std::move(services)) {}

  Task<SourceMatch> find() {
    const auto& [title, artists, duration, ids] = terms_;

    if (auto results = co_await searched(services_.youTubeMusic, searchText(artists, title))) {
      pool_.insert(pool_.end(), results->begin(), results->end());
      if (auto match = confirmedMatch(title, artists, duration, *results)) {
        co_return matchFound(*match, "ytmusic");
      }
      if (!ids.empty()) {
        auto aliases = co_await confirmAliases(
            aliasCandidates(plausibleCandidates(title, duration, *results, artists), title,
                            artists),
            ids, services_.spotify);
        if (!aliases.empty()) {
          if (auto match =
                  confirmedMatch(title, followedBy(artists, aliases), duration, *results)) {
            co_return matchFound(*match, "ytmusic+identity");
          }
        }
      }
    }

    Candidates list;
    std::set<std::string> listed;
    for (const auto& query : youtubeQueries(artists, title)) {
      auto results = co_await searched(services_.youTube, query);
      if (!results) continue;
      for (const auto& candidate : *results) {
        if (listed.insert(candidate.url).second) list.push_back(candidate);
      }
      auto match = confirmedMatch(title, artists, duration, *results);
      if (!match) match = pickClosest(title, duration, *results, artists, false);
      if (match) co_return matchFound(*match, "youtube");
    }

    pool_.insert(pool_.end(), list.begin(), list.end());
    if (auto match = pickClosest(title, duration, list, artists, true)) {
      co_return matchFound(*match, "live");
    }
    if (auto match = soleArtistDurationMatch(artists, title, duration, list)) {
      co_return matchFound(*match, "artist+duration");
    }
    auto twins = durationTwins(artists, title, duration, list);
    if (!twins.empty() && !ids.empty()) {
      auto aliases =
          co_await confirmAliases(aliasCandidates(twins, title, artists), ids, services_.spotify);
      if (!aliases.empty()) {
        if (auto match =
                soleArtistDurationMatch(followedBy(artists, aliases), title, duration, list)) {
          co_return matchFound(*match, "artist identity+duration");
        }
      }
    }
    co_return failure();
  }

 private:
  // The results of one search, or nothing when it failed; a search that
  // the caller cancelled ends the whole run with its error.
  Task<std::optional<Candidates>> searched(SiteSearch search, std::string query) {
    std::exception_ptr error;
    try {
      Candidates results = co_await search(std::move(query), cancel_);
      ++answered_;
      co_return results;
    } catch (...) {
      error = std::current_exception();
    }
    if (cancel_.fired()) std::rethrow_exception(error);
    lastError_ = error;
    co_return std::nullopt;
  }

  std::string lastErrorMessage() const {
    try {
      if (lastError_) std::rethrow_exception(lastError_);
    } catch (const std::exception& error) {
      if (*error.what() != '\0') return error.what();
    } catch (...) {
    }
    return "no answer";
  }

  SourceMatch failure() {
    SourceMatch match;
    if (answered_ == 0) {
      match.failureClass = "search_failed";
      match.message = "Could not search YouTube: " + lastErrorMessage();
      return match;
    }
    auto distance = [&](const SourceCandidate& candidate) {
      return candidate.duration ? std::llabs(*candidate.duration - terms_.duration)
                                : kNoDurationDistance;
    };
    std::stable_sort(pool_.begin(), pool_.end(),
                     [&](const auto& a, const auto& b) { return distance(a) < distance(b); });
    if (pool_.size() > kFailureListSize) pool_.resize(kFailureListSize);
    match.failureClass = "no_match";
    match.message = "No matching recording was found.";
    match.candidates = std::move(pool_);
    return match;
  }

  TrackTerms terms_;
  CancelToken cancel_;
  FinderServices services_;
  Candidates pool_;
  int answered_ = 0;
  std::exception_ptr lastError_;
};

}  // namespace

FinderServices FinderServices::live() {
  return {.youTubeMusic =
              [](std::string query, CancelToken cancel) {
                return searchYouTubeMusic(std::move(query), cancel);
              },
          .youTube = [](std::string query,
                        CancelToken cancel) { return searchYouTube(std::move(query), cancel); },
          .spotify = catalogueSearch()};
}

TrackTerms termsOf(const catalogue::Track& track) {
  TrackTerms terms{.title = track.title};
  for (const auto& artist : track.artists) {
    if (!artist.name.empty()) terms.artists.push_back(artist.name);
    if (artist.id && !artist.id->empty()) terms.artistIds.insert(*artist.id);
  }
  if (track.durationMs && *track.durationMs > 0) terms.duration = (*track.durationMs + 500) / 1000;
  return terms;
}

Task<SourceMatch> findSource(catalogue::Track track, CancelToken cancel, FinderServices services,
                             Guards) {
  Run run(termsOf(track), std::move(cancel), std::move(services));
  co_return co_await run.find();
}

}  // namespace sondrel::finder
