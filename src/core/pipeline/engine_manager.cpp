/*
 * Provides the yt-dlp engine together with its script runtime and publishes how far the work has
 * come. ensureTools lets callers share one run; the run starts the runtime's setup and meanwhile
 * checks the engine. The check settles for the installed file or looks up the latest release on
 * GitHub and installs it. A small record beside the engine holds the installed version and the
 * time of the last check, and decides whether a lookup is due. Engine and runtime both report into
 * the one state, through change().
 */
#include "core/pipeline/engine_manager.h"

#include <sstream>

#include "core/catalogue/service_hosts.h"
#include "core/pipeline/staged_install.h"
#include "core/runtime/clock.h"
#include "core/runtime/http.h"
#include "core/runtime/json_text.h"

namespace sondrel::pipeline {
namespace {

template <class T>
Json orNull(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

std::string releaseFileUrl(const std::string& tag, const std::string& file) {
  return std::string("https://") + catalogue::hosts::kGitHub + "/yt-dlp/yt-dlp/releases/download/" +
         tag + "/" + file;
}

}  // namespace

Json EngineState::toJson() const {
  return Json{{"ytdlp", orNull(ytdlp)}, {"version", orNull(version)}, {"installing", installing},
              {"progress", progress},   {"received", received},       {"total", total},
              {"error", orNull(error)}, {"runtime", runtime.toJson()}};
}

// Splitting on blanks copes with any spacing between sum and name. The whole name must match, as
// asset names can begin alike: "yt-dlp" must not pick the line of "yt-dlp.exe".
std::optional<std::string> checksumFor(const std::string& list, const std::string& asset) {
  std::istringstream lines(list);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string sum, name;
    if (fields >> sum >> name && name == asset) return sum;
  }
  return std::nullopt;
}

// Any system other than the two named gets the Linux build.
std::string engineAsset(const Platform& platform) {
  if (platform.system == "windows") return "yt-dlp.exe";
  if (platform.system == "darwin") return "yt-dlp_macos";
  return "yt-dlp_linux";
}

// Members are initialized in the order they are declared: platform_ takes its copy before runtime_
// moves the parameter away, and state_ exists before the runtime is given a callback that edits
// it.
EngineManager::EngineManager(HostClient& client, Platform platform)
    : client_(client),
      platform_(platform),
      runtime_(client, std::move(platform), [this](const ScriptRuntime::Edit& edit) {
        change([&](EngineState& s) { edit(s.runtime); });
      }) {}

std::function<void()> EngineManager::onEngineState(
    std::function<void(const EngineState&)> listener) {
  return state_.subscribe([listener = std::move(listener)](const EngineState& state,
                                                           std::uint64_t) { listener(state); });
}

void EngineManager::change(const std::function<void(EngineState&)>& edit) {
  state_.update(edit);
}

Task<ToolPaths> EngineManager::toolPaths() {
  co_return toolPathsFor(co_await client_.host().dirs(), platform_);
}

Task<std::string> EngineManager::ensureEngine(bool force) {
  co_return (co_await ensureTools(force)).ytdlp;
}

Task<EngineTools> EngineManager::ensureTools(bool force) {
  // Joins the run under way or the one that succeeded. A forced call skips this and puts its own
  // run in shared_, so later callers join the newer one.
  if (!force && shared_ && !shared_->failed()) co_return co_await shared_->wait();
  auto job = [this, force]() { return run(force); };
  Future<EngineTools> started = spawn(runs_.run(job));
  shared_ = started;
  try {
    co_return co_await started.wait();
  } catch (...) {
    // A forced call may have replaced shared_ during the wait; only this call's own failed run may
    // be forgotten.
    if (shared_ && shared_->sameAs(started)) shared_.reset();
    throw;
  }
}

// The runtime is fetched while the engine is checked, so that the setup
// screen shows both at once; an engine failure is the one reported first.
Task<EngineTools> EngineManager::run(bool force) {
  auto paths = co_await toolPaths();
  // Started before the engine check and awaited after it, so the two overlap.
  Future<std::string> runtime = spawn(runtime_.ensure(paths));
  std::string engine;
  std::exception_ptr engineFailure;
  try {
    engine = co_await check(paths, force);
  } catch (...) {
    engineFailure = std::current_exception();
  }
  std::string qjs;
  try {
    // Awaited even when the engine has failed, so that the run, and with it the turn in runs_,
    // does not end while the runtime is still being set up.
    qjs = co_await runtime.wait();
  } catch (...) {
    // With both failed, the runtime's error is dropped here and the engine's is thrown below.
    if (!engineFailure) throw;
  }
  if (engineFailure) std::rethrow_exception(engineFailure);
  co_return EngineTools{engine, qjs};
}

Task<std::string> EngineManager::check(const ToolPaths& paths, bool force) {
  auto record = co_await readRecord(paths.record);
  // An engine file without a readable record counts as absent, since its version is unknown, and
  // is installed again.
  bool present = record && co_await client_.host().exists(paths.ytdlp);
  auto now = nowMs();
  // Within a day of the last check no network is needed. A record without a time reads as 0, which
  // is long past, so it leads to a lookup.
  if (present && !force && now - record->checkedAt < kEngineCheckIntervalMs) {
    change([&](EngineState& s) {
      s.ytdlp = paths.ytdlp;
      s.version = record->version;
    });
    co_return paths.ytdlp;
  }
  auto startInstalling = [this] {
    change([](EngineState& s) {
      s.installing = true;
      s.progress = 0;
      s.received = 0;
      s.total = 0;
      s.error.reset();
    });
  };
  // The setup screen shows before the lookup when there is nothing to run.
  if (!present) startInstalling();
  auto tag = co_await latestTag();
  // A lookup that gave no tag is treated like one that found nothing new, so being offline does
  // not stop a working engine. Writing the record renews its time, and unforced checks then leave
  // the lookup out for a day.
  if (present && (!tag || *tag == record->version)) {
    co_await writeRecord(paths.record, record->version);
    change([&](EngineState& s) {
      s.ytdlp = paths.ytdlp;
      s.version = record->version;
      // An update check that found nothing new ends any earlier attempt.
      s.installing = false;
    });
    co_return paths.ytdlp;
  }
  // The pinned release is reached only when no engine is present and the lookup gave no tag; with
  // an engine present, the branch above has returned.
  auto install = tag.value_or(kPinnedEngineRelease);
  // For an update this is the first sign of installing; for a first install it repeats the call
  // made before the lookup.
  startInstalling();
  std::exception_ptr failure;
  std::string message;
  try {
    co_await installEngine(install, paths.ytdlp);
  } catch (const std::exception& error) {
    failure = std::current_exception();
    message = error.what();
  }
  if (failure) {
    change([&](EngineState& s) {
      s.installing = false;
      s.error = message;
      // The old engine goes on working and the state says which one it is.
      if (present) {
        s.ytdlp = paths.ytdlp;
        s.version = record->version;
      }
    });
    // A failed update still yields a usable engine, so it is reported in the state and not thrown.
    // The record keeps its old time, and the failed attempt does not put off the next lookup.
    if (present) co_return paths.ytdlp;
    std::rethrow_exception(failure);
  }
  // Written only once the install has succeeded. If the program stops in between, the record still
  // names the old version or is missing, and a later check installs again.
  co_await writeRecord(paths.record, install);
  change([&](EngineState& s) {
    s.ytdlp = paths.ytdlp;
    s.version = install;
    s.installing = false;
    s.progress = 100;
  });
  co_return paths.ytdlp;
}

Task<std::optional<EngineManager::Record>> EngineManager::readRecord(const std::string& path) {
  auto text = co_await client_.host().readText(path);
  if (!text) co_return std::nullopt;
  // A damaged record counts as none: the engine is then installed afresh
  // instead of every download failing until someone deletes the file.
  auto json = parseJson(*text);
  if (json.is_discarded() || !json.is_object()) co_return std::nullopt;
  auto version = json.find("version");
  auto checkedAt = json.find("checkedAt");
  if (version == json.end() || !version->is_string()) co_return std::nullopt;
  // Only the version is required; a missing or non-numeric time stays 0 and makes the next check
  // due at once.
  Record record{version->get<std::string>(), 0};
  if (checkedAt != json.end() && checkedAt->is_number())
    record.checkedAt = checkedAt->get<double>();
  co_return record;
}

// Each write also stamps the current time, so it restarts the day's interval even when the version
// is unchanged.
Task<void> EngineManager::writeRecord(const std::string& path, const std::string& version) {
  Json record{{"version", version}, {"checkedAt", nowMs()}};
  co_await client_.host().writeText(path, dumpJson(record));
}

// A failed request, an answer of another shape and an empty tag all end as no tag; check() decides
// what that means.
Task<std::optional<std::string>> EngineManager::latestTag() {
  http::RequestOptions options;
  options.timeoutMs = 15000;
  options.headers = {{"Accept", "application/vnd.github+json"}};
  auto url = std::string("https://") + catalogue::hosts::kGitHubApi +
             "/repos/yt-dlp/yt-dlp/releases/latest";
  std::optional<std::string> tag;
  try {
    auto answer = co_await http::getJson(url, options);
    if (answer.is_object()) {
      auto found = answer.find("tag_name");
      if (found != answer.end() && found->is_string() && !found->get<std::string>().empty())
        tag = found->get<std::string>();
    }
  } catch (const std::exception&) {
  }
  co_return tag;
}

// The checksum list is fetched first, so a release that does not list this platform's asset fails
// before the large download begins. The list and the asset are taken from the same tag, as sums
// from another release would not match.
Task<void> EngineManager::installEngine(std::string tag, std::string target) {
  http::RequestOptions options;
  options.timeoutMs = 30000;
  auto list = co_await http::getText(releaseFileUrl(tag, "SHA2-256SUMS"), options);
  auto asset = engineAsset(platform_);
  auto sum = checksumFor(list, asset);
  if (!sum) throw std::runtime_error("No checksum for " + asset + " in yt-dlp " + tag);
  StagedInstall install;
  install.url = releaseFileUrl(tag, asset);
  install.target = std::move(target);
  install.sha256 = *sum;
  install.name = "yt-dlp";
  install.onProgress = [this](std::int64_t received, std::optional<std::int64_t> total) {
    change([&](EngineState& s) {
      s.received = received;
      // A total of 0 tells the views that the size is not known.
      s.total = total.value_or(0);
      s.progress = percentOf(received, total);
    });
  };
  co_await installStaged(client_, std::move(install));
}

}  // namespace sondrel::pipeline
