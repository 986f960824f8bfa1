#pragma once
// Recognising Apple Music links and resolving Apple's short links.

#include <optional>
#include <string>

#include "core/runtime/cancel.h"
#include "core/runtime/task.h"

namespace sondrel::catalogue {

struct AppleLink {
  std::string kind;        // "song", "album", "playlist" or "artist"
  std::string storefront;  // two lower-case letters
  std::string id;          // digits, or "pl." and more for a playlist

  bool operator==(const AppleLink&) const = default;
};

inline constexpr const char* kDefaultStorefront = "us";

bool isAppleStorefront(const std::string& code);

std::optional<AppleLink> parseAppleLink(const std::string& text);

bool isAppleShortLink(const std::string& text);

// The final address a short link leads to when it is an Apple Music link,
// else nothing. A transport failure is passed on.
Task<std::optional<std::string>> resolveAppleShortLink(std::string url, CancelToken signal = {});

}  // namespace sondrel::catalogue
