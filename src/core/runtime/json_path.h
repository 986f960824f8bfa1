#pragma once
// Lenient reading of outside JSON answers: a missing step gives a null value,
// never an error.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "core/runtime/json.h"

namespace sondrel {

const Json& nullJson();

// The value at a path of object keys and array indexes, or null.
inline const Json& jsonAt(const Json& json) {
  return json;
}
template <class... Rest>
const Json& jsonAt(const Json& json, const char* key, Rest... rest);
template <class... Rest>
const Json& jsonAt(const Json& json, int index, Rest... rest);

template <class... Rest>
const Json& jsonAt(const Json& json, const char* key, Rest... rest) {
  if (!json.is_object()) return nullJson();
  auto it = json.find(key);
  return it == json.end() ? nullJson() : jsonAt(*it, rest...);
}

template <class... Rest>
const Json& jsonAt(const Json& json, int index, Rest... rest) {
  if (!json.is_array() || index < 0 || static_cast<std::size_t>(index) >= json.size())
    return nullJson();
  return jsonAt(json[static_cast<std::size_t>(index)], rest...);
}

// A non-empty text, else nothing.
std::optional<std::string> textOf(const Json& json);
// A true or false, else nothing.
std::optional<bool> flagOf(const Json& json);
// A number as an integer (a fraction cut off), else nothing: also when it
// is too large for 64 bits.
std::optional<std::int64_t> integerOf(const Json& json);
// The same for a narrower type: a number it cannot hold counts as none.
template <class T>
std::optional<T> integerAs(const Json& json) {
  auto value = integerOf(json);
  if (!value || *value < std::numeric_limits<T>::min() || *value > std::numeric_limits<T>::max())
    return std::nullopt;
  return static_cast<T>(*value);
}
// The elements of an array; an empty array for anything else.
const Json& listOf(const Json& json);

}  // namespace sondrel
