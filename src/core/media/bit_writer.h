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
      writeShort(value >> 32, n - 32);
      n = 32;
    }
    writeShort(value, n);
  }

  // q zero bits, then a one bit.
  void unary(std::uint64_t q) {
    for (; q >= 32; q -= 32) writeShort(0, 32);
    writeShort(1, static_cast<int>(q) + 1);
  }

  // One Rice-coded value: u >> k in unary, then the low k bits of u.
  void rice(std::uint32_t u, int k) {
    const std::uint32_t q = u >> k;
    if (q + 1 + k <= 32) {
      writeShort((std::uint64_t{1} << k) | (u & ((1u << k) - 1)), static_cast<int>(q) + 1 + k);
    } else {
      unary(q);
      writeShort(u & ((1u << k) - 1), k);
    }
  }

  // Zero bits up to the next byte boundary; afterwards size() counts every bit.
  void align() {
    if (nacc_ % 8) writeShort(0, 8 - nacc_ % 8);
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

  Bytes take() {
    align();
    buf_.resize(len_);
    return std::move(buf_);
  }

 private:
  // n up to 32; fewer than 32 bits stay pending between calls.
  void writeShort(std::uint64_t value, int n) {
    acc_ = (acc_ << n) | (value & ((std::uint64_t{1} << n) - 1));
    nacc_ += n;
    if (nacc_ >= 32) {
      reserve(8);
      nacc_ -= 32;
      const auto word = static_cast<std::uint32_t>(acc_ >> nacc_);
      buf_[len_] = static_cast<std::uint8_t>(word >> 24);
      buf_[len_ + 1] = static_cast<std::uint8_t>(word >> 16);
      buf_[len_ + 2] = static_cast<std::uint8_t>(word >> 8);
      buf_[len_ + 3] = static_cast<std::uint8_t>(word);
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
