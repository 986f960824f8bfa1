#pragma once
// Local audio the page may play: the core hands out a token per file, and the
// bridge serves only files that have one, and only while each is a regular
// file inside the folder it was handed out in. Safe from any thread.

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace sondrel::app {

struct MediaFile {
  std::string path;
  // The folder the file must still resolve into when it is served.
  std::string folder;
};

class MediaTokens {
 public:
  // The same path always gets the same token in one process, and keeps the
  // folder it was first handed out in.
  std::string tokenFor(const std::string& path, const std::string& folder);
  std::optional<MediaFile> fileOf(const std::string& token) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, MediaFile> byToken_;
  std::map<std::string, std::string> byPath_;
};

// Random bytes as lower-case hex, for tokens and secrets.
std::string randomHex(std::size_t bytes);

}  // namespace sondrel::app
