#pragma once
// The core's JSON value: ordered, since several files and answers have a
// fixed key order.

#include <nlohmann/json.hpp>

namespace sondrel {
using Json = nlohmann::ordered_json;
}
