/*
 * Builds the download engine's argument list and reads back the two kinds of marked lines those
 * arguments make it print. The templates passed in engineArguments and the markers tested by the
 * two parsers form one contract, so a change to either side needs the same change on the other.
 * Lines that match neither form come back as nothing, which lets a caller try the parsers in turn
 * on mixed output.
 */
#include "core/pipeline/engine_output.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "core/runtime/path_text.h"

namespace sondrel::pipeline {
namespace {

bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::vector<std::string> engineArguments(const std::string& url, const std::string& folder,
                                         const std::string& format, const std::string& qjsPath,
                                         const std::optional<std::string>& cookiesFrom) {
  // --print turns on the engine's quiet mode, and --progress keeps the progress lines coming in
  // spite of it. --newline ends each update with a line break, without which the updates would not
  // arrive as separate lines to parse.
  std::vector<std::string> args{"--no-playlist",
                                "--no-warnings",
                                "--newline",
                                "--progress",
                                "--color",
                                "never",
                                "--progress-template",
                                "download:SONDREL %(progress._percent_str)s %(progress._speed_str)s",
                                "-f",
                                format,
                                "-o",
                                paths::join({folder, "source.%(ext)s"}),
                                "--no-mtime",
                                "--retries",
                                "3",
                                "--fragment-retries",
                                "3",
                                "--socket-timeout",
                                "20",
                                "--throttled-rate",
                                "100K",
                                "--no-js-runtimes",
                                "--js-runtimes",
                                "quickjs:" + qjsPath,
                                "--print",
                                "after_move:SONDRELFILE %(filepath)s",
                                "--no-simulate"};
  // The engine reads the browser's cookies itself; they never pass through here.
  if (cookiesFrom) {
    // The last three entries are "--print", its template and "--no-simulate", so the pair goes in
    // just before "--print". The offset must change if the tail of the list does, or the insertion
    // could split an option from its value.
    auto at = args.end() - 3;
    args.insert(at, {"--cookies-from-browser", *cookiesFrom});
  }
  // The address comes last, after "--": text that starts like an option
  // ("--exec=…") is never read as one.
  args.insert(args.end(), {"--", url});
  return args;
}

std::optional<ProgressLine> parseProgressLine(std::string_view raw) {
  auto line = trim(raw);
  constexpr std::string_view marker = "SONDREL";
  if (line.substr(0, marker.size()) != marker) return std::nullopt;
  line.remove_prefix(marker.size());
  // The blank is what tells the two markers apart: "SONDRELFILE /a/b" also begins with "SONDREL",
  // but the "F" after it ends the parse here.
  if (line.empty() || !isBlank(line.front())) return std::nullopt;
  while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
  auto numberEnd = line.find_first_not_of("0123456789.");
  // A percentage that is not yet a number, such as "N/A%", has no leading digit and gives position
  // 0; digits with nothing after them give npos.
  if (numberEnd == 0 || numberEnd == std::string_view::npos || line[numberEnd] != '%')
    return std::nullopt;
  double percent = 0;
  auto number = line.substr(0, numberEnd);
  auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), percent);
  // The scan above lets several dots through. For "1.2.3%" the conversion stops after "1.2", short
  // of the end, and the line is refused.
  if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
  line.remove_prefix(numberEnd + 1);
  if (line.empty() || !isBlank(line.front())) return std::nullopt;
  while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
  auto speedEnd = std::find_if(line.begin(), line.end(), isBlank) - line.begin();
  auto speed = line.substr(0, static_cast<std::size_t>(speedEnd));
  if (speed.empty()) return std::nullopt;
  // "SONDREL 100% 2MiB/s" gives 99 with speed "2MiB/s"; a speed of "NA" leaves the field empty.
  ProgressLine progress{std::min(99.0, percent), std::nullopt};
  if (speed != "NA") progress.speed = std::string(speed);
  return progress;
}

std::optional<std::string> parseFileLine(std::string_view line) {
  constexpr std::string_view marker = "SONDRELFILE ";
  // Unlike progress lines, the text is not trimmed first, so a leading blank means no match.
  // Blanks within the path survive.
  if (line.substr(0, marker.size()) != marker) return std::nullopt;
  return std::string(trim(line.substr(marker.size())));
}

}  // namespace sondrel::pipeline
