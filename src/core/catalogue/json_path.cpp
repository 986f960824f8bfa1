/*
 * Reads JSON values leniently: a value of the wrong type gives nothing or an empty list instead of
 * throwing.
 */
#include "core/catalogue/json_path.h"

#include <cmath>

namespace sondrel::catalogue {

const Json& nullJson() {
  static const Json value;
  return value;
}

std::optional<std::string> textOf(const Json& json) {
  if (!json.is_string()) return std::nullopt;
  const auto& text = json.get_ref<const std::string&>();
  // An empty string counts as missing, so callers need one test only.
  if (text.empty()) return std::nullopt;
  return text;
}

std::optional<std::int64_t> integerOf(const Json& json) {
  if (json.is_number_integer()) return json.get<std::int64_t>();
  if (json.is_number_float()) {
    double value = json.get<double>();
    if (!std::isfinite(value)) return std::nullopt;
    // Drops the fraction towards zero: 3.9 gives 3.
    return static_cast<std::int64_t>(value);
  }
  return std::nullopt;
}

const Json& listOf(const Json& json) {
  // Static, because a reference to it is returned.
  static const Json empty = Json::array();
  return json.is_array() ? json : empty;
}

}  // namespace sondrel::catalogue
