#pragma once
// The maker's update manifest: the latest version and, per platform, the
// package's address and its minisign signature.
//
//   {"version": "0.3.0", "notes": "…", "pub_date": "…",
//    "platforms": {"linux-x86_64": {"url": "https://…", "signature": "…", "size": 123}}}
//
// "size" is optional; the download may not grow beyond it.

#include <cstdint>
#include <string>
#include <vector>

#include "app_shell/updater/minisign.h"

namespace sondrel::updater {

// No package of ours comes near this; a larger download is not one.
inline constexpr std::int64_t kLargestPackage = 200 * 1024 * 1024;

struct UpdateOffer {
  std::string version;
  std::vector<unsigned long> numbers;  // of `version`
  std::string notes;
  std::string url;
  MinisignSignature signature;
  // The package's size in bytes: what the manifest says, else the ceiling.
  std::int64_t maxBytes = kLargestPackage;
};

// The offer for `platform`. Throws HostError with what is wrong with it.
UpdateOffer readManifest(const std::string& text, const std::string& platform);

// "linux-x86_64", "linux-aarch64", …: this build's key in the manifest.
std::string thisPlatform();

}  // namespace sondrel::updater
