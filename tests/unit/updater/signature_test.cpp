/*
 * Signs a small package with freshly made test keys and checks which signatures the updater
 * accepts. The fixture's outcome parses the key and the signature, verifies the package file
 * against them and reports the failure message or "verified". One table runs through valid,
 * altered and mixed-up signatures, and the expected messages show which check refused. The last
 * test needs no keys: it changes well-formed text one detail at a time and expects the parsers to
 * throw.
 */
#include <gtest/gtest.h>

#include <functional>

#include "app_shell/updater/minisign.h"
#include "host/host.h"
#include "tests/support/temp_folder.h"
#include "tests/unit/updater/update_kit.h"

namespace sondrel::updater {
namespace {
using testing::readWholeFile;
using testing::SigningKey;
using testing::SignOptions;
using testing::TempFolder;
using testing::writeWholeFile;

class SignatureTest : public ::testing::Test {
 protected:
  // The folders are declared before the keys because the keys are constructed from their paths.
  // Separate folders keep the two keys' files apart.
  SignatureTest() : key(folder.path()), otherKey(otherFolder.path()) {
    writeWholeFile(package, "a package of some bytes\n");
  }

  // The message of the failure, or "verified".
  std::string outcome(const std::string& signatureText) {
    try {
      verifyMinisignFile(parseMinisignKey(key.publicKeyText()),
                         parseMinisignSignature(signatureText), package);
    } catch (const HostError& error) {
      return error.what();
    }
    return "verified";
  }

