#pragma once
// The Spotify client's failure: a message for the user and a code that the
// artist opener branches on.

#include <stdexcept>
#include <string>

namespace sondrel::catalogue {

class SpotifyError : public std::runtime_error {
 public:
  // code: "not_found", "unavailable" or "changed"
  SpotifyError(const std::string& message, std::string code)
      : std::runtime_error(message), code(std::move(code)) {}
  std::string code;
};

}  // namespace sondrel::catalogue
