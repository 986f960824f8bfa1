#pragma once
// Unicode folding shared by the catalogue's comparisons and name rules.

#include <unicode/unistr.h>

#include <string>
#include <string_view>

namespace sondrel::catalogue {

icu::UnicodeString toUnicode(std::string_view utf8);
std::string toUtf8(const icu::UnicodeString& text);

// NFKC, then lower-cased with the root locale (the user's locale never
// matters).
icu::UnicodeString nfkcLower(std::string_view text);
// Lower-cased with the root locale.
std::string lowerText(std::string_view text);

}  // namespace sondrel::catalogue
