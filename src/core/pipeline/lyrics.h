#pragma once
// Lyrics from the lrclib service: plain text for the tags, synced LRC text for
// the file beside the audio and for the player, asked with the app's own user
// agent.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/catalogue/records.h"
#include "core/runtime/cancel.h"
#include "core/runtime/json.h"
#include "core/runtime/serial.h"
#include "core/runtime/shared.h"
#include "core/runtime/task.h"

namespace sondrel::pipeline {

struct Lyrics {
  std::optional<std::string> synced;
  std::optional<std::string> plain;
};

struct LyricLine {
  double time = 0;  // seconds
  std::string text;
  bool operator==(const LyricLine&) const = default;
};

struct TrackLyrics {
  std::optional<std::vector<LyricLine>> lines;
  std::optional<std::string> plain;
};

// "Sondrel Desktop (<maker address>)".
std::string lyricsUserAgent();

// The text of a ".lrc" file: title, artists and album tags, then the lines.
std::string lrcText(const catalogue::Track& track, const std::string& synced);

// Timed lines sorted by time; lines without a time stamp are dropped.
std::vector<LyricLine> parseLrc(const std::string& text);

// Reads a text file; none when it cannot be read.
using ReadText = std::function<Task<std::optional<std::string>>(std::string path)>;

// The lyrics service as the app uses it: its requests go out one at a time
// for the whole app, and the player's lyrics are kept per key for the app's
// life. A lookup that fails outright is forgotten so that the next call
// tries again.
class LyricsLookup {
 public:
  LyricsLookup() : lookups_(KeepResults::successes) {}

  // Never fails: every problem, cancellation included, answers none.
  Task<std::optional<Lyrics>> fetchLyrics(catalogue::Track track, CancelToken signal = {});

  // The player's lyrics: the ".lrc" file beside `audioPath` when there is
  // one, else the service's for `track`.
  Task<TrackLyrics> lyricsFor(std::string key, std::optional<catalogue::Track> track,
                              std::optional<std::string> audioPath, ReadText readText);

 private:
  Task<std::optional<Json>> askService(std::string url, CancelToken signal);
  Task<std::optional<Lyrics>> lookUp(catalogue::Track track, CancelToken signal);

  Serial requests_;
  Shared<std::string, TrackLyrics> lookups_;
};

}  // namespace sondrel::pipeline
