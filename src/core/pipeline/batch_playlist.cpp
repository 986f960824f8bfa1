/*
 * Builds the text of an extended M3U playlist and the paths it needs. playlistText passes over
 * items that are not saved, then writes two lines for each of the others: length, artist and title
 * first, the file's path second. That path comes from relativePath, which splits both paths into
 * parts and compares them from the root. Nothing is kept between calls.
 */
#include "core/pipeline/batch_playlist.h"

#include <cmath>

#include "core/pipeline/naming.h"
#include "core/runtime/path_text.h"

namespace sondrel::pipeline {
namespace {

// The parts are views into `path`, which must outlive them. A leading separator gives an empty
// first part that stands for the root; doubled and trailing ones give none: "/a//b/" becomes "",
// "a", "b".
std::vector<std::string_view> partsOf(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/' && path[i] != '\\') continue;
    if (i > start || parts.empty()) parts.push_back(path.substr(start, i - start));
    start = i + 1;
  }
  return parts;
}

// One line of the playlist: a line break in a title would start a new entry.
std::string oneLine(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

// A path cannot have its line breaks blanked as a title can, since it would then name another
// file, so such an item is left out.
bool saved(const QueueItem& item) {
  return (item.state == itemState::done || item.state == itemState::skipped) && !item.removed &&
         item.path &&
         !item.path->empty() && item.path->find_first_of("\r\n") == std::string::npos;
}

}  // namespace

bool keepsPlaylist(const Batch& batch) {
  if (!batch.source) return true;
  return batch.source->rfind("track:", 0) != 0 && batch.source->rfind("apple:track:", 0) != 0;
}

std::string playlistPath(const std::string& folder, const std::string& title) {
  return paths::join({folder, safeName(title) + ".m3u8"});
}

std::string relativePath(std::string_view from, std::string_view to) {
  auto base = partsOf(from);
  auto target = partsOf(to);
  if (base.empty() || target.empty() || base.front() != target.front()) return std::string(to);
  // The target's last part is its file name, never a shared folder.
  std::size_t common = 0;
  while (common < base.size() && common + 1 < target.size() && base[common] == target[common])
    ++common;
  // One step up for each unshared folder of the base: from "/m/A" to "/m/B/x.mp3" two parts are
  // shared, giving "..", "B", "x.mp3".
  std::vector<std::string_view> steps(base.size() - common, "..");
  steps.insert(steps.end(), target.begin() + static_cast<std::ptrdiff_t>(common), target.end());
  std::string out;
  for (std::string_view step : steps) {
    if (!out.empty()) out += paths::sep;
    out += step;
  }
  return out;
}

std::optional<std::string> playlistText(const std::string& folder,
                                        const std::vector<QueueItem>& items) {
  std::string text = "#EXTM3U\n";
  bool any = false;
  for (const QueueItem& item : items) {
    if (!saved(item)) continue;
    any = true;
    const catalogue::Track& track = item.track;
    // Rounded to whole seconds, so 215500 ms gives 216; -1 marks an unknown length.
    long seconds =
        track.durationMs ? std::lround(static_cast<double>(*track.durationMs) / 1000.0) : -1;
    std::string title = track.title.empty() ? "Untitled" : track.title;
    text += "#EXTINF:" + std::to_string(seconds) + "," +
            oneLine(artistLine(track) + " - " + title) + "\n";
    std::string path = relativePath(folder, *item.path);
    // A line that starts with "#" is a comment to players.
    if (path.front() == '#') path = "./" + path;
    text += path + "\n";
  }
  if (!any) return std::nullopt;
  return text;
}

}  // namespace sondrel::pipeline
