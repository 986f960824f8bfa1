/*
 * Narrows a JSON value of unknown shape to the one kind a caller wants, answering nothing or an
 * empty list on a mismatch instead of throwing. The fallback values are static, so references to
 * them stay valid after the call.
 */
#include "core/runtime/json_path.h"

#include <cmath>
#include <limits>

namespace sondrel {

const Json& nullJson() {
  static const Json value;
  return value;
}

std::optional<std::string> textOf(const Json& json) {
  if (!json.is_string()) return std::nullopt;
  const auto& text = json.get_ref<const std::string&>();
  if (text.empty()) return std::nullopt;
  return text;
}

std::optional<bool> flagOf(const Json& json) {
  if (!json.is_boolean()) return std::nullopt;
  return json.get<bool>();
}

std::optional<std::int64_t> integerOf(const Json& json) {
  // Unsigned goes first because is_number_integer() is true for unsigned values too:
  // 9223372036854775808 must be refused here, not converted below.
  if (json.is_number_unsigned()) {
    auto value = json.get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return std::nullopt;
    return static_cast<std::int64_t>(value);
  }
  if (json.is_number_integer()) return json.get<std::int64_t>();
  if (json.is_number_float()) {
    double value = json.get<double>();
    // 2^63 itself does not fit; converting what does not is undefined.
    constexpr double kLimit = 9223372036854775808.0;
    // Negating the range also turns away NaN, which fails every comparison.
    if (!(value > -kLimit - 1024.0 && value < kLimit)) return std::nullopt;
    return static_cast<std::int64_t>(value);
  }
  return std::nullopt;
}

const Json& listOf(const Json& json) {
  static const Json empty = Json::array();
  return json.is_array() ? json : empty;
}

}  // namespace sondrel
