#pragma once
// The message of a request that got no answer. It names the service as
// requested, never the address endpoints.json sent it to, and gives
// libcurl's general description instead of its detail (which names that
// address).

#include <string>

namespace sondrel {

// `code` is a CURLcode.
std::string connectionFailure(int code, const std::string& url);

}  // namespace sondrel
