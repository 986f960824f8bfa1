/*
 * Derives from a track's title the forms to look for in video titles, and from its artists and
 * title the texts to search with.
 */
#include "core/finder/title_variants.h"

#include "core/finder/script_runs.h"
#include "core/finder/unicode_text.h"

namespace sondrel::finder {

std::vector<std::string> titleVariants(const std::string& title) {
  // A dash needs blanks on both sides to split, an opening bracket needs none.
  static const Pattern separator = [] {
    icu::UnicodeString ws(kWhitespaceClass, -1, US_INV);
    return compilePattern(ws + u"+-" + ws + u"+|" + ws + u"*[(\\[\\x{FF08}]");
  }();
  std::vector<std::string> variants{title};
  icu::UnicodeString text = toUnicode(title);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(separator->matcher(text, status));
  if (U_FAILURE(status) || !matcher->find(status) || U_FAILURE(status)) return variants;
  icu::UnicodeString base = trim(icu::UnicodeString(text, 0, matcher->start(status)));
  // A base of one character would occur in too many titles, so "A (Live)" keeps only the full
  // form, as does "(Intro) Song", whose base is empty.
  if (!base.isEmpty() && base != text && charCount(compactForm(base)) >= 2) {
    variants.push_back(toUtf8(base));
  }
  return variants;
}

std::string searchText(const std::vector<std::string>& artists, const std::string& title) {
  std::string text;
  for (std::size_t i = 0; i < artists.size(); ++i) {
    if (i > 0) text += ", ";
    text += artists[i];
  }
  return text + " - " + title;
}

std::vector<std::string> youtubeQueries(const std::vector<std::string>& artists,
                                        const std::string& title) {
  std::vector<std::string> queries{searchText(artists, title)};
  std::string alone = trim(title);
  // A CJK title of one character gets no search of its own.
  if (containsCjk(title) && charCount(compactForm(toUnicode(title))) >= 2 &&
      alone != queries.front()) {
    queries.push_back(alone);
  }
  return queries;
}

}  // namespace sondrel::finder
