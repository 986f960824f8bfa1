/*
 * Decides which uploads may stand for a track by running each through a list of guards, any of
 * which can refuse it. A GuardContext is built once from the track and the artist names, and its
 * read turns a candidate into an Upload holding the evidence. The guards see that Upload, the
 * readings of the whole list and the stage of matching. admitted keeps what no guard refuses;
 * refusal tells which guard turned a single candidate away.
 */
#include "core/finder/match_guards.h"

#include <algorithm>
#include <cstdlib>

#include "core/finder/bounded_pattern.h"
#include "core/finder/text_folding.h"
#include "core/finder/track_terms.h"
#include "core/finder/version_marks.h"
#include "core/finder/work_kind.h"

namespace sondrel::finder {

namespace {

// Below this length the ladder's 15 seconds are a large part of the track.
constexpr std::int64_t kShortTrack = 125;
constexpr std::int64_t kShortTolerancePercent = 12;
constexpr std::int64_t kShortToleranceFloor = 5;
// An anonymous upload this close to a credited one is taken for a copy.
constexpr std::int64_t kCopyDistance = 3;
// A duet's upload crediting only some of its singers this far off in length
// is taken for a solo recording.
constexpr std::int64_t kSoloTakeDistance = 3;

bool hasLive(const TagSet& marks) {
  return marks.contains(kLiveMark);
}

bool holdsTheTitle(const Upload& upload) {
  return upload.fit == TitleFitKind::exact || upload.fit == TitleFitKind::whole;
}

bool unwantedVersion(const GuardContext& context, const Upload& upload, const std::vector<Upload>&,
                     Stage) {
  TagSet extra = withoutLive(upload.marks);
  for (const auto& mark : context.ownMarks()) extra.erase(mark);
  return !extra.empty();
}

// A live mark on the album counts as much as one in the title, and the check works both ways: a
// studio upload is refused for a live track too.
bool liveMismatch(const GuardContext& context, const Upload& upload, const std::vector<Upload>&,
                  Stage) {
  bool live = hasLive(upload.marks) || hasLive(upload.albumMarks);
  return live != context.live();
}

// The reverse of unwantedVersion: each mark the track has must show up in the upload's title or
// album. A track without marks passes every upload here.
bool missingVersion(const GuardContext& context, const Upload& upload, const std::vector<Upload>&,
                    Stage) {
  return std::any_of(context.ownMarks().begin(), context.ownMarks().end(), [&](const auto& mark) {
    return !upload.marks.contains(mark) && !upload.albumMarks.contains(mark);
  });
}

bool anotherArtist(const GuardContext&, const Upload& upload, const std::vector<Upload>&, Stage) {
  return upload.credit == Credit::someoneElse;
}

// "Song (Lyrics)" by a lyrics channel beside "Other Artist - Song" of the
// same length is the other artist's song.
bool copyOfAnotherArtists(const GuardContext&, const Upload& upload,
                          const std::vector<Upload>& list, Stage stage) {
  if (stage != Stage::byTitle || upload.credit != Credit::none || upload.mentioned ||
      !upload.difference) {
    return false;
  }
  return std::any_of(list.begin(), list.end(), [&](const Upload& other) {
    return other.credit == Credit::someoneElse && holdsTheTitle(other) && other.difference &&
           std::llabs(*other.difference - *upload.difference) <= kCopyDistance;
  });
}

bool titleInsideOtherWords(const GuardContext&, const Upload& upload, const std::vector<Upload>&,
                           Stage stage) {
  return stage == Stage::byTitle && upload.fit == TitleFitKind::partial;
}

// Needed only for matches by length, where the title has not been compared. The text without names
// is used, so an artist's name is not taken for part of another song's title.
bool anotherSongOfTheLength(const GuardContext& context, const Upload& upload,
                            const std::vector<Upload>&, Stage stage) {
  return stage == Stage::byLength && context.titleFit().namesAnotherSong(upload.withoutNames);
}

bool farFromAShortTrack(const GuardContext& context, const Upload& upload,
                        const std::vector<Upload>&, Stage) {
  std::int64_t duration = context.track().duration;
  if (duration == 0 || duration >= kShortTrack || !upload.difference) return false;
  std::int64_t tolerance = std::max(kShortToleranceFloor, duration * kShortTolerancePercent / 100);
  std::int64_t d = *upload.difference;
  // On a 100 s track 12 s either way passes; 13 s shorter is refused, and 13 s longer passes only
  // if introAllowance covers it.
  if (std::llabs(d) <= tolerance) return false;
  // An official video may still run longer, as the ladder allows, and the
  // artist's own video by a whole intro.
  return !(d > 0 && d <= introAllowance(upload, duration));
}

// An upload that could stand for the track but for what the list compares.
bool plainlyOurs(const GuardContext& context, const Upload& upload, const std::vector<Upload>& list,
                 Stage stage) {
  // Only the two version guards are run here. The guards that look for a better upload in the list
  // call this function, so running those from it would recurse.
  return upload.credit == Credit::ours && holdsTheTitle(upload) &&
         !unwantedVersion(context, upload, list, stage) &&
         !liveMismatch(context, upload, list, stage);
}

// "Singer - Song" for a duet: the solo take, when an upload of the same
// song credits everyone, or when its length is another recording's (a video
// may run longer by an intro, a song may not).
bool soloTakeOfADuet(const GuardContext& context, const Upload& upload,
                     const std::vector<Upload>& list, Stage stage) {
  if (context.track().artists.size() < 2 || upload.namesEveryArtist) return false;
  if (upload.difference) {
    bool song = upload.candidate->provider == "ytmusic";
    std::int64_t d = *upload.difference;
    // For an upload that leaves out a singer, 3 s shorter is refused whatever its kind, 3 s longer
    // only when it is a ytmusic song. A video 10 s longer goes on to the list check.
    if (d <= -kSoloTakeDistance || (song && d >= kSoloTakeDistance)) return true;
  }
  return std::any_of(list.begin(), list.end(), [&](const Upload& other) {
    return other.namesEveryArtist && plainlyOurs(context, other, list, stage);
  });
}

// "Harbour Road (2019 Remaster)" for the 2011 remaster; for the first
// master, beside an upload that is no remaster.
bool anotherRemaster(const GuardContext& context, const Upload& upload,
                     const std::vector<Upload>& list, Stage stage) {
  if (!upload.remaster) return false;
  // A track with a known year refuses an upload naming a different one, whatever else is listed.
  // Without a year, a remaster gives way only to a plainly fitting upload that has none.
  if (context.remaster()) return upload.remaster != context.remaster();
  return std::any_of(list.begin(), list.end(), [&](const Upload& other) {
    return !other.remaster && plainlyOurs(context, other, list, stage);
  });
}

// The clean edit of explicit lyrics, told by its title; or, of an explicit
// song and its clean edit both on YouTube Music, the one the track is not,
// told by the explicit mark.
bool otherEditOfTheLyrics(const GuardContext& context, const Upload& upload,
                          const std::vector<Upload>& list, Stage stage) {
  bool wanted = context.track().explicitLyrics;
  if (wanted && upload.clean) return true;
  const auto marked = [](const Upload& each) { return each.candidate->provider == "ytmusic"; };
  // Badges are compared among ytmusic uploads only. The wrong badge is refused only if the list
  // holds a plainly fitting upload with the right one, so a lone edit survives this guard.
  if (!marked(upload) || upload.candidate->explicitBadge == wanted) return false;
  return std::any_of(list.begin(), list.end(), [&](const Upload& other) {
    return marked(other) && other.candidate->explicitBadge == wanted &&
           plainlyOurs(context, other, list, stage);
  });
}

// "Rain" from a rain-sounds channel beside the song "Rain".
bool anotherKindOfWork(const GuardContext&, const Upload& upload, const std::vector<Upload>&,
                       Stage) {
  // The artist's own channel or a credit to the artist outweighs these words; read has already
  // removed the ones that the track's title or album shares.
  return !upload.otherWork.empty() && !upload.ownChannel && upload.credit != Credit::ours;
}

}  // namespace

// firstRefusal walks this in order and stops at the first hit, so the order decides which guard is
// reported, not whether an upload is refused.
const std::vector<Guard> GUARDS = {
    {"another version", unwantedVersion},
    {"live or studio", liveMismatch},
    {"not the track's version", missingVersion},
    {"another artist", anotherArtist},
    {"copy of another artist's song", copyOfAnotherArtists},
    {"title inside other words", titleInsideOtherWords},
    {"another song of the same length", anotherSongOfTheLength},
    {"too far from a short track", farFromAShortTrack},
    {"another kind of work", anotherKindOfWork},
    {"solo take of a duet", soloTakeOfADuet},
    {"another remaster", anotherRemaster},
    {"the other edit of the lyrics", otherEditOfTheLyrics},
};

bool marksAVideo(const std::string& title) {
  static const Pattern video = boundedPattern({"official", "video", "mv", "m/v", "clip"});
  return findsIn(*video, lowerCase(toUnicode(title)));
}

// For an own-channel title with a video word the track's length plays no part: on an 80 s track it
// may run 90 s longer, an official upload from elsewhere 40 s, and other uploads 0.
std::int64_t introAllowance(const Upload& upload, std::int64_t duration) {
  if (upload.ownChannel && marksAVideo(upload.candidate->title)) return kOfficialExtra;
  return isOfficial(upload.candidate->title) ? std::min(kOfficialExtra, duration / 2) : 0;
}

// Title, artists and album are folded the way foldedCandidate folds an upload's, so that both
// sides can be compared. A track with no explicit flag counts as not explicit.
TrackView trackView(const catalogue::Track& track) {
  TrackTerms terms = termsOf(track);
  TrackView view{.title = foldText(terms.title),
                 .artists = foldTexts(terms.artists),
                 .duration = terms.duration};
  if (track.album) view.album = foldText(*track.album);
  view.explicitLyrics = track.explicit_.value_or(false);
  return view;
}

SourceCandidate foldedCandidate(SourceCandidate candidate) {
  candidate.title = foldText(candidate.title);
  candidate.artists = foldTexts(candidate.artists);
  if (candidate.album) candidate.album = foldText(*candidate.album);
  return candidate;
}

// The given names serve for blanking, mentions and credits, while the track's own artists get
// separate patterns for namesEveryArtist. The body calls withoutNames and marksBeyondTitle, which
// need the name patterns and the title fit, so both must be built before it runs.
GuardContext::GuardContext(TrackView track, std::vector<std::string> names)
    : track_(std::move(track)),
      names_(std::move(names)),
      patterns_(artistPatterns(names_)),
      trackArtists_(artistPatterns(track_.artists)),
      creditNames_(names_),
      fit_(track_.title, track_.album) {
  TagSet own = marksBeyondTitle(withoutNames(track_.title));
  TagSet album = track_.album ? marksBeyondTitle(withoutNames(*track_.album)) : TagSet{};
  live_ = hasLive(own) || hasLive(album);
  ownOtherWork_ = otherWorkWords(withoutNames(track_.title));
  if (track_.album) {
    TagSet albumWork = otherWorkWords(withoutNames(*track_.album));
    ownOtherWork_.insert(albumWork.begin(), albumWork.end());
  }
  own_ = withoutLive(std::move(own));
  remaster_ = remasterYear(lowerCase(toUnicode(track_.title)));
  if (!remaster_ && track_.album) remaster_ = remasterYear(lowerCase(toUnicode(*track_.album)));
}

icu::UnicodeString GuardContext::withoutNames(const std::string& text) const {
  icu::UnicodeString lowered = lowerCase(toUnicode(text));
  for (const auto& pattern : patterns_) lowered = pattern.blankOut(lowered);
  return lowered;
}

// A mark inside the song's own name ("Live Tonight", "Cover Me Up") is no
// version mark.
TagSet GuardContext::marksBeyondTitle(const icu::UnicodeString& loweredWithoutNames) const {
  return versionMarks(fit_.base().blankFirst(loweredWithoutNames));
}

// The result keeps a pointer to the candidate, which must outlive it. Artist names are blanked
// first and the song title after them, so that words belonging to either are not read as version
// marks, a remaster year or a clean edit.
Upload GuardContext::read(const SourceCandidate& candidate) const {
  Upload upload{.candidate = &candidate, .withoutNames = withoutNames(candidate.title)};
  upload.fit = fit_.fitOf(upload.withoutNames);
  upload.marks = marksBeyondTitle(upload.withoutNames);
  icu::UnicodeString beyondTitle = fit_.base().blankFirst(upload.withoutNames);
  upload.remaster = remasterYear(beyondTitle);
  upload.clean = saysClean(beyondTitle);
  if (candidate.album) upload.albumMarks = marksBeyondTitle(withoutNames(*candidate.album));
  upload.credit = creditOf(candidate, creditNames_, fit_.base());
  upload.ownChannel = fromOwnChannel(candidate, creditNames_);
  upload.otherWork = otherWorkWords(upload.withoutNames);
  for (const auto& channel : candidate.artists) {
    TagSet words = otherWorkWords(lowerCase(toUnicode(channel)));
    upload.otherWork.insert(words.begin(), words.end());
  }
  for (const auto& word : ownOtherWork_) upload.otherWork.erase(word);
  upload.mentioned = mentionsArtist(names_, candidate.title, candidate.artists);
  icu::UnicodeString credits = lowerCase(toUnicode(candidate.title));
  // The blank in front keeps an uploader's name from running into the text before it, which would
  // hide the word boundary.
  for (const auto& uploader : candidate.artists) credits += lowerCase(toUnicode(" " + uploader));
  // With no artist patterns all_of is true, so the upload then counts as naming everyone.
  upload.namesEveryArtist =
      std::all_of(trackArtists_.begin(), trackArtists_.end(),
                  [&](const ArtistPattern& pattern) { return pattern.findsIn(credits); });
  // The difference stays unset when the upload has no length or the track's is 0; guards that
  // compare lengths then skip that comparison.
  if (candidate.duration && track_.duration != 0) {
    upload.difference = *candidate.duration - track_.duration;
  }
  return upload;
}

namespace {

// Each Upload points into list, so list must outlive the result and stay unchanged meanwhile.
std::vector<Upload> readAll(const GuardContext& context, const Candidates& list) {
  std::vector<Upload> uploads;
  uploads.reserve(list.size());
  for (const auto& candidate : list) uploads.push_back(context.read(candidate));
  return uploads;
}

// The returned pointer leads into GUARDS and is not the caller's to free; null means that no guard
// refused.
const Guard* firstRefusal(const GuardContext& context, const Upload& upload,
                          const std::vector<Upload>& list, Stage stage) {
  for (const auto& guard : GUARDS) {
    if (guard.refuses(context, upload, list, stage)) return &guard;
  }
  return nullptr;
}

}  // namespace

const Guard* refusal(const GuardContext& context, const SourceCandidate& candidate,
                     const Candidates& list, Stage stage) {
  return firstRefusal(context, context.read(candidate), readAll(context, list), stage);
}

Candidates admitted(const GuardContext& context, const Candidates& list, Stage stage) {
  std::vector<Upload> uploads = readAll(context, list);
  Candidates kept;
  // Each upload is judged against the full list, refused ones included: another artist's upload is
  // turned away itself, yet still exposes an anonymous copy. The outcome for one upload therefore
  // does not depend on its place in the list.
  for (const auto& upload : uploads) {
    if (!firstRefusal(context, upload, uploads, stage)) kept.push_back(*upload.candidate);
  }
  return kept;
}

}  // namespace sondrel::finder
