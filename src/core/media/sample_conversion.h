#pragma once
// Float samples (nominally -1..1) to signed 16-bit, as FLAC and WAV store them.

#include <cstdint>

namespace sondrel::media {

// Multiplies by 32767, rounds to the nearest integer with halves going up
// (towards positive infinity) and clamps. NaN becomes 0.
inline std::int16_t toInt16(float sample) {
  double scaled = static_cast<double>(sample) * 32767.0;
  if (!(scaled == scaled)) return 0;
  // Pre-clamp so the integer conversion below stays defined.
  scaled = scaled < -40000.0 ? -40000.0 : (scaled > 40000.0 ? 40000.0 : scaled);
  const auto whole = static_cast<std::int32_t>(scaled);  // towards zero
  const double fraction = scaled - whole;                // exact
  std::int32_t rounded = whole + (fraction >= 0.5) - (fraction < -0.5);
  rounded = rounded < -32768 ? -32768 : (rounded > 32767 ? 32767 : rounded);
  return static_cast<std::int16_t>(rounded);
}

}  // namespace sondrel::media
