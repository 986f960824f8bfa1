/*
 * Cuts chunks of output into lines and keeps a bounded tail of lines. A line that spans chunks
 * gathers in pending_, so finish has to follow the last feed or an unfinished line is lost.
 */
#include "host/output_lines.h"

#include <algorithm>

#include "core/runtime/utf8.h"

namespace sondrel {

void LineSplitter::feed(std::string_view bytes, const Emit& emit) {
  for (;;) {
    auto end = bytes.find('\n');
    if (end == std::string_view::npos) break;
    if (pending_.empty()) {
      emitLine(bytes.substr(0, std::min(end, longest_)), emit);
    } else {
      keep(bytes.substr(0, end));
      emitLine(pending_, emit);
      pending_.clear();
    }
    bytes.remove_prefix(end + 1);
  }
  keep(bytes);
}

void LineSplitter::keep(std::string_view bytes) {
  // The inner min stops the subtraction from wrapping. With longest_ 10 and 8 bytes pending, a
  // 5-byte piece adds 2.
  pending_.append(bytes.substr(0, longest_ - std::min(longest_, pending_.size())));
}

void LineSplitter::finish(const Emit& emit) {
  if (pending_.empty()) return;
  emitLine(pending_, emit);
  pending_.clear();
}

void LineSplitter::emitLine(std::string_view line, const Emit& emit) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  emit(toValidUtf8(line));
}

void ErrorTail::append(std::string_view line) {
  text_.append(line);
  text_.push_back('\n');
  // Trimming only once the text has doubled keeps appends cheap; the cut
  // lands where trimming after every line would have put it.
  if (text_.size() > 2 * limit_) trimTo(text_);
}

std::string ErrorTail::text() const {
  // Trims a copy, since text_ may hold up to twice the limit between cuts.
  std::string tail = text_;
  trimTo(tail);
  return tail;
}

void ErrorTail::trimTo(std::string& text) const {
  if (text.size() <= limit_) return;
  // With limit 4, "aéxyz" is 6 bytes, so cut starts at 2, inside "é", and moves to 3, leaving
  // "xyz".
  std::size_t cut = text.size() - limit_;
  while (cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) ++cut;
  text.erase(0, cut);
}

}  // namespace sondrel
