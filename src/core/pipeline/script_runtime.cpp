/*
 * Finds a usable script interpreter or downloads one, and reports each step through the change
 * callback. The shipped file comes first, then an earlier download whose recorded tag equals the
 * pinned release, then a new download. The tag is recorded only after an install has succeeded, so
 * the record vouches for the file beside it. A path settled on is remembered and answers later
 * calls at once; a failed attempt is not remembered.
 */
#include "core/pipeline/script_runtime.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "core/catalogue/service_hosts.h"
#include "core/pipeline/staged_install.h"
#include "core/runtime/http.h"
#include "core/runtime/json_text.h"

namespace sondrel::pipeline {
namespace {

constexpr const char* kRuntimeRepository = "quickjs-ng/quickjs";

template <class T>
Json orNull(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

// Accepts either letter case. The unsigned char parameter matters: isxdigit is undefined for
// negative values, which a plain char may hold.
bool isSha256Hex(const std::string& text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(),
                                          [](unsigned char c) { return std::isxdigit(c) != 0; });
}

}  // namespace

Json RuntimeState::toJson() const {
  return Json{{"qjs", orNull(qjs)},    {"version", orNull(version)}, {"installing", installing},
              {"progress", progress},  {"received", received},       {"total", total},
              {"error", orNull(error)}};
}

// Linux on aarch64 gives "qjs-linux-aarch64", while Windows on the same machine type gives none,
// which provide turns into an error.
std::optional<std::string> runtimeAsset(const Platform& platform) {
  if (platform.system == "linux" && (platform.machine == "x86_64" || platform.machine == "aarch64"))
    return "qjs-linux-" + platform.machine;
  if (platform.system == "windows" && platform.machine == "x86_64") return "qjs-windows-x86_64.exe";
  return std::nullopt;
}

std::string publishedDigest(const Json& release, const std::string& asset, const std::string& tag) {
  const Json* found = nullptr;
  if (release.is_object() && release.contains("assets") && release["assets"].is_array()) {
    // An entry without a name compares as null and never matches. The loop runs to the end, so of
    // two entries with the same name the last counts.
    for (const auto& entry : release["assets"])
      if (entry.is_object() && entry.value("name", Json()) == asset) found = &entry;
  }
  if (!found) throw std::runtime_error("QuickJS-ng " + tag + " has no " + asset);
  auto digest = found->value("digest", Json());
  std::string text = digest.is_string() ? digest.get<std::string>() : "";
  const std::string prefix = "sha256:";
  // Another algorithm's prefix or a missing digest leaves this empty, and the length test below
  // then rejects it.
  auto hex = text.starts_with(prefix) ? text.substr(prefix.size()) : "";
  if (!isSha256Hex(hex))
    throw std::runtime_error("GitHub publishes no SHA-256 digest for " + asset);
  // The caller gets lower case whichever case the release used.
  std::transform(hex.begin(), hex.end(), hex.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return hex;
}

// The client is kept by reference and must outlive this object.
ScriptRuntime::ScriptRuntime(HostClient& client, Platform platform,
                             std::function<void(const Edit&)> change)
    : client_(client), platform_(std::move(platform)), change_(std::move(change)) {}

// Takes the paths by value: provide only borrows them, and they have to live in this coroutine's
// frame across its suspensions.
Task<std::string> ScriptRuntime::ensure(ToolPaths paths) {
  if (provided_) co_return *provided_;
  co_return co_await provide(paths);
}

Task<std::string> ScriptRuntime::provide(const ToolPaths& paths) {
  if (co_await client_.host().exists(paths.qjs)) {
    change_([&](RuntimeState& s) {
      s.qjs = paths.qjs;
      // No tag is known for the shipped file, so one left in the state from before is cleared.
      s.version.reset();
    });
    provided_ = paths.qjs;
    co_return paths.qjs;
  }
  auto tag = co_await recordedTag(paths.qjsRecord);
  // A file without a readable record counts as absent, since nothing tells which release it is.
  bool present = tag && co_await client_.host().exists(paths.fetchedQjs);
  if (present && *tag == kPinnedRuntimeRelease) {
    change_([&](RuntimeState& s) {
      s.qjs = paths.fetchedQjs;
      s.version = tag;
    });
    provided_ = paths.fetchedQjs;
    co_return paths.fetchedQjs;
  }
  // Clears the error and counters of an earlier attempt but leaves qjs and version as they are.
  change_([](RuntimeState& s) {
    s.installing = true;
    s.progress = 0;
    s.received = 0;
    s.total = 0;
    s.error.reset();
  });
  // Carries the failure out of the handler, because co_await is not allowed inside a catch block
  // and the cleanup below has to await.
  std::string message;
  try {
    auto asset = runtimeAsset(platform_);
    if (!asset)
      throw std::runtime_error("QuickJS-ng publishes no build for " + platform_.system + " " +
                               platform_.machine);
    co_await fetch(*asset, paths.fetchedQjs);
  } catch (const std::exception& error) {
    message = kRuntimeFailurePrefix + std::string(error.what());
  }
  if (!message.empty()) {
    // Whatever reached the staging file was not found good: it goes.
    try {
      // A failure to remove is swallowed so that the caller still learns why the fetch failed.
      co_await client_.host().removePath(stagedPath(paths.fetchedQjs));
    } catch (const std::exception&) {
    }
    change_([&](RuntimeState& s) {
      s.installing = false;
      s.error = message;
      if (present) {
        s.qjs = paths.fetchedQjs;
        s.version = tag;
      }
    });
    // The older build goes on serving, but provided_ stays empty, so the next call to ensure tries
    // the pinned release again.
    if (present) co_return paths.fetchedQjs;
    throw std::runtime_error(message);
  }
  // Must come after the fetch: with the new tag written first, a failed download would leave the
  // old file recorded as the pinned release, and the check above would accept it. If the work
  // stops between the two steps, the old tag merely causes another download.
  co_await client_.host().writeText(paths.qjsRecord,
                                    Json{{"version", kPinnedRuntimeRelease}}.dump());
  change_([&](RuntimeState& s) {
    s.qjs = paths.fetchedQjs;
    s.version = kPinnedRuntimeRelease;
    s.installing = false;
    s.progress = 100;
  });
  provided_ = paths.fetchedQjs;
  co_return paths.fetchedQjs;
}

// Gives none for an unreadable record, for JSON that is no object and for a version that is not
// text; provide treats all of these as nothing fetched yet.
Task<std::optional<std::string>> ScriptRuntime::recordedTag(const std::string& record) {
  auto text = co_await client_.host().readText(record);
  if (!text) co_return std::nullopt;
  auto json = parseJson(*text);
  if (!json.is_object() || !json.contains("version") || !json["version"].is_string())
    co_return std::nullopt;
  co_return json["version"].get<std::string>();
}

Task<void> ScriptRuntime::fetch(const std::string& asset, const std::string& target) {
  std::string tag = kPinnedRuntimeRelease;
  http::RequestOptions options;
  options.timeoutMs = 15000;
  options.headers = {{"Accept", "application/vnd.github+json"}};
  auto release =
      co_await http::getJson(std::string("https://") + catalogue::hosts::kGitHubApi + "/repos/" +
                                 kRuntimeRepository + "/releases/tags/" + tag,
                             options);
  StagedInstall install;
  install.url = std::string("https://") + catalogue::hosts::kGitHub + "/" + kRuntimeRepository +
                "/releases/download/" + tag + "/" + asset;
  install.target = target;
  // Throws when the release offers no usable digest, so the download below does not start without
  // one to compare against.
  install.sha256 = publishedDigest(release, asset, tag);
  install.name = "qjs";
  // Captures this, so the object must stay alive until the install ends. An unknown total is shown
  // as 0, while percentOf is given the optional itself.
  install.onProgress = [this](std::int64_t received, std::optional<std::int64_t> total) {
    change_([&](RuntimeState& s) {
      s.received = received;
      s.total = total.value_or(0);
      s.progress = percentOf(received, total);
    });
  };
  co_await installStaged(client_, std::move(install));
}

}  // namespace sondrel::pipeline
