/*
 * Parses dates, durations and audio endings out of loosely written text, giving nothing or a
 * default when they cannot be read. feedDate picks one of two parsers, each of which fills a
 * DateTime from small digit, clock and zone readers; utcDate then shifts it to UTC and prints the
 * day. Durations go through decimal instead, since their parts may be empty or have a fraction.
 * The functions work on views into the caller's text and keep no state between calls.
 */
#include "core/catalogue/feed_fields.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace sondrel::catalogue {
namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
bool isAlpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isAlnum(char c) {
  return isDigit(c) || isAlpha(c);
}

std::string lower(std::string_view text) {
  std::string out(text);
  // The cast matters: tolower is undefined for the negative values that a plain char can hold for
  // non-ASCII bytes.
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view trim(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// All digits, at most `maxDigits` of them.
std::optional<int> number(std::string_view text, std::size_t maxDigits) {
  // The length limit also rules out overflow, as the callers here ask for at most four digits.
  // Signs and blanks are refused by the digit test.
  if (text.empty() || text.size() > maxDigits) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (!isDigit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t daysFromCivil(std::int64_t y, int m, int d) {
  // Years are counted from March, so that a leap day falls at the end and does not shift the
  // months before it. January and February therefore belong to the year before.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era is 400 years or 146097 days, and 719468 is the distance from 0000-03-01 to 1970-01-01.
  // For 1970-01-01 the era is 4 and doe is 135080, so 584388 + 135080 - 719468 gives 0.
  return era * 146097 + doe - 719468;
}

std::string civilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  // Takes out the leap days gathered so far before dividing by 365; without that, late days of an
  // era would fall into the next year.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const std::int64_t y = yoe + era * 400 + (m <= 2);
  // The buffer below holds exactly ten characters and the end mark, so only four-digit years may
  // reach it. The empty text tells utcDate that there is no date.
  if (y < 0 || y > 9999) return "";
  char out[11];
  std::snprintf(out, sizeof out, "%04d-%02d-%02d", static_cast<int>(y), m, d);
  return out;
}

struct DateTime {
  std::int64_t year = 0;
  int month = 0, day = 0, hour = 0, minute = 0, second = 0;
  int offsetMinutes = 0;  // east of UTC
};

std::optional<std::string> utcDate(const DateTime& t) {
  // Hour 24 and second 60 are let through and carry over in the sum below, so 24:00 lands on the
  // next day.
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour > 24 || t.minute > 59 ||
      t.second > 60) {
    return std::nullopt;
  }
  std::int64_t seconds = daysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 +
                         t.minute * 60 + t.second - t.offsetMinutes * 60;
  // Rounds down before 1970 too, where plain division would round towards zero: -1 second is day
  // -1, not day 0. The offset can move the day as well, so 00:30 at +0200 on 1 January gives 31
  // December.
  std::int64_t days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
  auto date = civilFromDays(days);
  if (date.empty()) return std::nullopt;
  return date;
}

// "hh:mm[:ss]"
bool readClock(std::string_view text, DateTime& t) {
  // The pieces are counted before any is read, and t is written only when they are all valid, so a
  // refused clock leaves it untouched.
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    auto colon = text.find(':', start);
    parts.push_back(text.substr(start, colon == std::string_view::npos ? colon : colon - start));
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  if (parts.size() < 2 || parts.size() > 3) return false;
  auto hour = number(parts[0], 2);
  auto minute = number(parts[1], 2);
  auto second = parts.size() == 3 ? number(parts[2], 2) : std::optional<int>(0);
  if (!hour || !minute || !second) return false;
  t.hour = *hour;
  t.minute = *minute;
  t.second = *second;
  return true;
}

// "+0200", "-05:00", "GMT", "EST", "Z" ...
std::optional<int> zoneOffset(std::string_view zone) {
  if (!zone.empty() && (zone[0] == '+' || zone[0] == '-')) {
    std::string digits;
    for (char c : zone.substr(1)) {
      if (c != ':') digits += c;
    }
    auto hhmm = number(digits, 4);
    // Exactly four digits are needed once colons are gone: "-05:30" becomes 530, that is 5 * 60 +
    // 30, and gives -330, while "+5:30" is refused.
    if (!hhmm || digits.size() != 4) return std::nullopt;
    int minutes = (*hhmm / 100) * 60 + *hhmm % 100;
    return zone[0] == '-' ? -minutes : minutes;
  }
  static const std::array<std::pair<const char*, int>, 12> named = {{
      {"gmt", 0},
      {"ut", 0},
      {"utc", 0},
      {"z", 0},
      {"est", -300},
      {"edt", -240},
      {"cst", -360},
      {"cdt", -300},
      {"mst", -420},
      {"mdt", -360},
      {"pst", -480},
      {"pdt", -420},
  }};
  auto name = lower(zone);
  for (const auto& [zoneName, minutes] : named) {
    if (name == zoneName) return minutes;
  }
  // An unknown name must not pass as UTC, since the date could then be off by a day.
  return std::nullopt;
}

std::optional<int> monthNumber(std::string_view word) {
  static const std::array<const char*, 12> months = {"jan", "feb", "mar", "apr", "may", "jun",
                                                     "jul", "aug", "sep", "oct", "nov", "dec"};
  if (word.size() < 3) return std::nullopt;
  auto name = lower(word);
  for (std::size_t i = 0; i < months.size(); ++i) {
    // Full names ("June") count too, as long as they are the month's name.
    if (name.compare(0, 3, months[i]) == 0) return static_cast<int>(i) + 1;
  }
  return std::nullopt;
}

// "[Day,] DD Mon YYYY [hh:mm[:ss]] [zone]"
std::optional<std::string> rfc2822Date(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t start = 0;
  // Runs one step past the end so that the last word is stored too. Empty words are never stored,
  // which is why the first character of a word can be read below without a test.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    bool separator = i == text.size() || text[i] == ' ' || text[i] == ',' || text[i] == '\t';
    if (!separator) continue;
    if (i > start) words.push_back(text.substr(start, i - start));
    start = i + 1;
  }
  std::size_t at = 0;
  if (at < words.size() && isAlpha(words[at][0])) ++at;  // the weekday, never checked
  if (words.size() < at + 3) return std::nullopt;
  DateTime t;
  auto day = number(words[at], 2);
  auto month = monthNumber(words[at + 1]);
  auto year = number(words[at + 2], 4);
  // number also accepts one or three digits, so the length of the year is checked separately.
  if (!day || !month || !year || (words[at + 2].size() != 2 && words[at + 2].size() != 4)) {
    return std::nullopt;
  }
  t.day = *day;
  t.month = *month;
  t.year = *year;
  // Two-digit years turn at 50: 49 becomes 2049 and 50 becomes 1950.
  if (words[at + 2].size() == 2) t.year += *year < 50 ? 2000 : 1900;
  at += 3;
  // The word after the year has to be a clock, so a zone is only read after one. Without a zone
  // the time counts as UTC.
  if (at < words.size() && !readClock(words[at++], t)) return std::nullopt;
  if (at < words.size()) {
    auto offset = zoneOffset(words[at++]);
    if (!offset) return std::nullopt;
    t.offsetMinutes = *offset;
  }
  // A parenthesised comment such as "(PDT)" may follow the zone.
  if (at < words.size() && words[at].front() != '(') return std::nullopt;
  return utcDate(t);
}

// "YYYY-MM-DD[Thh:mm[:ss[.fff]][Z|+hh:mm]]"
std::optional<std::string> isoDate(std::string_view text) {
  if (text.size() < 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  DateTime t;
  auto year = number(text.substr(0, 4), 4);
  auto month = number(text.substr(5, 2), 2);
  auto day = number(text.substr(8, 2), 2);
  if (!year || !month || !day) return std::nullopt;
  t.year = *year;
  t.month = *month;
  t.day = *day;
  auto rest = text.substr(10);
  if (!rest.empty()) {
    if (rest[0] != 'T' && rest[0] != 't' && rest[0] != ' ') return std::nullopt;
    rest.remove_prefix(1);
    // The date and its hyphens are already cut off, so a sign found here starts the zone.
    auto zoneAt = rest.find_first_of("Zz+-");
    auto clock = rest.substr(0, zoneAt);
    if (auto dot = clock.find('.'); dot != std::string_view::npos) {
      for (char c : clock.substr(dot + 1)) {
        if (!isDigit(c)) return std::nullopt;
      }
      // The fraction is checked for digits and then dropped, as it cannot change the day.
      clock = clock.substr(0, dot);
    }
    if (!readClock(clock, t)) return std::nullopt;
    if (zoneAt != std::string_view::npos) {
      auto offset = zoneOffset(rest.substr(zoneAt));
      if (!offset) return std::nullopt;
      t.offsetMinutes = *offset;
    }
  }
  return utcDate(t);
}

// A decimal number as scripts read one: optional sign, digits, fraction.
std::optional<double> decimal(std::string_view text) {
  // An empty part counts as zero, so clockDurationMs reads ":30" as 30 seconds.
  if (text.empty()) return 0.0;
  std::size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
  bool digits = false;
  bool dot = false;
  for (std::size_t j = i; j < text.size(); ++j) {
    if (isDigit(text[j])) {
      digits = true;
    } else if (text[j] == '.' && !dot) {
      dot = true;
    } else {
      return std::nullopt;
    }
  }
  if (!digits) return std::nullopt;
  // The loop above has already refused exponents, hexadecimal and words such as "inf", which
  // strtod would accept.
  return std::strtod(std::string(text).c_str(), nullptr);
}

}  // namespace

std::optional<std::string> feedDate(std::string_view text) {
  text = trim(text);
  if (text.empty()) return std::nullopt;
  // A hyphen in fifth place marks the ISO form; "12 Jun 2024" has a letter there and goes to the
  // other parser. The length is tested before text[4] is read.
  if (isDigit(text[0]) && text.size() >= 10 && text[4] == '-') return isoDate(text);
  return rfc2822Date(text);
}

std::optional<std::int64_t> clockDurationMs(std::string_view text) {
  text = trim(text);
  if (text.empty()) return std::nullopt;
  double seconds = 0;
  for (std::size_t start = 0;;) {
    auto colon = text.find(':', start);
    auto piece = trim(text.substr(start, colon == std::string_view::npos ? colon : colon - start));
    auto value = decimal(piece);
    if (!value) return std::nullopt;
    // Each further part moves the sum up by a factor of 60: "1:02:03" goes 1, 62, 3723 and ends as
    // 3723000 ms.
    seconds = seconds * 60 + *value;
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  double ms = seconds * 1000;
  // Beyond 2^63 the rounding below has no answer.
  if (ms < 0 || !(ms < 0x1p63)) return std::nullopt;
  return static_cast<std::int64_t>(std::llround(ms));
}

std::string guessExtension(std::string_view url, std::string_view mimeType) {
  auto pathEnd = url.find_first_of("?#");
  auto path = url.substr(0, pathEnd);
  auto dot = path.rfind('.');
  if (dot != std::string_view::npos) {
    auto ending = path.substr(dot + 1);
    // The character test also refuses a dot in a folder name: "/v1.2/file" yields "2/file", whose
    // slash sends the choice on to the MIME type.
    bool plain = ending.size() >= 2 && ending.size() <= 5;
    for (char c : ending) plain = plain && isAlnum(c);
    // The ending must belong to the path, not to the host name.
    auto scheme = url.find("://");
    auto pathStart = scheme == std::string_view::npos ? 0 : url.find('/', scheme + 3);
    if (plain && pathStart != std::string_view::npos && dot > pathStart) {
      return "." + lower(ending);
    }
  }
  // Parameters after the semicolon are cut off first, so "audio/mp4; codecs=x" still gives ".m4a".
  auto type = lower(trim(mimeType.substr(0, mimeType.find(';'))));
  if (type == "audio/mp4" || type == "audio/x-m4a") return ".m4a";
  if (type == "audio/ogg") return ".ogg";
  return ".mp3";
}

}  // namespace sondrel::catalogue
