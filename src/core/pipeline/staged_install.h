#pragma once
// Putting a downloaded program in place: it is fetched to "<target>.new"
// through the host's downloader, which checks its SHA-256, made executable and
// started once with --version; only then is it moved onto the target.

#include <cstdint>
#include <optional>
#include <string>

#include "core/host_client/host_client.h"

namespace sondrel::pipeline {

struct StagedInstall {
  std::string url;
  std::string target;
  std::string sha256;
  // Names the program in "The downloaded <name> did not start: …".
  std::string name;
  ProgressCallback onProgress;
};

// Fails with the downloader's message or the failed start's; the target is
// untouched then, and the ".new" file stays where the failure left it.
Task<void> installStaged(HostClient& client, StagedInstall install);

std::string stagedPath(const std::string& target);

// Download progress in whole percent; 0 while the size is unknown.
int percentOf(std::int64_t received, std::optional<std::int64_t> total);

}  // namespace sondrel::pipeline
