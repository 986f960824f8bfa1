#pragma once
// minisign keys and signatures, checked with libsodium: Ed25519 over the
// file (or over its BLAKE2b-512 digest for prehashed signatures), the key id
// matched, and the global signature over the trusted comment checked too.

#include <array>
#include <cstdint>
#include <string>

namespace sondrel::updater {

using KeyId = std::array<std::uint8_t, 8>;

struct MinisignKey {
  KeyId id{};
  std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
  bool prehashed = false;  // "ED": the signature covers the file's BLAKE2b-512 digest
  KeyId keyId{};
  std::array<std::uint8_t, 64> signature{};
  std::string trustedComment;
  std::array<std::uint8_t, 64> globalSignature{};
};

// A public key in minisign's two-line text form, or that text base64-encoded
// as one line. Throws HostError.
MinisignKey parseMinisignKey(const std::string& text);

// A signature file's text, or that text base64-encoded as one line. Throws
// HostError.
MinisignSignature parseMinisignSignature(const std::string& text);

// Throws HostError unless the file at `path` is signed by `key`, trusted
// comment included. Reads the file.
void verifyMinisignFile(const MinisignKey& key, const MinisignSignature& signature,
                        const std::string& path);

}  // namespace sondrel::updater
