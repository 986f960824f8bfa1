#pragma once
// Text helpers the matching rules share: ICU conversions, locale-independent
// lower-casing, trimming, compact forms and compiled
// patterns.

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <memory>
#include <string>
#include <string_view>

#include "core/catalogue/text_fold.h"
#include "core/runtime/whitespace.h"

namespace sondrel::finder {

using catalogue::lowerText;
using catalogue::toUnicode;
using catalogue::toUtf8;

// Lower-casing with the root locale, so the user's locale never matters.
icu::UnicodeString lowerCase(const icu::UnicodeString& text);

icu::UnicodeString trim(const icu::UnicodeString& text);
std::string trim(std::string_view utf8);

// The text lower-cased with every whitespace character removed.
std::string compactTitle(std::string_view text);
icu::UnicodeString compactForm(const icu::UnicodeString& text);

// Length in code points.
int charCount(const icu::UnicodeString& text);

using Pattern = std::shared_ptr<const icu::RegexPattern>;
// Compiles a pattern the code itself wrote; a syntax error is a bug.
Pattern compilePattern(const icu::UnicodeString& source);
bool findsIn(const icu::RegexPattern& pattern, const icu::UnicodeString& text);

}  // namespace sondrel::finder
