#pragma once
// Standard reason phrases of HTTP status codes.

#include <string_view>

namespace sondrel {

// The phrase for the code ("Not Found" for 404); empty for a code without one.
std::string_view httpReason(long status);

}  // namespace sondrel
