#pragma once
// Helpers of the native facilities' commands.

#include <string>

namespace sondrel::app {

// Whether the system handler may be asked to open this address.
bool isExternalAddress(const std::string& url);

}  // namespace sondrel::app
