/*
 * Searches YouTube Music, then YouTube, and returns the first candidate that a ladder of rules
 * accepts, title rules before those that go by length. Each result is stored as found under its
 * provider and url while the rules judge a copy, folded when the guards are on; a pick is mapped
 * back through that key. To get fallbacks, findSource sets the last pick aside and runs the same
 * ladder again over the remembered answers.
 */
#include "core/finder/source_finder.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <functional>
#include <map>
#include <set>

#include "core/finder/alias_candidates.h"
#include "core/finder/duration_rules.h"
#include "core/finder/intro_match.h"
#include "core/finder/match_confidence.h"
#include "core/finder/text_folding.h"
#include "core/finder/tie_break.h"
#include "core/finder/title_variants.h"
#include "core/finder/video_search.h"

namespace sondrel::finder {

namespace {

constexpr std::size_t kFailureListSize = 15;
// Over thirty years in seconds, so a candidate of unknown length sorts behind those with a
// plausible one.
constexpr std::int64_t kNoDurationDistance = 1'000'000'000;
constexpr std::size_t kFallbacks = 2;
// Spotify is asked about at most this many picks in turn.
constexpr std::size_t kIdentityChecks = 3;

std::vector<std::string> followedBy(std::vector<std::string> names,
                                    const std::vector<std::string>& more) {
  names.insert(names.end(), more.begin(), more.end());
  return names;
}

// Spotify's answers within one findSource call; the later picks only read
// what was already asked.
struct SpotifyMemo {
  std::map<std::pair<std::string, int>, Json> answers;
  bool closed = false;
};

// Answers a repeated question from the memo, keyed by text and limit. Once the memo is closed, a
// question not asked before gets an empty object, which is not stored. A search that throws stores
// nothing either, so it can be asked again while the memo is open.
Task<Json> remembered(SpotifySearch search, std::shared_ptr<SpotifyMemo> memo, std::string text,
                      int limit) {
  auto key = std::make_pair(text, limit);
  if (auto found = memo->answers.find(key); found != memo->answers.end()) co_return found->second;
  if (memo->closed) co_return Json::object();
  Json answer = co_await search(std::move(text), limit);
  memo->answers[key] = answer;
  co_return answer;
}

// One findSource call: its pool of everything seen and its search record.
// With the guards on, the rules see folded texts and only the candidates no
// guard refuses; the pick and the failure list are the candidates as found.
// Run again with its picks set aside, it finds the next picks in the
// answers it already has.
class Run {
 public:
  Run(const catalogue::Track& track, CancelToken cancel, FinderServices services, Guards guards)
      : terms_(termsOf(track)),
        view_(trackView(track)),
        trackId_(track.id),
        guarded_(guards == Guards::on),
        judged_(terms_),
        cancel_(std::move(cancel)),
        services_(std::move(services)) {
    // Only the title and artists change; duration and artist ids stay as in terms_. Searches and
    // alias lookups keep using the unfolded terms_.
    if (guarded_) {
      judged_.title = view_.title;
      judged_.artists = view_.artists;
    }
    // The lambda captures the original search before the assignment replaces it, so the wrapper
    // does not call itself. It holds the memo by shared pointer and needs nothing else from the
    // Run.
    services_.spotify = [search = services_.spotify, memo = spotifyMemo_](std::string text,
                                                                          int limit) {
      return remembered(search, memo, std::move(text), limit);
    };
  }

  // Later runs make no new searches and pass over what was set aside.
  void setAside(const std::string& url) {
    closed_ = true;
    spotifyMemo_->closed = true;
    setAside_.insert(url);
  }

