#pragma once
// Query strings as browsers send them (application/x-www-form-urlencoded).

#include <string>
#include <utility>
#include <vector>

namespace sondrel::catalogue {

std::string formEncode(const std::string& text);

// "k1=v1&k2=v2", keys and values encoded, in the given order.
std::string queryString(const std::vector<std::pair<std::string, std::string>>& pairs);

}  // namespace sondrel::catalogue
