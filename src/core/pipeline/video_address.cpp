/*
 * Decides whether an address belongs to one of the listed video sites. isVideoAddress holds the
 * rules, and the other two functions turn its answer into a message or an exception.
 */
#include "core/pipeline/video_address.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "core/catalogue/service_hosts.h"
#include "core/runtime/endpoints.h"

namespace sondrel::pipeline {
namespace {

namespace hosts = catalogue::hosts;
constexpr std::array<std::string_view, 5> kVideoHosts = {hosts::kYouTube, hosts::kYouTubeMusic,
                                                         hosts::kYouTubeBare, hosts::kYouTubeMobile,
                                                         hosts::kYouTubeShort};

}  // namespace

bool isVideoAddress(std::string_view url) {
  bool plain = std::all_of(url.begin(), url.end(), [](char c) {
    // As a signed char, a byte of 0x80 or more would be negative and fail the test below;
    // unsigned, it passes.
    auto byte = static_cast<unsigned char>(c);
    return byte > 0x20 && byte != 0x7F && c != '\\';
  });
  if (!plain) return false;
  auto parts = splitUrl(std::string(url));
  if (parts.scheme != "http" && parts.scheme != "https") return false;
  // An address naming a user ("site@host") is read by some tools as the host
  // after the "@": none of the sites' own links has one.
  auto authorityEnd = url.find_first_of("/?#", parts.scheme.size() + 3);
  // The search starts after "://" and ends at the first "/", "?" or "#", so an "@" later in the
  // path, as in "/@name", is allowed.
  if (url.substr(0, authorityEnd).find('@') != std::string_view::npos) return false;
  // splitUrl has lower-cased the host and cut off the port, so neither affects the match. The host
  // must equal an entry; a subdomain needs its own.
  return std::find(kVideoHosts.begin(), kVideoHosts.end(), parts.host) != kVideoHosts.end();
}

std::optional<std::string> refusedVideoAddress(std::string_view url) {
  if (isVideoAddress(url)) return std::nullopt;
  return "Not a YouTube address: " + std::string(url);
}

void requireVideoAddress(std::string_view url) {
  if (auto refused = refusedVideoAddress(url)) throw std::invalid_argument(*refused);
}

}  // namespace sondrel::pipeline
