#pragma once
// Words that mark another kind of work than a song's recording: background
// sounds, sleep and study music, round-the-clock radio streams, hour-long
// loops. A same-titled upload from such a channel is a different work, and
// is often far more popular than the song. Texts are folded and lower-cased.

#include "core/finder/unicode_text.h"
#include "core/finder/variant_tags.h"

namespace sondrel::finder {

// The marking words found, their blanks collapsed.
TagSet otherWorkWords(const icu::UnicodeString& lowered);

}  // namespace sondrel::finder
