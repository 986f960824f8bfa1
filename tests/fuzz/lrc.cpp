// Synced lyrics as lrclib or a file beside the audio hold them.

#include <algorithm>
#include <cmath>

#include "core/pipeline/lyrics.h"
#include "tests/fuzz/fuzz_check.h"

using sondrel::fuzz::require;
using sondrel::pipeline::LyricLine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = sondrel::fuzz::textOf(data, size);
  const std::vector<LyricLine> lines = sondrel::pipeline::parseLrc(text);
  for (const LyricLine& line : lines) {
    // Infinity would pass the comparison with zero alone, and a NaN would make the ordering check
    // below meaningless, hence isfinite first.
    require(std::isfinite(line.time) && line.time >= 0, "a line's time is a moment of the track");
    require(line.text.find('\n') == std::string::npos, "a line's text is one line");
  }
  // Equal times are allowed, as the comparison is strict: 1.0, 1.0, 2.5 passes. So does an empty
  // list.
  require(std::is_sorted(lines.begin(), lines.end(),
                         [](const LyricLine& a, const LyricLine& b) { return a.time < b.time; }),
          "lines come in time order");
  return 0;
}
