/*
 * Pulls the JSON blocks out of an Apple Music page's HTML and reads the small values found in
 * them. A hand-written scanner lists the script elements, their attributes decide which blocks are
 * parsed, and the results are gathered in one PageData. The remaining functions turn single JSON
 * values or texts into ids, counts, artwork addresses, colours and durations. They keep no state
 * between calls and answer unusable input with an empty optional or false, so callers can try the
 * next source.
 */
#include "core/catalogue/apple_page_data.h"

#include <cmath>
#include <cstdio>
#include <regex>

#include "core/runtime/json_path.h"
#include "core/runtime/json_text.h"

namespace sondrel::catalogue::apple {
namespace {

constexpr std::size_t kLongestDuration = 64;

char lowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The word must be given in lower case, because just the text is folded. The position must not lie
// past the end of the text, or the unsigned subtraction wraps round.
bool startsWithIgnoringCase(std::string_view text, std::size_t at, std::string_view word) {
  if (text.size() - at < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (lowerAscii(text[at + i]) != word[i]) return false;
  }
  return true;
}

std::size_t findIgnoringCase(std::string_view text, std::string_view word, std::size_t from) {
  for (auto at = from; at + word.size() <= text.size(); ++at) {
    if (startsWithIgnoringCase(text, at, word)) return at;
  }
  return std::string_view::npos;
}

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

struct Script {
  std::string_view attributes;
  std::string_view content;
};

// Every <script> element with its attribute text and content.
std::vector<Script> scripts(std::string_view html) {
  std::vector<Script> found;
  std::size_t at = 0;
  while ((at = findIgnoringCase(html, "<script", at)) != std::string_view::npos) {
    auto afterName = at + 7;
    // The name must end here, so that a longer element name beginning with "script" is passed
    // over.
    if (afterName < html.size() && !isSpace(html[afterName]) && html[afterName] != '>') {
      at = afterName;
      continue;
    }
    // The tag ends at the first ">" outside quotes.
    char quote = 0;
    auto end = afterName;
    // Quotes are tracked because a value such as "a>b" may hold the closing character.
    for (; end < html.size(); ++end) {
      char c = html[end];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        break;
      }
    }
    // A tag that is never closed has no content to read, so the scan ends.
    if (end >= html.size()) break;
    auto close = findIgnoringCase(html, "</script", end + 1);
    // Without an end tag the content runs to the end of the page.
    if (close == std::string_view::npos) close = html.size();
    found.push_back(
        {html.substr(afterName, end - afterName), html.substr(end + 1, close - end - 1)});
    // Going on from the end tag skips the content, so a "<script" written inside a script's text
    // does not count as an element.
    at = close;
  }
  return found;
}

// Whether the tag's attributes hold name="value" (names in any case, the
// value exactly, quoted either way or bare).
bool hasAttribute(std::string_view attributes, std::string_view name, std::string_view value) {
  std::size_t i = 0;
  // Each pass reads one name with its optional value and leaves the position after it. An
  // attribute without "=" has an empty value.
  while (i < attributes.size()) {
    while (i < attributes.size() && (isSpace(attributes[i]) || attributes[i] == '/')) ++i;
    auto nameStart = i;
    while (i < attributes.size() && !isSpace(attributes[i]) && attributes[i] != '=' &&
           attributes[i] != '/') {
      ++i;
    }
    auto attributeName = attributes.substr(nameStart, i - nameStart);
    while (i < attributes.size() && isSpace(attributes[i])) ++i;
    std::string_view attributeValue;
    if (i < attributes.size() && attributes[i] == '=') {
      ++i;
      while (i < attributes.size() && isSpace(attributes[i])) ++i;
      // A quoted value runs to the same quote character, so it may hold spaces and the other kind
      // of quote; a bare one ends at white space.
      if (i < attributes.size() && (attributes[i] == '"' || attributes[i] == '\'')) {
        char quote = attributes[i++];
        auto valueStart = i;
        while (i < attributes.size() && attributes[i] != quote) ++i;
        attributeValue = attributes.substr(valueStart, i - valueStart);
        if (i < attributes.size()) ++i;
      } else {
        auto valueStart = i;
        while (i < attributes.size() && !isSpace(attributes[i])) ++i;
        attributeValue = attributes.substr(valueStart, i - valueStart);
      }
    }
    // Equal lengths turn the prefix test into a full comparison of names.
    if (attributeName.size() == name.size() && startsWithIgnoringCase(attributeName, 0, name) &&
        attributeValue == value) {
      return true;
    }
    if (attributeName.empty() && i < attributes.size()) ++i;
  }
  return false;
}

Json parsed(std::string_view text) {
  return parseJson(text);
}

// Opens "@graph" one level deep and keeps the wrapper too: an object whose graph holds two objects
// adds three. Values that are not objects are dropped.
void addSchemaObject(const Json& object, std::vector<Json>& objects) {
  if (!object.is_object()) return;
  objects.push_back(object);
  for (const auto& inner : listOf(jsonAt(object, "@graph"))) {
    if (inner.is_object()) objects.push_back(inner);
  }
}

// Replaces one occurrence and returns the text unchanged when the placeholder is absent, so a
// plain address passes through artworkUrl whole.
std::string replaceFirst(std::string text, std::string_view placeholder, std::string_view value) {
  auto at = text.find(placeholder);
  if (at != std::string::npos) text.replace(at, placeholder.size(), value);
  return text;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = lowerAscii(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

PageData readPageData(std::string_view html) {
  PageData data;
  bool serverDataSeen = false;
  for (const auto& script : scripts(html)) {
    if (!serverDataSeen && hasAttribute(script.attributes, "id", "serialized-server-data")) {
      // Set before parsing, so the first block with this id decides even when it does not parse;
      // serverData then stays null.
      serverDataSeen = true;
      auto json = parsed(script.content);
      if (!json.is_discarded()) data.serverData = std::move(json);
    }
    if (hasAttribute(script.attributes, "type", "application/ld+json")) {
      auto json = parsed(script.content);
      // A block may hold one object or an array of them. Text that did not parse is neither and
      // adds nothing.
      if (json.is_array()) {
        for (const auto& element : json) addSchemaObject(element, data.schemaObjects);
      } else if (!json.is_discarded()) {
        addSchemaObject(json, data.schemaObjects);
      }
    }
  }
  return data;
}

std::optional<std::string> idText(const Json& value) {
  // Writes a whole number as its digits, so 42 and "42" compare equal in describes.
  if (value.is_number_unsigned() || value.is_number_integer()) return value.dump();
  return textOf(value);
}

bool isNumericId(std::string_view id) {
  if (id.empty() || id.size() > 20 || id[0] == '0') return false;
  for (char c : id) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::optional<std::int64_t> countOf(const Json& value) {
  if (value.is_number_unsigned() || value.is_number_integer()) {
    // An unsigned number too large for the signed type turns negative here and so gives nothing as
    // well.
    auto number = value.get<std::int64_t>();
    if (number >= 0) return number;
    return std::nullopt;
  }
  if (value.is_number_float()) {
    double number = value.get<double>();
    // Accepts 12.0 but not 12.5. The upper bound keeps to the range where a double holds whole
    // numbers exactly and the cast cannot overflow.
    if (number >= 0 && std::isfinite(number) && number == std::floor(number) && number < 9e15) {
      return static_cast<std::int64_t>(number);
    }
  }
  return std::nullopt;
}

// Kind and id must both be present and equal; a missing descriptor describes nothing.
bool describes(const Json& descriptor, std::string_view kind, std::string_view id) {
  auto descriptorKind = textOf(jsonAt(descriptor, "kind"));
  auto descriptorId = idText(jsonAt(descriptor, "identifiers", "storeAdamID"));
  return descriptorKind && *descriptorKind == kind && descriptorId && *descriptorId == id;
}

std::optional<std::string> artworkUrl(const Json& artwork, int size) {
  // The artwork may be the address itself or an object that holds it in one of two places, tried
  // in this order.
  auto templateText = textOf(artwork);
  if (!templateText) templateText = textOf(jsonAt(artwork, "dictionary", "url"));
  if (!templateText) templateText = textOf(jsonAt(artwork, "url"));
  if (!templateText) return std::nullopt;
  auto crop = textOf(jsonAt(artwork, "cropStyle")).value_or("bb");
  auto side = std::to_string(size);
  // At size 640 with no crop style given, "{w}x{h}{c}.{f}" becomes "640x640bb.jpg".
  auto url = replaceFirst(*templateText, "{w}", side);
  url = replaceFirst(url, "{h}", side);
  url = replaceFirst(url, "{c}", crop);
  return replaceFirst(url, "{f}", "jpg");
}

std::optional<std::string> artworkColor(const Json& artwork) {
  auto hex = textOf(jsonAt(artwork, "dictionary", "bgColor"));
  if (!hex) hex = textOf(jsonAt(artwork, "bgColor"));
  // Exactly six hex digits are accepted, two for each channel. "ff8000" is 255, 128 and 0, which
  // gives "rgb(128, 64, 0)".
  if (!hex || hex->size() != 6) return std::nullopt;
  int channels[3];
  for (int i = 0; i < 3; ++i) {
    int high = hexValue((*hex)[2 * i]);
    int low = hexValue((*hex)[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // Half strength, halves rounded up.
    channels[i] = (high * 16 + low + 1) / 2;
  }
  char out[32];
  std::snprintf(out, sizeof out, "rgb(%d, %d, %d)", channels[0], channels[1], channels[2]);
  return out;
}

std::optional<std::int64_t> isoDurationMs(std::string_view text) {
  // Matched by a regular expression, which recurses per character: only short texts.
  if (text.size() > kLongestDuration) return std::nullopt;
  // Static, so that the pattern is compiled once, on first use.
  static const std::regex pattern(
      R"(PT(?:(\d+(?:\.\d+)?)H)?(?:(\d+(?:\.\d+)?)M)?(?:(\d+(?:\.\d+)?)S)?)");
  std::match_results<std::string_view::const_iterator> match;
  if (!std::regex_match(text.begin(), text.end(), match, pattern)) return std::nullopt;
  // All three parts are optional in the pattern, so a bare "PT" matches and has to be refused
  // here.
  if (!match[1].matched && !match[2].matched && !match[3].matched) return std::nullopt;
  double seconds = 0;
  const double units[] = {3600, 60, 1};
  for (int i = 0; i < 3; ++i) {
    // "PT1H2M3.5S" adds 3600, 120 and 3.5 to 3723.5 seconds, which is 3723500 milliseconds.
    if (match[i + 1].matched) seconds += std::stod(match[i + 1].str()) * units[i];
  }
  auto ms = std::llround(seconds * 1000);
  // A length of zero is treated as not known.
  if (ms <= 0) return std::nullopt;
  return ms;
}

// "(start or white space)12 songs" and the like, read by hand in one pass: a
// regular expression recurses per character of a long run of digits or spaces.
std::optional<std::int64_t> statedCountIn(std::string_view description) {
  auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  auto isWordChar = [&](char c) {
    return isDigit(c) || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  };
  auto wordAt = [&](std::size_t at, std::string_view word) {
    std::size_t end = at + word.size();
    return startsWithIgnoringCase(description, at, word) &&
           (end == description.size() || !isWordChar(description[end]));
  };
  const std::size_t n = description.size();
  for (std::size_t start = 0; start < n; ++start) {
    // A number starts at the beginning or after white space, so "A12 songs" gives nothing, and the
    // later digits of a number are not tried as new starts.
    if (!isDigit(description[start]) || (start > 0 && !isSpace(description[start - 1]))) continue;
    std::size_t numberEnd = start;
    // Commas are taken as part of the number and dropped below, so "1,234 songs" gives 1234.
    while (numberEnd < n && (isDigit(description[numberEnd]) || description[numberEnd] == ','))
      ++numberEnd;
    std::size_t word = numberEnd;
    while (word < n && isSpace(description[word])) ++word;
    if (word == numberEnd) continue;
    bool named = false;
    // The word must end after the noun: "12 songwriters" does not count as "song".
    for (std::string_view noun : {"songs", "song", "tracks", "track"}) named |= wordAt(word, noun);
    // Goes on to later numbers: in "2021 release, 12 songs" the first is passed over and 12 is
    // returned.
    if (!named) continue;
    std::string digits;
    for (char c : description.substr(start, numberEnd - start)) {
      if (c != ',') digits += c;
    }
    // Fifteen digits fit in 64 bits, so the conversion below cannot overflow. A longer number ends
    // the search with nothing.
    if (digits.size() > 15) return std::nullopt;
    return std::stoll(digits);
  }
  return std::nullopt;
}

}  // namespace sondrel::catalogue::apple
