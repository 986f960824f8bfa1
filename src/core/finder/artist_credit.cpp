/*
 * Reads a candidate's channel and title for an explicit artist credit and compares it with the
 * track's names. Text is lower-cased, cut down to the part that names someone, then turned into
 * keys that ignore spacing, and a key has to match as a whole. CreditNames holds the keys and
 * scripts of the track's names and must be built before creditOf or fromOwnChannel can run. When
 * no key matches, the scripts decide whether the credit can be called someone else's at all.
 */
#include "core/finder/artist_credit.h"

#include <unicode/uchar.h>

#include <algorithm>

namespace sondrel::finder {

namespace {

// Letters and numbers only, a leading "the" dropped: "The Hollow Pines",
// "Hollow Pines" and "hollow-pines" share one key.
std::u16string keyOf(const std::vector<TitleToken>& words) {
  std::u16string key;
  for (std::size_t i = 0; i < words.size(); ++i) {
    // A name that is only "the" keeps it, or its key would be empty.
    if (i == 0 && words.size() > 1 && words[i].text == u"the") continue;
    key.append(words[i].text.getBuffer(), words[i].text.length());
  }
  key.erase(std::remove(key.begin(), key.end(), u'\''), key.end());
  return key;
}

// Where one name ends and the next begins in a list of names.
bool joinsNames(const TitleToken& token) {
  return token.kind == TitleToken::Kind::separator || token.text == u"and";
}

// A mark that ends a part of the title rather than joining names: not
// "feat.", "x" or ",".
bool endsPart(const TitleToken& token) {
  if (token.kind != TitleToken::Kind::separator || token.text == u",") return false;
  return !u_isalpha(token.text.char32At(0));
}

// The whole text's key, then the key of each name in a list joined by
// "&", "+", ",", "and", "x", "feat." and the like.
std::vector<std::u16string> creditKeys(const icu::UnicodeString& lowered) {
  // Works on a copy in which "&" and "+" become commas, so they split names as a comma does:
  // "hollow & pines" gives the keys "hollowpines", "hollow" and "pines".
  icu::UnicodeString text(lowered);
  text.findAndReplace(icu::UnicodeString(u"&"), icu::UnicodeString(u","))
      .findAndReplace(icu::UnicodeString(u"+"), icu::UnicodeString(u","));
  std::vector<TitleToken> words;
  std::vector<TitleToken> all;
  std::vector<std::u16string> keys;
  for (auto& token : titleTokens(text)) {
    // Copied before the token is moved into `words` below. Separators stay out of the whole text's
    // key.
    if (token.kind == TitleToken::Kind::word) all.push_back(token);
    if (joinsNames(token)) {
      if (!words.empty()) keys.push_back(keyOf(words));
      words.clear();
    } else {
      words.push_back(std::move(token));
    }
  }
  if (!words.empty()) keys.push_back(keyOf(words));
  // Goes in front even for empty text, so the constructor can take front() without a check. A
  // single name yields its key twice, which does not matter in a lookup.
  keys.insert(keys.begin(), keyOf(all));
  return keys;
}

// Holds for text without tokens too, since all_of is true for an empty list; such a part then
// credits nobody.
bool onlyDescribes(const icu::UnicodeString& part) {
  auto tokens = titleTokens(part);
  return std::all_of(tokens.begin(), tokens.end(), [](const TitleToken& token) {
    return token.kind == TitleToken::Kind::separator || isDescriptor(token.text);
  });
}

icu::UnicodeString trimmedPart(const icu::UnicodeString& text) {
  return trim(withoutBrackets(text));
}

bool endsWithCreditMark(const icu::UnicodeString& text, int32_t& markStart) {
  icu::UnicodeString trimmed = trim(text);
  if (trimmed.isEmpty()) return false;
  char16_t last = trimmed.charAt(trimmed.length() - 1);
  // A dash counts only after a blank: "nova -" ends in a mark, "nova-" does not.
  bool dash =
      last == u'-' && trimmed.length() >= 2 && isWhitespace(trimmed.charAt(trimmed.length() - 2));
  // 《 is folded to <<.
  bool opening = last == u'「' || last == u'『' || last == u'<';
  if (!dash && !opening) return false;
  // An index into the trimmed text, so it fits the caller's string only if that was trimmed
  // already, as in creditBefore.
  markStart = trimmed.length() - 1;
  return true;
}

// "<name> - <title>", "<name>「<title>」" or "<name>《<title>》": the part
// before the title.
std::optional<icu::UnicodeString> creditBefore(const icu::UnicodeString& title, int32_t start) {
  icu::UnicodeString before = trim(icu::UnicodeString(title, 0, start));
  int32_t mark = 0;
  if (!endsWithCreditMark(before, mark)) return std::nullopt;
  icu::UnicodeString part(before, 0, mark);
  // Only the last part: "[Electronic] Name - Title", "【MV】Name - Title".
  int32_t from = 0;
  for (const auto& token : titleTokens(part)) {
    if (endsPart(token)) from = token.end;
  }
  icu::UnicodeString name = trimmedPart(icu::UnicodeString(part, from));
  // A part made only of descriptors is a label, not a credit; creditOf then tries the text after
  // the title.
  if (name.isEmpty() || onlyDescribes(name)) return std::nullopt;
  return name;
}

// "<title> - <name>", "<title> / <name>", "<title> | <name>": the part
// after the title, up to the next bracket or separator.
std::optional<icu::UnicodeString> creditAfter(const icu::UnicodeString& title, int32_t end) {
  icu::UnicodeString after = trim(icu::UnicodeString(title, end));
  // Two characters are the least that can hold a mark and a name, and charAt(1) is read below.
  if (after.length() < 2) return std::nullopt;
  char16_t first = after.charAt(0);
  bool spaced = isWhitespace(after.charAt(1));
  // A bar counts with or without a blank after it. A dash or slash needs one, so a hyphenated
  // ending right after the title is not taken for a name.
  if (!((first == u'-' || first == u'/') && spaced) && first != u'|') return std::nullopt;
  icu::UnicodeString rest(after, 1);
  int32_t stop = rest.length();
  for (const auto& token : titleTokens(rest)) {
    if (endsPart(token)) {
      stop = token.start;
      break;
    }
  }
  // Brackets end the name too: "- Name (Karaoke)".
  static const std::u16string brackets = u"([{【";
  // Lowering `stop` to i also ends the loop, so the first bracket wins.
  for (int32_t i = 0; i < stop; ++i) {
    if (brackets.find(rest.charAt(i)) != std::u16string::npos) stop = i;
  }
  icu::UnicodeString name = trim(icu::UnicodeString(rest, 0, stop));
  if (name.isEmpty() || onlyDescribes(name)) return std::nullopt;
  return name;
}

// "<name> - Topic", "<name>VEVO"
std::optional<icu::UnicodeString> channelCredit(const icu::UnicodeString& channel) {
  icu::UnicodeString trimmed = trim(channel);
  if (trimmed.endsWith(icu::UnicodeString(u" - topic"))) {
    // The ending is 8 characters long: "hollow pines - topic" has 20 and keeps its first 12.
    return trim(icu::UnicodeString(trimmed, 0, trimmed.length() - 8));
  }
  // The length test keeps a channel called just "vevo" from crediting an empty name.
  if (trimmed.endsWith(icu::UnicodeString(u"vevo")) && trimmed.length() > 4) {
    return trim(icu::UnicodeString(trimmed, 0, trimmed.length() - 4));
  }
  return std::nullopt;
}

// "<name> Official", "<name> Music", "<name> TV": the name.
icu::UnicodeString withoutChannelWords(const icu::UnicodeString& channel) {
  static const std::vector<icu::UnicodeString> endings = {u"official", u"officiel", u"oficial",
                                                          u"music",    u"tv",       u"channel"};
  icu::UnicodeString name = trim(channel);
  // Goes round again after a cut, since endings can be stacked: "nova official tv" loses "tv" in
  // the first pass and "official" in the second.
  for (bool cut = true; cut;) {
    cut = false;
    for (const auto& ending : endings) {
      // Strictly longer, so a channel called just "music" keeps its name.
      if (name.length() > ending.length() && name.endsWith(ending)) {
        name = trim(icu::UnicodeString(name, 0, name.length() - ending.length()));
        cut = true;
      }
    }
  }
  return name;
}

}  // namespace

CreditNames::CreditNames(const std::vector<std::string>& names) {
  for (const auto& name : names) {
    icu::UnicodeString lowered = lowerCase(toUnicode(name));
    // Only the whole key is stored: an artist listed as "nova & reyes" becomes "novareyes", which
    // a credit to "nova" alone does not match.
    std::u16string key = creditKeys(lowered).front();
    // Keys under two UTF-16 units are left out together with their scripts, so an empty credit key
    // can never count as ours.
    if (key.size() < 2) continue;
    keys_.insert(key);
    auto scripts = scriptsOf(lowered);
    scripts_.insert(scripts.begin(), scripts.end());
  }
}

bool CreditNames::isOurs(const icu::UnicodeString& lowered) const {
  auto keys = creditKeys(lowered);
  // The credit side tries every key, so a shared credit such as "reyes, nova" is ours for the
  // artist "nova".
  return std::any_of(keys.begin(), keys.end(),
                     [&](const auto& key) { return keys_.contains(key); });
}

bool CreditNames::sharesScript(const icu::UnicodeString& lowered) const {
  auto scripts = scriptsOf(lowered);
  return std::any_of(scripts.begin(), scripts.end(),
                     [&](Script script) { return scripts_.contains(script); });
}

Credit creditOf(const SourceCandidate& candidate, const CreditNames& names,
                const TitlePattern& baseTitle) {
  std::vector<icu::UnicodeString> credits;
  // Here the artists are credits in themselves and the title is not read. For other providers the
  // first uploader counts only in its topic or vevo form, as a plain channel name does not say who
  // performs.
  if (candidate.provider == "ytmusic") {
    for (const auto& artist : candidate.artists) credits.push_back(lowerCase(toUnicode(artist)));
  } else {
    if (!candidate.artists.empty()) {
      if (auto channel = channelCredit(lowerCase(toUnicode(candidate.artists.front())))) {
        credits.push_back(*channel);
      }
    }
    icu::UnicodeString title = lowerCase(toUnicode(candidate.title));
    // Only the first occurrence of the song name is looked at, and the text after it only when the
    // text before it credits nobody.
    auto found = baseTitle.occurrences(title);
    if (!found.empty()) {
      auto named = creditBefore(title, found.front().first);
      if (!named) named = creditAfter(title, found.front().second);
      if (named) credits.push_back(*named);
    }
  }
  credits.erase(std::remove_if(credits.begin(), credits.end(),
                               [](const auto& credit) { return trim(credit).isEmpty(); }),
                credits.end());
  if (credits.empty()) return Credit::none;
  // One matching credit is enough, even when channel and title name different people.
  if (std::any_of(credits.begin(), credits.end(),
                  [&](const auto& credit) { return names.isOurs(credit); })) {
    return Credit::ours;
  }
  // A name in a script the track's names do not use may be a native-script
  // name of the same artist.
  bool comparable = std::any_of(credits.begin(), credits.end(),
                                [&](const auto& credit) { return names.sharesScript(credit); });
  // For the artist "nova", the credit "nova reyes" has the key "novareyes" and shares the Latin
  // script, so it is someone else's; a credit wholly in Hangul gives none.
  return comparable ? Credit::someoneElse : Credit::none;
}

bool fromOwnChannel(const SourceCandidate& candidate, const CreditNames& names) {
  if (candidate.artists.empty()) return false;
  if (candidate.provider == "ytmusic") {
    return std::any_of(candidate.artists.begin(), candidate.artists.end(), [&](const auto& artist) {
      return names.isOurs(lowerCase(toUnicode(artist)));
    });
  }
  icu::UnicodeString channel = lowerCase(toUnicode(candidate.artists.front()));
  // A topic or vevo channel is settled by the name before the mark alone.
  if (auto credited = channelCredit(channel)) return names.isOurs(*credited);
  // The full name is tried as well as the cut one, so an artist whose own name ends in "music"
  // still matches.
  return names.isOurs(channel) || names.isOurs(withoutChannelWords(channel));
}

}  // namespace sondrel::finder
