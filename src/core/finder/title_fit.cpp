/*
 * Judges how a lower-cased video title holds a song name. The constructor prepares what fitOf and
 * namesAnotherSong read: patterns for the name's variants, the words that may stand beside it, and
 * the scripts of the track's title. fitOf tries the occurrences of each variant in turn and stops
 * at the first that standsApart accepts, while namesAnotherSong looks only at the words left over.
 */
#include "core/finder/title_fit.h"

#include <unicode/uchar.h>

#include <algorithm>

#include "core/finder/title_variants.h"

namespace sondrel::finder {

namespace {

bool isWordChar(UChar32 c) {
  return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK | U_GC_M_MASK)) != 0;
}

// A letter or number of a script that spaces its words: where two of them
// touch, they are one word.
bool joinsWords(UChar32 c) {
  if (!isWordChar(c)) return false;
  auto script = scriptOf(icu::UnicodeString(c));
  return !script || isSpaced(*script);
}

}  // namespace

TitleFit::TitleFit(const std::string& title, const std::optional<std::string>& album) {
  for (const auto& variant : titleVariants(title)) variants_.emplace_back(variant);
  icu::UnicodeString lowered = lowerCase(toUnicode(title));
  ownWords_ = wordsOf(lowered);
  scripts_ = scriptsOf(lowered);
  if (album) {
    auto albumWords = wordsOf(lowerCase(toUnicode(*album)));
    ownWords_.insert(albumWords.begin(), albumWords.end());
  }
}

bool TitleFit::isOtherWord(const TitleToken& token) const {
  if (token.kind != TitleToken::Kind::word || token.text.countChar32() < 2) return false;
  auto script = scriptOf(token.text);
  // A CJK run may hold several words, so it cannot be compared with ownWords_ and is let pass.
  if (script && !isSpaced(*script)) return false;
  return !isDescriptor(token.text) &&
         !ownWords_.contains(std::u16string(token.text.getBuffer(), token.text.length()));
}

bool TitleFit::standsApart(const icu::UnicodeString& lowered, const std::vector<TitleToken>& tokens,
                           int32_t start, int32_t end) const {
  // Both touching characters must join: "stay" inside "stayed" fails here, while a CJK name inside
  // a longer CJK run does not.
  if (start > 0 && joinsWords(lowered.char32At(lowered.moveIndex32(start, -1))) &&
      joinsWords(lowered.char32At(start))) {
    return false;
  }
  if (end < lowered.length() && joinsWords(lowered.char32At(end)) &&
      joinsWords(lowered.char32At(lowered.moveIndex32(end, -1)))) {
    return false;
  }
  // Other words in the same part of the title make it another song's name.
  auto first = std::find_if(tokens.begin(), tokens.end(),
                            [&](const TitleToken& token) { return token.end > start; });
  // The reverse iterator starts at the token before first, so the song name's own tokens are not
  // tested.
  for (auto it = std::make_reverse_iterator(first); it != tokens.rend(); ++it) {
    if (it->kind == TitleToken::Kind::separator) break;
    if (isOtherWord(*it)) return false;
  }
  for (auto it = first; it != tokens.end(); ++it) {
    if (it->start < end) continue;
    if (it->kind == TitleToken::Kind::separator) break;
    if (isOtherWord(*it)) return false;
  }
  return true;
}

// For the track "stay", "stay awake" is partial, "stay - awake" is whole and "stay (awake)" is
// exact, because the dash and the bracket end the part and bracketed words are not counted.
TitleFitKind TitleFit::fitOf(const icu::UnicodeString& lowered) const {
  std::vector<TitleToken> tokens = titleTokens(lowered);
  bool found = false;
  for (const auto& variant : variants_) {
    for (const auto& [start, end] : variant.occurrences(lowered)) {
      found = true;
      if (!standsApart(lowered, tokens, start, end)) continue;
      icu::UnicodeString rest(lowered);
      rest.replace(start, end - start, u' ');
      auto others = titleTokens(withoutBrackets(rest));
      bool alone = std::none_of(others.begin(), others.end(), [&](const TitleToken& token) {
        return token.kind == TitleToken::Kind::word && token.text.countChar32() > 1 &&
               !isDescriptor(token.text);
      });
      return alone ? TitleFitKind::exact : TitleFitKind::whole;
    }
  }
  return found ? TitleFitKind::partial : TitleFitKind::absent;
}

// For the track "stay", "midnight rain" names another song, but "полночь" does not, as it may be
// the same song's name in another script.
bool TitleFit::namesAnotherSong(const icu::UnicodeString& lowered) const {
  for (const auto& token : titleTokens(withoutBrackets(base().blankFirst(lowered)))) {
    auto script = scriptOf(token.text);
    if (script && isSpaced(*script) && scripts_.contains(*script) && isOtherWord(token))
      return true;
  }
  return false;
}

}  // namespace sondrel::finder
