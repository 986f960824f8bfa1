#pragma once
// Who an upload is credited to, read only from what the sites make explicit:
// YouTube Music's artist links, a "<name> - Topic" or "<name>VEVO" channel,
// and the "<name> - <title>", "<name>「<title>」" and "<title> - <name>"
// forms of a video title. A credit is the track's own when it is one of the
// track's artist names as a whole, so "Nova Reyes" is someone else for the
// artist "Nova". A credit written in a script that none of the track's names
// uses may be the artist's native-script name, so it decides nothing.

#include <set>
#include <string>
#include <vector>

#include "core/finder/source_candidate.h"
#include "core/finder/title_words.h"

namespace sondrel::finder {

enum class Credit { ours, someoneElse, none };

// The track's artist names, and any confirmed aliases, folded.
class CreditNames {
 public:
  explicit CreditNames(const std::vector<std::string>& names);
  // One of the names as a whole, or a list of names one of which is.
  bool isOurs(const icu::UnicodeString& lowered) const;
  bool sharesScript(const icu::UnicodeString& lowered) const;

 private:
  std::set<std::u16string> keys_;
  std::set<Script> scripts_;
};

// `baseTitle` finds the track's song name in the lowered candidate title.
Credit creditOf(const SourceCandidate& candidate, const CreditNames& names,
                const TitlePattern& baseTitle);

// Uploaded by the artist's own channel: one of YouTube Music's artist links,
// or a YouTube channel named as the artist, "<name> - Topic", "<name>VEVO" or
// "<name> Official".
bool fromOwnChannel(const SourceCandidate& candidate, const CreditNames& names);

}  // namespace sondrel::finder
