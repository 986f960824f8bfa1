#pragma once
// Guards: named refusals on top of the matching ladder. The ladder's rules
// let through some uploads that are plainly not the track's recording: edits
// its variant words do not know (sped up, 8D, nightcore, bass boosted,
// pitched), a live take of a studio track and a studio take of a live one,
// a same-titled song credited to another artist, a song whose title merely
// begins with the track's, the intro of another album for a track under a
// minute, a same-titled piece from a background-sounds channel. Each guard
// names one such kind. The finder hands each strategy
// only the candidates that no guard refuses, so the ladder keeps its order
// and strategies. Track and candidate texts are folded (text_folding.h).

#include <optional>
#include <string>
#include <vector>

#include "core/catalogue/records.h"
#include "core/finder/artist_credit.h"
#include "core/finder/artist_pattern.h"
#include "core/finder/candidate_rules.h"
#include "core/finder/title_fit.h"
#include "core/finder/variant_tags.h"

namespace sondrel::finder {

// What the guards take from a track (track_terms.h), folded, with its album.
struct TrackView {
  std::string title;
  std::vector<std::string> artists;
  std::int64_t duration = 0;
  std::optional<std::string> album;
  bool explicitLyrics = false;
};
TrackView trackView(const catalogue::Track& track);
// The candidate with its title, uploaders and album folded.
SourceCandidate foldedCandidate(SourceCandidate candidate);

// Strategies that compare titles (steps 1 to 3), or that match by length
// alone (steps 4 and 5).
enum class Stage { byTitle, byLength };

// A candidate as the guards read it.
struct Upload {
  const SourceCandidate* candidate = nullptr;
  icu::UnicodeString withoutNames;  // lower-cased title, the artists' names blanked
  TitleFitKind fit = TitleFitKind::absent;
  TagSet marks;       // version marks beyond the song's name
  TagSet albumMarks;  // version marks of its album
  Credit credit = Credit::none;
  bool ownChannel = false;                 // uploaded by the artist's own channel
  TagSet otherWork;                        // words of another kind of work (work_kind.h)
  bool mentioned = false;                  // names an artist in its title or uploaders
  bool namesEveryArtist = false;           // names each of the track's artists there
  std::optional<int> remaster;             // the year of the remaster it says it is
  bool clean = false;                      // says it is the clean edit
  std::optional<std::int64_t> difference;  // seconds longer than the track
};

class GuardContext {
 public:
  // `names`: the track's artist names, then any confirmed aliases.
  GuardContext(TrackView track, std::vector<std::string> names);

  Upload read(const SourceCandidate& candidate) const;

  const TrackView& track() const { return track_; }
  const TitleFit& titleFit() const { return fit_; }
  const TagSet& ownMarks() const { return own_; }  // without "live"
  bool live() const { return live_; }
  std::optional<int> remaster() const { return remaster_; }

 private:
  icu::UnicodeString withoutNames(const std::string& text) const;
  TagSet marksBeyondTitle(const icu::UnicodeString& loweredWithoutNames) const;

  TrackView track_;
  std::vector<std::string> names_;
  std::vector<ArtistPattern> patterns_;
  std::vector<ArtistPattern> trackArtists_;  // without the aliases
  CreditNames creditNames_;
  TitleFit fit_;
  TagSet own_;
  TagSet ownOtherWork_;  // such words in the track's own title and album
  bool live_ = false;
  std::optional<int> remaster_;
};

struct Guard {
  const char* name;
  // `list` holds every upload of the same answer, `upload` among them.
  bool (*refuses)(const GuardContext& context, const Upload& upload,
                  const std::vector<Upload>& list, Stage stage);
};

extern const std::vector<Guard> GUARDS;

// True when a title says it is a video: "official", "video", "MV", "clip".
bool marksAVideo(const std::string& title);
// How much longer than the track an upload may run by an intro: the ladder's
// allowance for an official video, or a whole intro for the artist's own.
std::int64_t introAllowance(const Upload& upload, std::int64_t duration);

// The first guard that refuses the candidate, or none.
const Guard* refusal(const GuardContext& context, const SourceCandidate& candidate,
                     const Candidates& list, Stage stage);
// The candidates no guard refuses, in order.
Candidates admitted(const GuardContext& context, const Candidates& list, Stage stage);

}  // namespace sondrel::finder
