#pragma once
// Float samples (nominally -1..1) to signed 16-bit, as FLAC and WAV store them.

#include <cstdint>

namespace sondrel::media {

// Multiplies by 32767, rounds to the nearest integer with halves going up
// (towards positive infinity) and clamps. NaN becomes 0.
inline std::int16_t toInt16(float sample) {
  double scaled = static_cast<double>(sample) * 32767.0;
  // Selects rather than branches, so that loops over samples vectorise. The
  // pre-clamp keeps the integer conversion below defined.
  scaled = scaled == scaled ? scaled : 0.0;
  scaled = scaled < -40000.0 ? -40000.0 : scaled;
  scaled = scaled > 40000.0 ? 40000.0 : scaled;
  const auto whole = static_cast<std::int32_t>(scaled);  // towards zero
  const double fraction = scaled - whole;                // exact
  std::int32_t rounded = whole + (fraction >= 0.5 ? 1 : 0) - (fraction < -0.5 ? 1 : 0);
  rounded = rounded < -32768 ? -32768 : rounded;
  rounded = rounded > 32767 ? 32767 : rounded;
  return static_cast<std::int16_t>(rounded);
}

}  // namespace sondrel::media