  TempFolder folder;
  TempFolder otherFolder;
  SigningKey key;
  SigningKey otherKey;
  std::string package = folder / "sondrel.tar.gz";
};

TEST_F(SignatureTest, TheBuildsKeyFormIsTheBase64OfTheKeyFile) {
  // 152 base64 characters are 38 groups of four, which hold 112 to 114 bytes: the whole key file
  // with its comment line, not just the 56-character key line.
  auto text = key.publicKeyText();
  EXPECT_EQ(text.size(), 152u);
  auto fromText = parseMinisignKey(text);
  auto fromFile = parseMinisignKey(readWholeFile(folder / "key.pub"));
  EXPECT_EQ(fromText.id, fromFile.id);
  EXPECT_EQ(fromText.key, fromFile.key);
}

TEST_F(SignatureTest, OnlyTheKeysSignatureOverTheUnchangedPackageAndCommentVerifies) {
  struct Case {
    const char* name;
    // A function, so that signing happens inside the loop after the package has been restored, and
    // a case can alter the package once it is signed.
    std::function<std::string()> signature;
    std::string expected;
  };
  auto flipByte = [this] {
    auto bytes = readWholeFile(package);
    // Turns the k of "package" into j (0x6b to 0x6a), leaving the length unchanged.
    bytes[5] ^= 0x01;
    writeWholeFile(package, bytes);
  };
  auto alterComment = [](std::string signature) {
    // The leading newline keeps the search from matching inside "untrusted comment: ". The pattern
    // is 18 characters long, so the index lands on the comment's first character.
    auto at = signature.find("\ntrusted comment: ") + 18;
    // Picks a letter that differs from the present one, so the comment does change.
    signature[at] = signature[at] == 'x' ? 'y' : 'x';
    return signature;
  };
  const std::string mismatch = "the update package does not match its signature";
  const std::string otherKeyId = "the update package is signed by another key";
  // withKeyIdOf keeps the first signature and takes the key id from the second. A foreign
  // signature under our id passes the id check and fails as a mismatch, while our own signature
  // under a foreign id is refused for the id. An altered trusted comment has its own message
  // because a second signature covers it.
  std::vector<Case> cases{
      {"signed by the key", [&] { return key.sign(package); }, "verified"},
      {"legacy signature of the whole file",
       [&] { return key.sign(package, SignOptions{.legacy = true}); }, "verified"},
      {"one flipped byte in the package",
       [&] {
         auto signature = key.sign(package);
         flipByte();
         return signature;
       },
       mismatch},
      {"one flipped byte, legacy signature",
       [&] {
         auto signature = key.sign(package, SignOptions{.legacy = true});
         flipByte();
         return signature;
       },
       mismatch},
      {"signed by another key", [&] { return otherKey.sign(package); }, otherKeyId},
      {"another key's signature under this key's id",
       [&] { return testing::withKeyIdOf(otherKey.sign(package), key.sign(package)); }, mismatch},
      {"this key's signature under another key id",
       [&] { return testing::withKeyIdOf(key.sign(package), otherKey.sign(package)); }, otherKeyId},
      {"altered trusted comment", [&] { return alterComment(key.sign(package)); },
       "the update signature's trusted comment does not match"},
  };
  for (const auto& item : cases) {
    // Undoes the byte flipped by an earlier case; without this, later cases would sign altered
    // content.
    writeWholeFile(package, "a package of some bytes\n");
    EXPECT_EQ(outcome(item.signature()), item.expected) << item.name;
  }
}

TEST_F(SignatureTest, SignaturesAreReadAsTextOrAsItsBase64) {
  auto text = key.sign(package);
  EXPECT_EQ(outcome(testing::base64(text)), "verified");
  // A blank line before the text must not prevent it from being read.
  EXPECT_EQ(outcome("\n" + text), "verified");
}

TEST(SignatureText, MalformedSignaturesAndKeysAreRefused) {
  using testing::base64;
  // 74 bytes: two for the algorithm, eight for the key id and 64 for the signature. The line below
  // it holds the 64-byte signature that covers the trusted comment.
  const std::string line = base64("ED" + std::string(72, '\0'));
  const std::string global = base64(std::string(64, '\0'));
  auto signature = [](const std::string& line, const std::string& trusted,
                      const std::string& last) {
    return "untrusted comment: x\n" + line + "\n" + trusted + "\n" + last + "\n";
  };
  // Shows that the unchanged text parses, so the refusals below come from the detail each one
  // alters.
  ASSERT_NO_THROW(parseMinisignSignature(signature(line, "trusted comment: t", global)));
  // Lengths must be exact: 73 bytes instead of 74, or 63 instead of 64, is refused. The cut at 60
  // characters leaves the 21-character comment line and 39 characters of the signature line. "!"
  // is outside the base64 alphabet, and EX is not a known algorithm.
  for (const auto& text : {
           std::string(),
           std::string("not a signature"),
           base64("a signature"),
           signature(line, "trusted comment: t", global).substr(0, 60),
           signature(line, "comment: t", global),
           signature(base64("ED" + std::string(71, '\0')), "trusted comment: t", global),
           signature("!" + line.substr(1), "trusted comment: t", global),
           signature(line, "trusted comment: t", base64(std::string(63, '\0'))),
           signature(base64("EX" + std::string(72, '\0')), "trusted comment: t", global),
       }) {
    EXPECT_THROW(parseMinisignSignature(text), HostError) << text;
  }
  // A key is 42 bytes: Ed, an eight-byte id and a 32-byte key.
  const std::string keyLine = base64("Ed" + std::string(40, '\0'));
  ASSERT_NO_THROW(parseMinisignKey("untrusted comment: k\n" + keyLine + "\n"));
  // ED is valid in a signature but not in a key. The last text is wrapped in base64 and has a
  // signature line where the key line belongs.
  for (const auto& text : {
           std::string(),
           "untrusted comment: k\n" + base64("Ed" + std::string(39, '\0')) + "\n",
           "untrusted comment: k\n" + base64("ED" + std::string(40, '\0')) + "\n",
           base64("untrusted comment: k\n" + line + "\n"),
       }) {
    EXPECT_THROW(parseMinisignKey(text), HostError) << text;
  }
}

}  // namespace
}  // namespace sondrel::updater
