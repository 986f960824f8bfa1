/*
 * Picks one upload out of several that fit a track by length. namedTwins narrows the admitted
 * uploads, ownWords reduces a title to the text worth comparing, and brokenTie weighs such texts,
 * first by asking Spotify and then by likeness across scripts. The twins and their texts travel as
 * two lists matched by position, so both must keep the same order and length.
 */
#include "core/finder/tie_break.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "core/catalogue/spotify_answers.h"
#include "core/finder/artist_pattern.h"
#include "core/finder/duration_rules.h"
#include "core/finder/script_similarity.h"
#include "core/finder/text_folding.h"
#include "core/finder/unicode_text.h"
#include "core/runtime/future.h"

namespace sondrel::finder {

namespace {

constexpr std::size_t kAsked = 3;
constexpr int kSearchLimit = 5;
constexpr std::int64_t kSameLengthMs = 2000;
// A title this alike reads as the track's; the others must stay this far below.
constexpr double kAlike = 0.5;
// Together with kAlike this leaves a doubtful band from 0.3 up to 0.5.
constexpr double kLead = 0.2;

// Spotify lists the track itself for the text, or the same artist's song of
// the track's title and length (another release of it).
Task<bool> namesTheTrack(std::string text, std::string trackId, ArtistIds artistIds,
                         TrackView track, SpotifySearch spotify) {
  // A title made only of names and descriptors leaves no words, and then no request is made.
  if (compactTitle(text).empty()) co_return false;
  Json answer = co_await spotify(text, kSearchLimit);
  for (const auto& hit : catalogue::searchPage(text, answer).tracks) {
    if (!trackId.empty() && hit.id == trackId) co_return true;
    bool ours = std::any_of(hit.artists.begin(), hit.artists.end(), [&](const auto& artist) {
      return artist.id && artistIds.contains(*artist.id);
    });
    // The track's length is in seconds and the hit's in milliseconds: a track of 215 seconds
    // accepts hits from 213000 to 217000. A hit without a length can match only by its id.
    bool sameLength =
        hit.durationMs && std::llabs(*hit.durationMs - track.duration * 1000) <= kSameLengthMs;
    if (ours && sameLength && compactTitle(foldText(hit.title)) == compactTitle(track.title)) {
      co_return true;
    }
  }
  co_return false;
}

// All lookups are spawned before the first is awaited, so they need not wait for one another, and
// the answers keep the order of the texts. The texts are held by reference, so the caller must
// keep them alive until this finishes.
Task<std::vector<bool>> confirmed(const std::vector<std::string>& texts, std::string trackId,
                                  ArtistIds artistIds, TrackView track, SpotifySearch spotify) {
  std::vector<Future<bool>> checks;
  for (const auto& text : texts) {
    checks.push_back(spawn(namesTheTrack(text, trackId, artistIds, track, spotify)));
  }
  std::vector<bool> answers;
  for (auto& check : checks) {
    bool yes = false;
    try {
      yes = co_await check.wait();
    } catch (...) {
      // A failed lookup tells nothing.
    }
    answers.push_back(yes);
  }
  co_return answers;
}

// Takes the picked twin with the lowest rank, whatever its place in the list; pick needs an entry
// for each twin.
std::optional<SourceCandidate> firstListed(const Candidates& twins, const std::vector<bool>& pick) {
  std::optional<SourceCandidate> first;
  for (std::size_t i = 0; i < twins.size(); ++i) {
    if (pick[i] && (!first || twins[i].rank < first->rank)) first = twins[i];
  }
  return first;
}

}  // namespace

Candidates namedTwins(const GuardContext& context, const std::vector<std::string>& names,
                      const Candidates& admitted) {
  const TrackView& track = context.track();
  std::vector<ArtistPattern> patterns = artistPatterns(names);
  Candidates named;
  for (const auto& twin : durationTwins(names, track.title, track.duration, admitted)) {
    icu::UnicodeString lowered = lowerCase(toUnicode(twin.title));
    bool inTitle = std::any_of(patterns.begin(), patterns.end(),
                               [&](const auto& pattern) { return pattern.findsIn(lowered); });
    if (inTitle || context.read(twin).ownChannel) named.push_back(twin);
  }
  return named;
}

std::string ownWords(const std::string& title, const std::vector<std::string>& names) {
  icu::UnicodeString lowered = lowerCase(toUnicode(title));
  // Names go before the text is split, so that one of several words is removed whole. With the
  // name "Kira Morozova", "Kira Morozova - Северный ветер (Official Video)" comes out as "северный
  // ветер", in lower case.
  for (const auto& pattern : artistPatterns(names)) lowered = pattern.blankOut(lowered);
  // The name's words in another script: "Кира Морозова" for "Kira Morozova".
  std::set<std::string> nameWords;
  for (const auto& name : names) {
    for (const auto& token : titleTokens(lowerCase(toUnicode(name)))) {
      nameWords.insert(latinLetters(toUtf8(token.text)));
    }
  }
  std::string words;
  for (const auto& token : titleTokens(lowered)) {
    if (token.kind != TitleToken::Kind::word || isDescriptor(token.text)) continue;
    std::string text = toUtf8(token.text);
    if (nameWords.contains(latinLetters(text))) continue;
    words += (words.empty() ? "" : " ") + text;
  }
  return words;
}

Task<std::optional<SourceCandidate>> brokenTie(TrackView track, Candidates twins,
                                               std::vector<std::string> titles, std::string trackId,
                                               ArtistIds artistIds, SpotifySearch spotify) {
  if (twins.empty() || titles.size() != twins.size()) co_return std::nullopt;
  // Both lists are cut alike, so a fourth twin counts neither for Spotify nor for the likeness
  // below.
  if (twins.size() > kAsked) {
    twins.resize(kAsked);
    titles.resize(kAsked);
  }
  // Only a track of Spotify's own can be told by its ids.
  if (!artistIds.empty()) {
    auto said = co_await confirmed(titles, trackId, artistIds, track, spotify);
    if (auto pick = firstListed(twins, said)) co_return pick;
  }

  std::vector<bool> alike;
  // Likenesses of 0.7 and 0.1 pick the twin at 0.7; 0.7 and 0.4 pick none, since the second title
  // might be the track's too.
  for (const auto& text : titles) {
    double similarity = scriptSimilarity(text, track.title);
    // A title in between, somewhat alike, leaves it open.
    if (similarity < kAlike && similarity >= kAlike - kLead) co_return std::nullopt;
    alike.push_back(similarity >= kAlike);
  }
  co_return firstListed(twins, alike);
}

}  // namespace sondrel::finder
