/*
 * Turns the error output of a failed yt-dlp run into a DownloadError. classifyFailure lowercases
 * the text and tries the rules in order; the first match gives the class, whose message comes from
 * the class table, and the text is then searched for a stated wait. Text that matches no rule
 * becomes "unknown", with its last ERROR line as the message. The rules and the table are linked
 * by class name alone, so a name must be spelled alike in both.
 */
#include "core/pipeline/download_error.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

namespace sondrel::pipeline {
namespace {

// The size must follow the number of rows: a spare slot would be an entry with an empty name,
// which a lookup of "" would find.
constexpr std::array<FailureClassInfo, 13> kFailureClasses{{
    {"age_restricted", "This video is age-restricted.", false},
    {"bot_block", "YouTube asked this computer to prove it isn't a bot. Try again later.", false},
    {"region_blocked", "This recording is not available in your country.", false},
    {"unavailable", "The source video is no longer available.", false},
    {"download_refused", "YouTube refused the download.", true},
    {"rate_limited", "YouTube is rate limiting this connection.", true},
    {"network", "The connection dropped.", true},
    {"unknown", "", true},
    {"missing_file", "yt-dlp finished without a file.", true},
    {"cancelled", "Cancelled", false},
    {"decode", "", true},
    {"no_match", "No matching recording was found.", false},
    {"search_failed", "", false},
}};

// Needles must be in lower case, because they are searched for in lowercased text.
struct Rule {
  std::vector<std::string_view> needles;
  std::string_view failureClass;
};

// First match wins: an age gate also asks to "sign in to confirm". A
// captcha is the same bot check in another form. The session limit names no
// HTTP status, only that the session "has been rate-limited".
const std::array<Rule, 7>& rules() {
  static const std::array<Rule, 7> table{{
      {{"confirm your age", "age-restricted"}, "age_restricted"},
      {{"sign in to confirm", "not a bot", "captcha challenge"}, "bot_block"},
      {{"in your country", "geo restrict"}, "region_blocked"},
      {{"video unavailable", "private video", "has been removed"}, "unavailable"},
      {{"http error 403"}, "download_refused"},
      {{"http error 429", "been rate-limited", "been rate limited"}, "rate_limited"},
      {{"timed out", "getaddrinfo", "connection reset", "network is unreachable",
        "temporary failure"},
       "network"},
  }};
  return table;
}

// The last line beginning with "ERROR", without "ERROR:" and the blanks after.
std::string lastErrorLine(std::string_view text) {
  std::string_view last;
  std::size_t start = 0;
  while (start <= text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    auto line = text.substr(start, end - start);
    // The case must match here, so the caller passes the original text and not its lowercased
    // copy.
    if (line.substr(0, 5) == "ERROR") last = line;
    start = end + 1;
  }
  // The prefix goes first, so that the blanks behind it are then at the front: "ERROR:  bad"
  // becomes "bad".
  if (last.substr(0, 6) == "ERROR:") last.remove_prefix(6);
  while (!last.empty() && std::isspace(static_cast<unsigned char>(last.front())))
    last.remove_prefix(1);
  if (!last.empty() && last.back() == '\r') last.remove_suffix(1);
  return std::string(last);
}

// The first `limit` UTF-16 units of UTF-8 text, never splitting a character.
std::string firstUnits(const std::string& text, std::size_t limit) {
  std::size_t units = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte tells how many bytes the character takes. A four-byte character counts as two
    // units, a surrogate pair in UTF-16: with 179 of 180 units used it no longer fits and the text
    // ends before it. A stray continuation byte counts as one character.
    std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    std::size_t width = length == 4 ? 2 : 1;
    if (units + width > limit) break;
    units += width;
    i += length;
  }
  return text.substr(0, i);
}

// "for up to an hour", "for up to 30 minutes": how long the site says its
// block lasts, in milliseconds.
std::optional<std::int64_t> statedWait(const std::string& low) {
  // Expects lowercased text. "for up to 30 minutes" leaves "30 minutes", then a count of 30 and
  // the unit, giving 1,800,000.
  constexpr std::string_view marker = "for up to ";
  auto at = low.find(marker);
  if (at == std::string::npos) return std::nullopt;
  std::string_view rest = std::string_view(low).substr(at + marker.size());
  std::int64_t count = 0;
  if (rest.substr(0, 3) == "an " || rest.substr(0, 2) == "a ") {
    count = 1;
    rest.remove_prefix(rest.find(' ') + 1);
  } else {
    while (!rest.empty() && std::isdigit(static_cast<unsigned char>(rest.front()))) {
      // The cap keeps a long run of digits from overflowing, here and in the multiplication by the
      // unit below.
      count = std::min<std::int64_t>(count * 10 + (rest.front() - '0'), 1'000'000);
      rest.remove_prefix(1);
    }
    if (count == 0 || rest.empty() || rest.front() != ' ') return std::nullopt;
    rest.remove_prefix(1);
  }
  // Comparing only the start of the word accepts singular and plural alike.
  if (rest.substr(0, 4) == "hour") return count * 3'600'000;
  if (rest.substr(0, 6) == "minute") return count * 60'000;
  return std::nullopt;
}

}  // namespace

// The pointer leads into the constant table, so it stays valid and nobody frees it; null means the
// class is not listed.
const FailureClassInfo* failureClassInfo(std::string_view failureClass) {
  auto found = std::find_if(kFailureClasses.begin(), kFailureClasses.end(),
                            [&](const FailureClassInfo& info) { return info.name == failureClass; });
  return found == kFailureClasses.end() ? nullptr : &*found;
}

// A class that is not in the table is not retried.
bool isRetried(std::string_view failureClass) {
  auto info = failureClassInfo(failureClass);
  return info && info->retried;
}

// An unlisted class keeps its name but gets an empty message, as do the listed classes whose
// message is built per failure.
DownloadError DownloadError::of(std::string_view failureClass) {
  auto info = failureClassInfo(failureClass);
  return DownloadError(std::string(info ? info->message : ""), std::string(failureClass));
}

DownloadError classifyFailure(std::string_view errorText) {
  std::string low(errorText);
  // The unsigned char parameter matters: tolower is undefined for the negative values that bytes
  // above 127 have where char is signed.
  std::transform(low.begin(), low.end(), low.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const auto& rule : rules())
    for (auto needle : rule.needles)
      if (low.find(needle) != std::string::npos) {
        DownloadError error = DownloadError::of(rule.failureClass);
        error.statedWaitMs = statedWait(low);
        return error;
      }
  // Taken from the original text, so that the user sees the message in its own case.
  auto last = lastErrorLine(errorText);
  if (last.empty()) return DownloadError("Download failed.", "unknown");
  return DownloadError("Download failed: " + firstUnits(last, 180), "unknown");
}

}  // namespace sondrel::pipeline
