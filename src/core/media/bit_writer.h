#pragma once
// The output buffer of a FLAC stream: bits appended most significant first
// into one byte array that doubles when full.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/media/bytes.h"

namespace sondrel::media {

class BitWriter {
 public:
  BitWriter() : buf_(65536) {}

  // The low n bits of value (n up to 64).
  void write(std::uint64_t value, int n) {
    if (n > 32) {
      push(value >> 32, n - 32);
      n = 32;
    }
    push(value & ((std::uint64_t{1} << n) - 1), n);
  }

  // Each value zigzag-mapped (0, -1, 1, -2... to 0, 1, 2, 3...) and
  // Rice-coded with parameter k: u >> k in unary (zero bits closed by a one
  // bit), then the low k bits of u. This is where the encoder spends its time,
  // so the pending bits stay in locals.
  void rice(const std::int32_t* values, int count, int k) {
    Pending bits{acc_, nacc_};
    const std::uint32_t lowMask = (1u << k) - 1;
    for (int i = 0; i < count; ++i) {
      const auto e = values[i];
      const std::uint32_t u =
          (static_cast<std::uint32_t>(e) << 1) ^ static_cast<std::uint32_t>(e >> 31);
      std::uint32_t q = u >> k;
      while (q + 1 + k > 32) {
        const std::uint32_t zeros = q < 32 ? q : 32;
        pushTo(bits, 0, static_cast<int>(zeros));
        q -= zeros;
      }
      pushTo(bits, (1u << k) | (u & lowMask), static_cast<int>(q) + 1 + k);
    }
    acc_ = bits.acc;
    nacc_ = bits.nacc;
  }

  // Zero bits up to the next byte boundary; afterwards size() counts every bit.
  void align() {
    if (nacc_ % 8) push(0, 8 - nacc_ % 8);
    while (nacc_ > 0) {
      nacc_ -= 8;
      buf_[len_++] = static_cast<std::uint8_t>(acc_ >> nacc_);
    }
    acc_ = 0;
  }

  void bytes(const Bytes& data) {
    align();
    reserve(data.size());
    if (!data.empty()) std::memcpy(buf_.data() + len_, data.data(), data.size());
    len_ += data.size();
  }

  // Valid right after align().
  std::size_t size() const { return len_; }
  const std::uint8_t* data() const { return buf_.data(); }

  // Empty again, keeping the buffer for the next use.
  void clear() {
    len_ = 0;
    acc_ = 0;
    nacc_ = 0;
  }

  Bytes take() {
    align();
    buf_.resize(len_);
    return std::move(buf_);
  }

 private:
  // Fewer than 32 bits wait in `acc` between steps; bits above them are stale.
  struct Pending {
    std::uint64_t acc;
    int nacc;
  };

  void push(std::uint64_t value, int n) {
    Pending bits{acc_, nacc_};
    pushTo(bits, value, n);
    acc_ = bits.acc;
    nacc_ = bits.nacc;
  }

  // value has at most n bits, n at most 32.
  [[gnu::always_inline]] void pushTo(Pending& bits, std::uint64_t value, int n) {
    bits.acc = (bits.acc << n) | value;
    bits.nacc += n;
    if (bits.nacc >= 32) {
      bits.nacc -= 32;
      if (len_ + 4 > buf_.size()) reserve(4);
      const std::uint32_t word =
          __builtin_bswap32(static_cast<std::uint32_t>(bits.acc >> bits.nacc));
      std::memcpy(buf_.data() + len_, &word, 4);
      len_ += 4;
    }
  }

  void reserve(std::size_t more) {
    std::size_t size = buf_.size();
    while (len_ + more + 8 > size) size *= 2;
    if (size != buf_.size()) buf_.resize(size);
  }

  Bytes buf_;
  std::size_t len_ = 0;
  std::uint64_t acc_ = 0;
  int nacc_ = 0;
};

}  // namespace sondrel::media
