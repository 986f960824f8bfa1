/*
 * Checks how version text is parsed and ordered, and how a JSON manifest becomes an offer for one
 * platform. The version tests pass text through versionNumbers and, for ordering, hand the parts
 * to compareVersions. The manifest tests start from one acceptable manifest in the fixture,
 * serialise it and give it to readManifest. They then look at the offer's fields, or change a copy
 * and compare the exact HostError message. No package exists here, so the signature is read for
 * its form alone.
 */
#include <gtest/gtest.h>

#include "app_shell/updater/update_manifest.h"
#include "app_shell/updater/version_order.h"
#include "core/runtime/json.h"
#include "host/host.h"
#include "tests/unit/updater/update_kit.h"

namespace sondrel::updater {
namespace {

using Numbers = std::vector<unsigned long>;

// Covers pairs where text order would mislead: 0.10.0 beats 0.9.3 because 10 > 9, although '1'
// sorts before '9'. Missing trailing parts count as zero, so 1.0 equals 1.0.0, and a leading v is
// ignored.
TEST(VersionOrder, PartsCompareAsNumbers) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  };
  for (const auto& item : std::vector<Case>{
           {"0.10.0", "0.9.3", 1},
           {"0.2.1", "0.2.1", 0},
           {"1.0", "1.0.0", 0},
           {"1.0.1", "1.0", 1},
           {"v0.3.0", "0.2.9", 1},
           {"0.2.0", "0.2.1", -1},
           {"2", "10", -1},
       }) {
    auto a = versionNumbers(item.a);
    auto b = versionNumbers(item.b);
    ASSERT_TRUE(a && b) << item.a << " " << item.b;
    auto order = compareVersions(*a, *b);
    // Reduces the result to -1, 0 or 1, so compareVersions may return any magnitude as long as the
    // sign is right.
    EXPECT_EQ((order > 0) - (order < 0), item.order) << item.a << " vs " << item.b;
  }
}

TEST(VersionOrder, OnlyDottedNumbersAreVersions) {
  EXPECT_EQ(versionNumbers("1.20.3"), (Numbers{1, 20, 3}));
  // A part needs at least one digit and nothing else, so signs, spaces, suffixes and empty parts
  // are refused. The last text has 23 digits, too many for unsigned long, and must fail instead of
  // wrapping.
  for (const char* text : {"", "v", "1..2", "1.2.", ".1", "1.a", "1.2-beta", " 1.2", "1.-2",
                           "99999999999999999999999"})
    EXPECT_FALSE(versionNumbers(text)) << text;
}

class ManifestTest : public ::testing::Test {
 protected:
  // Base64 of a four-line minisign text: 74 bytes on the second line (two for the algorithm, then
  // 72) and 64 on the fourth. ED selects the prehashed form.
  std::string signature =
      testing::base64("untrusted comment: x\n" + testing::base64("ED" + std::string(72, '\0')) +
                      "\ntrusted comment: t\n" + testing::base64(std::string(64, '\0')) + "\n");
  Json manifest = {{"version", "0.3.0"},
                   {"notes", "Faster matching"},
                   {"pub_date", "2025-01-02T03:04:05Z"},
                   {"platforms",
                    {{"linux-x86_64",
                      {{"url", "https://sondrel.app/downloads/sondrel-0.3.0.tar.gz"},
                       {"signature", signature}}}}}};

  // Gives "read" on success, so a manifest accepted by mistake shows up as a text mismatch.
  // Exceptions other than HostError pass through and fail the test.
  std::string failure(const std::string& text) {
    try {
      readManifest(text, "linux-x86_64");
    } catch (const HostError& error) {
      return error.what();
    }
    return "read";
  }
};

TEST_F(ManifestTest, ReadsThePlatformsPackage) {
  auto offer = readManifest(manifest.dump(), "linux-x86_64");
  EXPECT_EQ(offer.version, "0.3.0");
  EXPECT_EQ(offer.numbers, (Numbers{0, 3, 0}));
  EXPECT_EQ(offer.notes, "Faster matching");
  EXPECT_EQ(offer.url, "https://sondrel.app/downloads/sondrel-0.3.0.tar.gz");
  EXPECT_TRUE(offer.signature.prehashed);
  EXPECT_EQ(offer.signature.trustedComment, "t");
  // Without a size in the manifest the limit falls back to the largest package; a stated size
  // replaces it.
  EXPECT_EQ(offer.maxBytes, kLargestPackage);
  manifest["platforms"]["linux-x86_64"]["size"] = 1234;
  EXPECT_EQ(readManifest(manifest.dump(), "linux-x86_64").maxBytes, 1234);
}

TEST_F(ManifestTest, RefusesWhatItCannotUseWithTheReason) {
  // Expected for a size of the wrong type, of zero, or one byte over the limit. Leaving the size
  // out is accepted, as the test above shows.
  const std::string kBadSize =
      "the update manifest's package size for linux-x86_64 is not a size "
      "of at most " +
      std::to_string(kLargestPackage) + " bytes";
  struct Case {
    const char* name;
    std::function<void(Json&)> change;
    std::string expected;
  };
  for (const auto& item : std::vector<Case>{
           {"text that is not JSON", [](Json& m) { m = "<html>"; },
            "the update manifest is not JSON"},
           {"no version", [](Json& m) { m.erase("version"); },
            "the update manifest's version \"\" is not a version"},
           {"a version that is not numbers", [](Json& m) { m["version"] = "next"; },
            "the update manifest's version \"next\" is not a version"},
           {"no platforms", [](Json& m) { m.erase("platforms"); },
            "the update manifest has no package for linux-x86_64"},
           {"only another platform",
            [](Json& m) {
              // The right side is built in full before the assignment, so the linux entry is
              // copied while it still exists.
              m["platforms"] = {{"windows-x86_64", m["platforms"]["linux-x86_64"]}};
            },
            "the update manifest has no package for linux-x86_64"},
           {"no address", [](Json& m) { m["platforms"]["linux-x86_64"].erase("url"); },
            "the update manifest has no package address for linux-x86_64"},
           {"an address that is not the web",
            [](Json& m) { m["platforms"]["linux-x86_64"]["url"] = "file:///etc/passwd"; },
            "the update manifest has no package address for linux-x86_64"},
           {"a malformed signature",
            [](Json& m) { m["platforms"]["linux-x86_64"]["signature"] = "c2lnbmF0dXJl"; },
            "the update signature is malformed"},
           {"no signature", [](Json& m) { m["platforms"]["linux-x86_64"].erase("signature"); },
            "the update signature is malformed"},
           {"a size that is not a number",
            [](Json& m) { m["platforms"]["linux-x86_64"]["size"] = "big"; }, kBadSize},
           {"no size at all", [](Json& m) { m["platforms"]["linux-x86_64"]["size"] = 0; },
            kBadSize},
           {"a size beyond any package of ours",
            [](Json& m) { m["platforms"]["linux-x86_64"]["size"] = kLargestPackage + 1; },
            kBadSize},
       }) {
    Json changed = manifest;
    item.change(changed);
    // A string value is passed on raw, because dump() would put quotes around <html> and turn it
    // into valid JSON.
    auto text = changed.is_string() ? changed.get<std::string>() : changed.dump();
    EXPECT_EQ(failure(text), item.expected) << item.name;
  }
}

}  // namespace
}  // namespace sondrel::updater
