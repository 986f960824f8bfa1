#pragma once
// Local audio the page may play: the core hands out a token per file, and the
// bridge serves only files that have one. Safe from any thread.

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace sondrel::app {

class MediaTokens {
 public:
  // The same path always gets the same token in one process.
  std::string tokenFor(const std::string& path);
  std::optional<std::string> pathOf(const std::string& token) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::string> byToken_;
  std::map<std::string, std::string> byPath_;
};

// Random bytes as lower-case hex, for tokens and secrets.
std::string randomHex(std::size_t bytes);

}  // namespace sondrel::app