  Task<SourceMatch> find() {
    // Only the state of one pass is reset. The answers, the originals and the urls set aside stay,
    // since later passes depend on them.
    pool_.clear();
    answered_ = 0;
    lastError_ = nullptr;
    const auto& [title, artists, duration, ids] = judged_;

    if (auto results = co_await searched("ytmusic", services_.youTubeMusic,
                                         searchText(terms_.artists, terms_.title))) {
      pool_.insert(pool_.end(), results->begin(), results->end());
      Candidates seen = prepared(*results);
      if (auto match = co_await firstOfOurs(seen, byTitle())) {
        co_return found(*match, "ytmusic", artists);
      }
      // No title matched under the track's own names, so the artist may be listed under another
      // one. Names taken from plausible candidates count only once confirmed against the artist
      // ids, hence no attempt without ids; the same results are then judged again with the longer
      // name list.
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

    // Each query is judged on its own first, so a match spares the remaining searches. The joined
    // list, without repeated urls, serves the steps after the loop.
    Candidates list;
    std::set<std::string> listed;
    for (const auto& query : youtubeQueries(terms_.artists, terms_.title)) {
      auto results = co_await searched("youtube", services_.youTube, query);
      if (!results) continue;
      for (const auto& candidate : *results) {
        if (listed.insert(candidate.url).second) {
          list.push_back(candidate);
          pool_.push_back(candidate);
        }
      }
      Candidates seen = prepared(*results);
      auto match = co_await firstOfOurs(seen, byTitle());
      // A title match within this query wins over the closest in length, and live takes are not
      // yet allowed.
      if (!match) match = co_await firstOfOurs(admit(artists, seen), closest(false));
      if (match) co_return found(*match, "youtube", artists);
    }

    Candidates seen = prepared(list);
    if (auto match = co_await firstOfOurs(admit(artists, seen), closest(true))) {
      co_return found(*match, "live", artists);
    }
    // From here on length decides rather than the title, so the guards are told the stage is
    // byLength.
    if (auto match = soleArtistDurationMatch(artists, title, duration,
                                             admit(artists, seen, Stage::byLength))) {
      co_return found(*match, "artist+duration", artists);
    }
    // Uploads that fit by length but could not be told apart. A confirmed alias may single one out
    // as the artist's; the aliases are kept for the tie-break below, which works without them too.
    auto twins = durationTwins(artists, title, duration, seen);
    std::vector<std::string> aliases;
    if (!twins.empty() && !ids.empty()) {
      aliases = co_await confirmAliases(
          aliasCandidates(originals(twins), terms_.title, terms_.artists), ids, services_.spotify);
      if (!aliases.empty()) {
        auto names = withAliases(aliases);
        if (auto match = soleArtistDurationMatch(names, title, duration,
                                                 admit(names, seen, Stage::byLength))) {
          co_return found(*match, "artist identity+duration", names);
        }
      }
    }
    if (guarded_) {
      auto names = withAliases(aliases);
      Candidates named =
          namedTwins(GuardContext(view_, names), names, admit(names, seen, Stage::byLength));
      // Tells in the result whether an alias took part in the match.
      const char* by = aliases.empty() ? "artist+duration" : "artist identity+duration";
      std::vector<std::string> titles;
      // titles[i] must describe named[i], so originals has to keep both order and length.
      for (const auto& twin : originals(named)) {
        // The uploader's name is no part of the song's.
        auto known = followedBy(followedBy(terms_.artists, aliases), twin.artists);
        titles.push_back(ownWords(twin.title, known));
      }
      if (auto match = co_await brokenTie(view_, named, titles, trackId_, ids, services_.spotify)) {
        co_return found(*match, by, names, true);
      }
    }
    co_return failure();
  }

  // The candidates seen, closest in length first, for a manual pick.
  Candidates closestSeen() const {
    // The pool holds candidates as found, including refused ones and those set aside. For a track
    // of 200 seconds, lengths 203, unknown and 198 come out as 198, 203, unknown; the stable sort
    // leaves ties in search order.
    Candidates closest = pool_;
    auto distance = [&](const SourceCandidate& candidate) {
      return candidate.duration ? std::llabs(*candidate.duration - terms_.duration)
                                : kNoDurationDistance;
    };
    std::stable_sort(closest.begin(), closest.end(),
                     [&](const auto& a, const auto& b) { return distance(a) < distance(b); });
    if (closest.size() > kFailureListSize) closest.resize(kFailureListSize);
    return closest;
  }

 private:
  // The ladder's confirmed match, else, with the guards on, the artist's
  // own video that runs longer by an intro.
  std::optional<SourceCandidate> titleMatch(const std::vector<std::string>& names,
                                            const Candidates& seen) const {
    const auto& [title, artists, duration, ids] = judged_;
    // The guards see the whole list next to each upload, so they are applied afresh to what is
    // left each time a pick is taken out.
    Candidates kept = admit(names, seen);
    if (auto match = confirmedMatch(title, names, duration, kept)) return match;
    if (!guarded_) return std::nullopt;
    return introMatch(GuardContext(view_, names), names, kept);
  }

  using Picker = std::function<std::optional<SourceCandidate>(const Candidates&)>;

  Picker byTitle() const {
    return [this](const Candidates& left) { return titleMatch(judged_.artists, left); };
  }

  // Unlike byTitle, this picker does not apply the guards itself; callers pass a list that has
  // already been through admit.
  Picker closest(bool allowLive) const {
    return [this, allowLive](const Candidates& left) {
      const auto& [title, artists, duration, ids] = judged_;
      return pickClosest(title, duration, left, artists, allowLive);
    };
  }

  // What `pick` takes from `kept`, passing over an upload credited to a name
  // Spotify says is not the track's artist, and nobody it says is: a name in
  // another script ("박정민 - 봄비" for Yoon Seha's "봄비"), or one that is
  // the artist's only without "The" or punctuation.
  Task<std::optional<SourceCandidate>> firstOfOurs(Candidates kept, Picker pick) {
    const ArtistIds& ids = judged_.artistIds;
    // A pick is dropped only if some name belongs to someone else and none is ours; an undecided
    // answer keeps it. After three dropped picks the fourth is returned without asking, which
    // bounds the Spotify lookups.
    for (std::size_t asked = 0;; ++asked) {
      auto match = pick(kept);
      if (!match || !guarded_ || ids.empty() || asked == kIdentityChecks) co_return match;
      bool someoneElse = false;
      for (const auto& name : namesToTellApart(*match, terms_.title, terms_.artists)) {
        Identity identity = co_await artistIdentity(name, ids, services_.spotify);
        if (identity == Identity::ours) co_return match;
        someoneElse = someoneElse || identity == Identity::someoneElse;
      }
      if (!someoneElse) co_return match;
      // Erasing by url makes the next round pick something else, so the loop moves on even where
      // the list holds the same video twice.
      std::erase_if(kept, [&](const SourceCandidate& c) { return c.url == match->url; });
    }
  }

  // The candidates as the rules see them, remembering each one as found.
  Candidates prepared(const Candidates& list) {
    Candidates seen;
    for (const auto& candidate : list) {
      if (setAside_.contains(candidate.url)) continue;
      // Folding leaves provider and url alone, so the key fits both forms. emplace keeps the first
      // sighting of a repeated video.
      originals_.emplace(keyOf(candidate), candidate);
      seen.push_back(guarded_ ? foldedCandidate(candidate) : candidate);
    }
    return seen;
  }

  // Throws for a candidate that never went through prepared, so pass only lists that come from it.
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
    // The aliases must be in the same form as judged_.artists, which is folded only with the
    // guards on.
    return followedBy(judged_.artists, guarded_ ? foldTexts(aliases) : aliases);
  }

