/*
 * Hashes the bytes with libsodium and writes each digest byte as two hex digits.
 */
#include "tests/support/sha256_hex.h"

#include <sodium.h>

namespace sondrel::testing {

std::string sha256Hex(const std::string& bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char byte : digest) {
    // High half first: 0xAF becomes "a", then "f".
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0xF];
  }
  return hex;
}

}  // namespace sondrel::testing
