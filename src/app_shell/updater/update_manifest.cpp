/*
 * Turns the manifest's text into an offer for one platform, checking from the whole document down
 * to the single entry and throwing HostError at the first check that does not hold. A returned
 * offer therefore has a version that can be compared, an http or https address and a positive
 * download limit. The signature is parsed here, but no package is checked against it yet.
 */
#include "app_shell/updater/update_manifest.h"

#include "app_shell/updater/version_order.h"
#include "core/runtime/json_path.h"
#include "core/runtime/json_text.h"
#include "host/host.h"

namespace sondrel::updater {
UpdateOffer readManifest(const std::string& text, const std::string& platform) {
  auto manifest = parseJson(text);
  if (manifest.is_discarded() || !manifest.is_object())
    throw HostError("the update manifest is not JSON");
  UpdateOffer offer;
  // A missing version becomes "", which versionNumbers refuses, so it ends in the same error as a
  // malformed one.
  offer.version = textOf(jsonAt(manifest, "version")).value_or("");
  auto numbers = versionNumbers(offer.version);
  if (!numbers)
    throw HostError("the update manifest's version \"" + offer.version + "\" is not a version");
  offer.numbers = *numbers;
  offer.notes = textOf(jsonAt(manifest, "notes")).value_or("");

  auto platforms = manifest.find("platforms");
  // The order matters: contains is asked before [], which would add a null entry for an absent
  // key.
  if (platforms == manifest.end() || !platforms->is_object() || !platforms->contains(platform) ||
      !(*platforms)[platform].is_object())
    throw HostError("the update manifest has no package for " + platform);
  const auto& entry = (*platforms)[platform];
  offer.url = textOf(jsonAt(entry, "url")).value_or("");
  if (offer.url.rfind("https://", 0) != 0 && offer.url.rfind("http://", 0) != 0)
    throw HostError("the update manifest has no package address for " + platform);
  offer.signature = parseMinisignSignature(textOf(jsonAt(entry, "signature")).value_or(""));
  if (auto size = entry.find("size"); size != entry.end()) {
    // Negative and fractional sizes are not unsigned numbers. 209715200 is the largest size taken,
    // so the later conversion to a signed type cannot overflow.
    bool fits = size->is_number_unsigned() && size->get<std::uint64_t>() > 0 &&
                size->get<std::uint64_t>() <= static_cast<std::uint64_t>(kLargestPackage);
    if (!fits)
      throw HostError("the update manifest's package size for " + platform +
                      " is not a size of at most " + std::to_string(kLargestPackage) + " bytes");
    offer.maxBytes = size->get<std::int64_t>();
  }
  return offer;
}

std::string thisPlatform() {
#if defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__aarch64__)
  return "linux-aarch64";
#elif defined(__i386__)
  return "linux-i686";
#elif defined(__arm__)
  return "linux-armv7";
#else
#error "unknown processor: name its update platform"
#endif
}

}  // namespace sondrel::updater