  SourceMatch found(const SourceCandidate& seen, std::string matchedBy,
                    const std::vector<std::string>& names, bool brokenTie = false) const {
    SourceMatch match = matchFound(originals_.at(keyOf(seen)), std::move(matchedBy));
    // view_ is folded whether or not the guards are on, so the names and the candidate are folded
    // here as well before confidence is measured.
    GuardContext evidence(view_, foldTexts(names));
    match.confidence = matchConfidence(evidence, foldedCandidate(seen), match.matchedBy, brokenTie);
    return match;
  }

  static std::pair<std::string, std::string> keyOf(const SourceCandidate& candidate) {
    return {candidate.provider, candidate.url};
  }

  // The results of one search, or nothing when it failed; a search that
  // the caller cancelled ends the whole run with its error.
  Task<std::optional<Candidates>> searched(std::string site, SiteSearch search, std::string query) {
    std::string key = site + "\n" + query;
    if (auto known = answers_.find(key); known != answers_.end()) {
      // A remembered answer counts as answered in this pass too; a remembered failure is returned
      // as nothing and is not tried again.
      if (known->second) ++answered_;
      co_return known->second;
    }
    if (closed_) co_return std::nullopt;
    std::exception_ptr error;
    try {
      Candidates results = co_await search(std::move(query), cancel_);
      ++answered_;
      answers_[key] = results;
      co_return results;
    } catch (...) {
      error = std::current_exception();
    }
    // Tested before the failure is recorded, so a cancelled search is not remembered as one that
    // failed.
    if (cancel_.fired()) std::rethrow_exception(error);
    lastError_ = error;
    answers_[key] = std::nullopt;
    co_return std::nullopt;
  }

  std::string lastErrorMessage() const {
    // A stored exception can only be read by throwing it again. One with an empty message, or not
    // derived from std::exception, falls through to the general text.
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
    // An empty result list still counts as an answer, so "search_failed" means that no search at
    // all came back. If one site fails and the other finds nothing, the class is "no_match".
    if (answered_ == 0) {
      match.failureClass = "search_failed";
      match.message = "Could not search YouTube: " + lastErrorMessage();
      return match;
    }
    match.failureClass = "no_match";
    match.message = "No matching recording was found.";
    match.candidates = closestSeen();
    return match;
  }

  // Declared before judged_, which is initialized as a copy of it; members are initialized in this
  // order.
  TrackTerms terms_;
  TrackView view_;
  std::string trackId_;
  bool guarded_;
  TrackTerms judged_;  // what the rules compare: folded when guarded
  CancelToken cancel_;
  FinderServices services_;
  Candidates pool_;
  std::map<std::pair<std::string, std::string>, SourceCandidate> originals_;
  int answered_ = 0;
  std::exception_ptr lastError_;
  // An empty optional marks a search that failed, as opposed to one that found nothing.
  std::map<std::string, std::optional<Candidates>> answers_;  // by site and query
  std::shared_ptr<SpotifyMemo> spotifyMemo_ = std::make_shared<SpotifyMemo>();
  bool closed_ = false;
  std::set<std::string> setAside_;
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

// Returns the match with up to two fallbacks, each found with the earlier picks set aside, and
// stops at the first pass that finds none. The parameters are taken by value because a coroutine
// may outlive its caller's arguments.
Task<SourceMatch> findSource(catalogue::Track track, CancelToken cancel, FinderServices services,
                             Guards guards) {
  Run run(track, std::move(cancel), std::move(services), guards);
  SourceMatch match = co_await run.find();
  if (!match.ok) co_return match;
  // Taken before the later passes, because each find empties and refills the pool.
  match.candidates = run.closestSeen();
  std::string last = match.url;
  while (match.fallbacks.size() < kFallbacks) {
    run.setAside(last);
    SourceMatch next = co_await run.find();
    if (!next.ok) break;
    last = next.url;
    next.candidates.clear();
    match.fallbacks.push_back(std::move(next));
  }
  co_return match;
}

}  // namespace sondrel::finder
