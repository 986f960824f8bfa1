#include "core/finder/source_finder.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <map>
#include <set>

#include "core/finder/alias_candidates.h"
#include "core/finder/duration_rules.h"
#include "core/finder/match_confidence.h"
#include "core/finder/text_folding.h"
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
// With the guards on, the rules see folded texts and only the candidates no
// guard refuses; the pick and the failure list are the candidates as found.
class Run {
 public:
  Run(const catalogue::Track& track, CancelToken cancel, FinderServices services, Guards guards)
      : terms_(termsOf(track)),
        view_(trackView(track)),
        guarded_(guards == Guards::on),
        judged_(terms_),
        cancel_(std::move(cancel)),
        services_(std::move(services)) {
    if (guarded_) {
      judged_.title = view_.title;
      judged_.artists = view_.artists;
    }
  }

  Task<SourceMatch> find() {
    const auto& [title, artists, duration, ids] = judged_;

    if (auto results =
            co_await searched(services_.youTubeMusic, searchText(terms_.artists, terms_.title))) {
      pool_.insert(pool_.end(), results->begin(), results->end());
      Candidates seen = prepared(*results);
      if (auto match = confirmedMatch(title, artists, duration, admit(artists, seen))) {
        co_return found(*match, "ytmusic", artists);
      }
      if (!ids.empty()) {
        auto aliases = co_await confirmAliases(
            aliasCandidates(originals(plausibleCandidates(title, duration, seen, artists)),
                            terms_.title, terms_.artists),
            ids, services_.spotify);
        if (!aliases.empty()) {
          auto names = withAliases(aliases);
          if (auto match = confirmedMatch(title, names, duration, admit(names, seen))) {
            co_return found(*match, "ytmusic+identity", names);
          }
        }
      }
    }

    Candidates list;
    std::set<std::string> listed;
    for (const auto& query : youtubeQueries(terms_.artists, terms_.title)) {
      auto results = co_await searched(services_.youTube, query);
      if (!results) continue;
      for (const auto& candidate : *results) {
        if (listed.insert(candidate.url).second) list.push_back(candidate);
      }
      Candidates seen = admit(artists, prepared(*results));
      auto match = confirmedMatch(title, artists, duration, seen);
      if (!match) match = pickClosest(title, duration, seen, artists, false);
      if (match) co_return found(*match, "youtube", artists);
    }

    pool_.insert(pool_.end(), list.begin(), list.end());
    Candidates seen = prepared(list);
    if (auto match = pickClosest(title, duration, admit(artists, seen), artists, true)) {
      co_return found(*match, "live", artists);
    }
    if (auto match = soleArtistDurationMatch(artists, title, duration,
                                             admit(artists, seen, Stage::byLength))) {
      co_return found(*match, "artist+duration", artists);
    }
    auto twins = durationTwins(artists, title, duration, seen);
    if (!twins.empty() && !ids.empty()) {
      auto aliases = co_await confirmAliases(
          aliasCandidates(originals(twins), terms_.title, terms_.artists), ids, services_.spotify);
      if (!aliases.empty()) {
        auto names = withAliases(aliases);
        if (auto match = soleArtistDurationMatch(names, title, duration,
                                                 admit(names, seen, Stage::byLength))) {
          co_return found(*match, "artist identity+duration", names);
        }
      }
    }
    co_return failure();
  }

 private:
  // The candidates as the rules see them, remembering each one as found.
  Candidates prepared(const Candidates& list) {
    Candidates seen;
    for (const auto& candidate : list) {
      originals_.emplace(keyOf(candidate), candidate);
      seen.push_back(guarded_ ? foldedCandidate(candidate) : candidate);
    }
    return seen;
  }

  Candidates originals(const Candidates& seen) const {
    Candidates found;
    for (const auto& candidate : seen) found.push_back(originals_.at(keyOf(candidate)));
    return found;
  }

  Candidates admit(const std::vector<std::string>& names, const Candidates& seen,
                   Stage stage = Stage::byTitle) const {
    if (!guarded_) return seen;
    return admitted(GuardContext(view_, names), seen, stage);
  }

  std::vector<std::string> withAliases(const std::vector<std::string>& aliases) const {
    return followedBy(judged_.artists, guarded_ ? foldTexts(aliases) : aliases);
  }

  SourceMatch found(const SourceCandidate& seen, std::string matchedBy,
                    const std::vector<std::string>& names) const {
    SourceMatch match = matchFound(originals_.at(keyOf(seen)), std::move(matchedBy));
    GuardContext evidence(view_, foldTexts(names));
    match.confidence = matchConfidence(evidence, foldedCandidate(seen), match.matchedBy);
    return match;
  }

  static std::pair<std::string, std::string> keyOf(const SourceCandidate& candidate) {
    return {candidate.provider, candidate.url};
  }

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
  TrackView view_;
  bool guarded_;
  TrackTerms judged_;  // what the rules compare: folded when guarded
  CancelToken cancel_;
  FinderServices services_;
  Candidates pool_;
  std::map<std::pair<std::string, std::string>, SourceCandidate> originals_;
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

Task<SourceMatch> findSource(catalogue::Track track, CancelToken cancel, FinderServices services,
                             Guards guards) {
  Run run(track, std::move(cancel), std::move(services), guards);
  co_return co_await run.find();
}

}  // namespace sondrel::finder
