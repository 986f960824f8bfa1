#pragma once
// Which addresses may reach the download engine: only web addresses of the
// video sites. Anything else (an option such as "--exec=…", a local file, a
// site of someone else's choosing) is refused before it is queued or run.

#include <optional>
#include <string>
#include <string_view>

namespace sondrel::pipeline {

// An http(s) address of YouTube or YouTube Music, without blanks or control
// characters.
bool isVideoAddress(std::string_view url);

// The message refusing `url`, or none when it is a video address.
std::optional<std::string> refusedVideoAddress(std::string_view url);

// Throws std::invalid_argument with that message.
void requireVideoAddress(std::string_view url);

}  // namespace sondrel::pipeline
