#pragma once
// Bounded words: an alternative found only where no ASCII letter or digit
// touches it on either side. Accented, CJK and other letters, "_" and
// punctuation all count as boundaries. Patterns never ignore case; they are
// applied to lower-cased text.

#include <string>
#include <vector>

#include "core/finder/unicode_text.h"

namespace sondrel::finder {

// Wraps a regular-expression body in the boundaries. ICU has look-behind, so
// a match never includes the boundary character itself.
icu::UnicodeString boundedSource(const icu::UnicodeString& body);

// Literal alternatives; a blank inside one matches any whitespace run.
Pattern boundedPattern(const std::vector<std::string>& alternatives);

// Escapes a text for literal matching.
icu::UnicodeString quoteLiteral(const icu::UnicodeString& text);

}  // namespace sondrel::finder
