#pragma once
// The JavaScript runtime the engine needs for YouTube's scripts: the QuickJS
// interpreter shipped beside the executables when there is one, otherwise the
// QuickJS-ng release build for this platform, fetched once into the tools
// folder and used only after it matched the digest GitHub publishes for it
// and answered --version.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/host_client/host_client.h"
#include "core/pipeline/platform.h"
#include "core/pipeline/tool_paths.h"
#include "core/runtime/json.h"

namespace sondrel::pipeline {

inline constexpr const char* kPinnedRuntimeRelease = "v0.17.0";
inline constexpr const char* kRuntimeFailurePrefix = "Couldn’t fetch the script runtime: ";

struct RuntimeState {
  std::optional<std::string> qjs;      // path of the usable runtime
  std::optional<std::string> version;  // its release tag; null for the shipped one
  bool installing = false;
  int progress = 0;
  std::int64_t received = 0;
  std::int64_t total = 0;
  std::optional<std::string> error;

  Json toJson() const;
};

// The name of the release asset for `platform`, if the project publishes one.
std::optional<std::string> runtimeAsset(const Platform& platform);
// The hex SHA-256 that a release answer gives for `asset` ("sha256:<hex>").
// Fails when the release lacks the asset or the asset lacks a SHA-256 digest.
std::string publishedDigest(const Json& release, const std::string& asset, const std::string& tag);

class ScriptRuntime {
 public:
  using Edit = std::function<void(RuntimeState&)>;

  // `change` applies an edit to the runtime's part of the engine state.
  ScriptRuntime(HostClient& client, Platform platform, std::function<void(const Edit&)> change);

  // The path of a usable runtime, kept once it is in place. Fails with
  // "Couldn’t fetch the script runtime: …" when there is none; a fetched one
  // that a newer pinned release could not replace goes on working, with the
  // error in the state.
  Task<std::string> ensure(ToolPaths paths);

 private:
  Task<std::string> provide(const ToolPaths& paths);
  Task<std::optional<std::string>> recordedTag(const std::string& record);
  Task<void> fetch(const std::string& asset, const std::string& target);

  HostClient& client_;
  Platform platform_;
  std::function<void(const Edit&)> change_;
  std::optional<std::string> provided_;
};

}  // namespace sondrel::pipeline
