#pragma once
// The download engine's command line and its marked output lines.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sondrel::pipeline {

// Best M4A stream, else best Opus stream, else the best audio of any kind.
inline constexpr const char* kAudioFormat = "bestaudio[ext=m4a]/bestaudio[acodec=opus]/bestaudio";

// The engine's arguments for fetching `url` as "source.<ext>" into `folder`;
// with `cookiesFrom`, the engine signs in with that browser's cookies. The
// address is the last argument, after "--".
std::vector<std::string> engineArguments(const std::string& url, const std::string& folder,
                                         const std::string& format, const std::string& qjsPath,
                                         const std::optional<std::string>& cookiesFrom = {});

struct ProgressLine {
  double percent;  // 0-99: 100 is only shown once an item is finished
  std::optional<std::string> speed;
};

// "SONDREL <percent>% <speed>", anchored at the start of the trimmed line.
std::optional<ProgressLine> parseProgressLine(std::string_view line);
// "SONDRELFILE <path>": the trimmed path.
std::optional<std::string> parseFileLine(std::string_view line);

}  // namespace sondrel::pipeline
