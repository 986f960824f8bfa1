/*
 * Parses minisign keys and signatures and checks a file against them. Both parsers first split the
 * text into lines, unwrapping base64 if needed, then decode the binary lines and cut them at fixed
 * offsets. Verification compares key ids, rebuilds the signed message from the file and checks two
 * signatures: one over that message, one over the first signature joined with the trusted comment.
 * Failures surface as HostError, so a normal return from verification means that both signatures
 * matched.
 */
#include "app_shell/updater/minisign.h"

#include <sodium.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "host/host.h"

namespace sondrel::updater {
namespace {

const std::string kUntrustedPrefix = "untrusted comment:";
const std::string kTrustedPrefix = "trusted comment: ";
// Two bytes of algorithm, eight of key id, then the signature: 74 in all. A key line has the same
// layout with a 32-byte key, 42 in all.
constexpr std::size_t kSignatureLineBytes = 2 + 8 + 64;
constexpr std::size_t kKeyLineBytes = 2 + 8 + 32;

void startSodium() {
  if (sodium_init() < 0) throw HostError("the signature library cannot start");
}

std::optional<std::vector<std::uint8_t>> fromBase64(const std::string& text) {
  // Four characters carry three bytes, and the extra 3 covers rounding: a 56-character key line
  // gets 45 bytes of room for its 42.
  std::vector<std::uint8_t> bytes(text.size() * 3 / 4 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, the decoder can succeed and stop early at a foreign character, so the
  // end must also be the end of the text.
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), " \t\r\n", &length,
                        &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  bytes.resize(length);
  return bytes;
}

bool startsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// The lines of minisign's text form, taken as it is or from its one-line
// base64 wrapping.
std::optional<std::vector<std::string>> textLines(const std::string& given) {
  std::string text = given;
  auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::nullopt;
  text.erase(0, first);
  // Text without the comment prefix can only be the wrapped form. It is unwrapped once and must
  // then begin with the prefix.
  if (!startsWith(text, kUntrustedPrefix)) {
    auto decoded = fromBase64(text);
    if (!decoded) return std::nullopt;
    text.assign(decoded->begin(), decoded->end());
    if (!startsWith(text, kUntrustedPrefix)) return std::nullopt;
  }
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    auto line = text.substr(start, end - start);
    // Files with Windows line ends parse the same. Empty lines are kept, because the parsers pick
    // lines by position.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

template <std::size_t N>
void copyInto(std::array<std::uint8_t, N>& target, const std::vector<std::uint8_t>& from,
              std::size_t offset) {
  // No bounds check here: the callers have compared the decoded size with the exact expected
  // length first.
  std::copy(from.begin() + offset, from.begin() + offset + N, target.begin());
}

bool algorithmIs(const std::vector<std::uint8_t>& bytes, const char* name) {
  return bytes[0] == static_cast<std::uint8_t>(name[0]) &&
         bytes[1] == static_cast<std::uint8_t>(name[1]);
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// What the signature covers: the file's BLAKE2b-512 digest, or the whole
// file for signatures that are not prehashed.
std::vector<std::uint8_t> signedMessage(const std::string& path, bool prehashed) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) throw HostError("the update package cannot be read");
  std::vector<std::uint8_t> whole;
  crypto_generichash_state state;
  // A 64-byte digest without a key, fed chunk by chunk, so a prehashed package is never held in
  // memory whole.
  crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
  std::vector<std::uint8_t> chunk(1 << 16);
  while (auto count = std::fread(chunk.data(), 1, chunk.size(), file.get())) {
    if (prehashed)
      crypto_generichash_update(&state, chunk.data(), count);
    else
      whole.insert(whole.end(), chunk.begin(), chunk.begin() + count);
  }
  // fread returns 0 both at the end and on an error, so only this check keeps a partly read file
  // from passing as the complete one.
  if (std::ferror(file.get())) throw HostError("the update package cannot be read");
  if (!prehashed) return whole;
  std::vector<std::uint8_t> digest(crypto_generichash_BYTES_MAX);
  crypto_generichash_final(&state, digest.data(), digest.size());
  return digest;
}

}  // namespace

MinisignKey parseMinisignKey(const std::string& text) {
  const HostError malformed("the update key is not a minisign public key");
  auto lines = textLines(text);
  if (!lines || lines->size() < 2) throw malformed;
  auto bytes = fromBase64((*lines)[1]);
  // The size is tested before the algorithm, which reads the first two bytes unchecked. A key is
  // always marked "Ed", even when its signatures are prehashed.
  if (!bytes || bytes->size() != kKeyLineBytes || !algorithmIs(*bytes, "Ed")) throw malformed;
  MinisignKey key;
  copyInto(key.id, *bytes, 2);
  copyInto(key.key, *bytes, 10);
  return key;
}

MinisignSignature parseMinisignSignature(const std::string& text) {
  const HostError malformed("the update signature is malformed");
  auto lines = textLines(text);
  if (!lines || lines->size() < 4 || !startsWith((*lines)[2], kTrustedPrefix)) throw malformed;
  auto bytes = fromBase64((*lines)[1]);
  auto global = fromBase64((*lines)[3]);
  if (!bytes || bytes->size() != kSignatureLineBytes || !global ||
      global->size() != crypto_sign_BYTES)
    throw malformed;
  MinisignSignature signature;
  if (algorithmIs(*bytes, "ED"))
    signature.prehashed = true;
  else if (!algorithmIs(*bytes, "Ed"))
    throw malformed;
  copyInto(signature.keyId, *bytes, 2);
  copyInto(signature.signature, *bytes, 10);
  // The comment is kept byte for byte after the prefix, because the global signature covers
  // exactly these bytes.
  signature.trustedComment = (*lines)[2].substr(kTrustedPrefix.size());
  copyInto(signature.globalSignature, *global, 0);
  return signature;
}

void verifyMinisignFile(const MinisignKey& key, const MinisignSignature& signature,
                        const std::string& path) {
  startSodium();
  // This only gives a clearer message early. The id itself proves nothing; the signature checks
  // below do.
  if (signature.keyId != key.id) throw HostError("the update package is signed by another key");
  auto message = signedMessage(path, signature.prehashed);
  if (crypto_sign_verify_detached(signature.signature.data(), message.data(), message.size(),
                                  key.key.data()) != 0)
    throw HostError("the update package does not match its signature");
  // The global signature covers the 64 signature bytes followed by the comment, so a 20-byte
  // comment makes an 84-byte message. This ties the comment to this one signature.
  std::vector<std::uint8_t> global(signature.signature.begin(), signature.signature.end());
  global.insert(global.end(), signature.trustedComment.begin(), signature.trustedComment.end());
  if (crypto_sign_verify_detached(signature.globalSignature.data(), global.data(), global.size(),
                                  key.key.data()) != 0)
    throw HostError("the update signature's trusted comment does not match");
}

}  // namespace sondrel::updater
