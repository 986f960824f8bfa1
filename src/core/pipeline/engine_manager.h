#pragma once
// The download engine (yt-dlp): installed into the tools folder on first use,
// checked against the latest release at most once a day, and replaced only
// after its checksum matched and the new file answered --version. Its script
// runtime is provided alongside, and its progress is part of the same state.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/host_client/host_client.h"
#include "core/pipeline/script_runtime.h"
#include "core/pipeline/tool_paths.h"
#include "core/runtime/future.h"
#include "core/runtime/json.h"
#include "core/runtime/serial.h"
#include "core/runtime/store.h"

namespace sondrel::pipeline {

inline constexpr const char* kPinnedEngineRelease = "2026.10.21";
inline constexpr std::int64_t kEngineCheckIntervalMs = 86'400'000;

// The engine's release asset for `platform`.
std::string engineAsset(const Platform& platform);

struct EngineState {
  std::optional<std::string> ytdlp;
  std::optional<std::string> version;
  bool installing = false;
  int progress = 0;
  std::int64_t received = 0;
  std::int64_t total = 0;
  std::optional<std::string> error;
  RuntimeState runtime;

  Json toJson() const;
};

// What an engine run starts: the engine and the runtime it hands the engine.
struct EngineTools {
  std::string ytdlp;
  std::string qjs;
};

class EngineManager {
 public:
  explicit EngineManager(HostClient& client, Platform platform = currentPlatform());

  Task<ToolPaths> toolPaths();
  // A usable engine and script runtime, provided side by side. Concurrent
  // calls share one run; a run that succeeded stays shared unless `force`; a
  // failed one is forgotten.
  Task<EngineTools> ensureTools(bool force = false);
  // The engine's path, with the runtime made sure of as well.
  Task<std::string> ensureEngine(bool force = false);

  const EngineState& engineState() const { return state_.get(); }
  const Store<EngineState>& store() const { return state_; }
  std::function<void()> onEngineState(std::function<void(const EngineState&)> listener);

 private:
  struct Record {
    std::string version;
    double checkedAt = 0;
  };

  Task<EngineTools> run(bool force);
  Task<std::string> check(const ToolPaths& paths, bool force);
  Task<std::optional<Record>> readRecord(const std::string& path);
  Task<void> writeRecord(const std::string& path, const std::string& version);
  Task<std::optional<std::string>> latestTag();
  Task<void> installEngine(std::string tag, std::string target);
  void change(const std::function<void(EngineState&)>& edit);

  HostClient& client_;
  Platform platform_;
  Store<EngineState> state_;
  ScriptRuntime runtime_;
  std::optional<Future<EngineTools>> shared_;
  // Installs write the same ".new" file: one at a time.
  Serial runs_;
};

// The expected SHA-256 of `asset` in a "SHA2-256SUMS" list, if listed.
std::optional<std::string> checksumFor(const std::string& list, const std::string& asset);

}  // namespace sondrel::pipeline
