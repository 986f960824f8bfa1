#pragma once
// Version marks: the words that make an upload another version of a song
// than the track's own recording. The variant tags (variant_tags.h) are
// widened here with the edits they miss (sped up, nightcore, 8D, bass
// boosted, pitched, off vocal, piano, rework, VIP ...), with live words of
// other languages, and synonyms are folded into one mark, so that "Speed Up"
// on an upload answers "Sped Up" in a track title and "En Vivo" counts as
// live. Texts are folded (text_folding.h) and lower-cased first.

#include <optional>
#include <string>

#include "core/finder/unicode_text.h"
#include "core/finder/variant_tags.h"

namespace sondrel::finder {

inline constexpr const char* kLiveMark = "live";

TagSet versionMarks(const icu::UnicodeString& lowered);

// The marks without "live", which is judged on its own.
TagSet withoutLive(TagSet marks);

// The year a remaster names: "2011 Remaster", "Remastered 2009".
std::optional<int> remasterYear(const icu::UnicodeString& lowered);

// "Clean", "Censored", "Radio Edit": the edit of explicit lyrics.
bool saysClean(const icu::UnicodeString& lowered);

}  // namespace sondrel::finder
