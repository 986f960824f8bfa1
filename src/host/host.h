#pragma once
// What the core may ask of the system: files, folders, the environment, tool
// runs and file downloads. Every failure is a HostError carrying the text the
// user sees.

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/runtime/task.h"

namespace sondrel {

using Bytes = std::vector<std::uint8_t>;

class HostError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The most readText and readFile hold: about nine hours of the video sites'
// audio, far beyond any track, while a runaway download cannot exhaust memory.
inline constexpr std::int64_t kLargestRead = 512LL << 20;

// The application's folders. None of them is created by asking.
struct Dirs {
  std::string data;
  std::string tools;
  std::string resources;
  std::optional<std::string> music;
  std::string temp;
};

struct RunRequest {
  std::string id;
  std::string program;
  std::vector<std::string> args;
  std::optional<std::string> purpose;
};

struct RunResult {
  std::optional<int> code;  // none when the process ended by a signal
  std::string stderrText;
  bool killed = false;
};

struct DownloadRequest {
  std::string id;
  std::string url;
  std::string dest;
  std::optional<std::string> sha256;
  std::vector<std::pair<std::string, std::string>> headers;
  // A file larger than this fails the download as soon as that shows.
  std::optional<std::int64_t> maxBytes;
};

// Events of running jobs, delivered on the app thread and told apart by id.
struct HostEvents {
  std::function<void(const std::string& id, const std::string& line)> runLine;
  std::function<void(const std::string& id, std::int64_t received,
                     std::optional<std::int64_t> total)>
      downloadProgress;
};

class Host {
 public:
  virtual ~Host() = default;

  virtual Task<Dirs> dirs() = 0;
  virtual Task<std::optional<std::string>> envVar(std::string name) = 0;
  virtual Task<std::optional<std::string>> readText(std::string path) = 0;
  virtual Task<void> writeText(std::string path, std::string text) = 0;
  // Files are read whole, so never more than kLargestRead bytes: a larger
  // one fails with "<path> is larger than 512 MB" before much is read.
  virtual Task<Bytes> readFile(std::string path) = 0;
  // Creates a new file at `path`, never writing through what is there: a
  // link at `path` is replaced, not followed (on POSIX the bytes go to a file
  // made with O_CREAT|O_EXCL|O_NOFOLLOW, renamed over `path` once whole).
  virtual Task<void> writeFile(std::string path, Bytes bytes) = 0;
  // Moves a file or folder; a link at `from` is refused, so a move never
  // carries what a link points at into place.
  virtual Task<void> moveFile(std::string from, std::string to) = 0;
  virtual Task<void> removePath(std::string path) = 0;
  virtual Task<std::vector<std::string>> listDir(std::string path) = 0;
  virtual Task<bool> exists(std::string path) = 0;
  // The resolved path (links and "." / ".." followed) of the regular file at
  // `path` when it lies inside `folder`, itself resolved; none for a relative
  // path, nothing there, a folder or device, or a file elsewhere.
  virtual Task<std::optional<std::string>> fileInside(std::string path, std::string folder) = 0;
  virtual Task<void> makeDir(std::string path) = 0;
  virtual Task<void> makeExecutable(std::string path) = 0;
  virtual Task<RunResult> runTool(RunRequest request) = 0;
  virtual Task<std::int64_t> download(DownloadRequest request) = 0;
  virtual Task<bool> cancel(std::string id) = 0;

  // Replaces the receiver of run-line and download-progress events.
  virtual void setEvents(HostEvents events) = 0;
};

}  // namespace sondrel
