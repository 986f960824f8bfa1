/*
 * Carries an update from check through download and install to restart, each step leaving in a
 * member what the next one needs: offer_, then downloaded_, then installed_. Download and install
 * throw HostError when the step before them has left nothing. Blocking file work goes through
 * offload with copies of the members, while the members themselves change only in the methods
 * here.
 */
#include "app_shell/updater/updater.h"

#include <unistd.h>

#include <filesystem>

#include "app_shell/updater/process_restart.h"
#include "app_shell/updater/version_order.h"
#include "core/runtime/blocking.h"
#include "core/runtime/http.h"

namespace sondrel::updater {
namespace fs = std::filesystem;

namespace {

// "<prefix>/lib/sondrel", writable together with the folder that holds it,
// since the install renames it.
bool isOwnInstall(const fs::path& folder) {
  if (folder.filename() != "sondrel" || folder.parent_path().filename() != "lib") return false;
  return ::access(folder.string().c_str(), W_OK) == 0 &&
         ::access(folder.parent_path().string().c_str(), W_OK) == 0;
}

}  // namespace

Updater::Updater(Host& host, UpdaterConfig config, FolderMoves moves)
    : host_(host), config_(std::move(config)), moves_(std::move(moves)) {
  auto program = fs::path(config_.programPath);
  // For "/opt/x/lib/sondrel/app" the places are the folder "/opt/x/lib/sondrel" and the program
  // name "app".
  places_ = {program.parent_path().string(), program.filename().string()};
}

bool Updater::updatesItself() const {
  return !config_.publicKey.empty() && isOwnInstall(places_.installed);
}

Task<std::optional<FoundUpdate>> Updater::check() {
  if (!updatesItself()) co_return std::nullopt;
  // Parsed once and kept. offer_ is set only after this line, so the later steps may use *key_
  // without testing it.
  if (!key_) key_ = parseMinisignKey(config_.publicKey);
  auto current = versionNumbers(config_.currentVersion);
  if (!current) throw HostError("the running version is not a version: " + config_.currentVersion);

  auto offer = readManifest(co_await http::getText(config_.manifestUrl), config_.platform);
  // An older version is never offered: that would be a downgrade.
  if (compareVersions(offer.numbers, *current) <= 0) {
    // Drops what an earlier check found, so download() cannot fetch an offer this check no longer
    // makes.
    offer_.reset();
    co_return std::nullopt;
  }
  FoundUpdate found{offer.version, config_.currentVersion, offer.notes};
  offer_ = std::move(offer);
  co_return found;
}

Task<std::int64_t> Updater::download() {
  if (!offer_) throw HostError("no update has been found to download");
  // A copy, because another check may replace or reset offer_ while the download is suspended. The
  // version is copied out separately since the lambda takes `offer` by move.
  auto offer = *offer_;
  auto version = offer.version;
  co_return co_await fetches_.get(version,
                                  [this, offer = std::move(offer)] { return fetch(offer); });
}

// `offer` is taken by value so that the coroutine owns it across its suspensions.
Task<std::int64_t> Updater::fetch(UpdateOffer offer) {
  auto folder = (co_await host_.dirs()).temp + "/update";
  auto path = folder + "/sondrel-" + offer.version + ".tar.gz";
  co_await offload([folder] {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  });
  auto size =
      co_await host_.download({"update-" + offer.version, offer.url, path, {}, {}, offer.maxBytes});
  try {
    co_await offload([key = *key_, signature = offer.signature, path] {
      verifyMinisignFile(key, signature, path);
    });
  } catch (...) {
    std::error_code ignored;
    fs::remove(path, ignored);
    throw;
  }
  // Reached only once the signature has held; on failure the file is deleted and downloaded_ stays
  // as it was.
  downloaded_ = Downloaded{std::move(offer), path};
  co_return size;
}

Task<void> Updater::install() {
  if (installed_) co_return;
  if (!downloaded_) throw HostError("no update has been downloaded to install");
  if (installing_) throw HostError("the update is already being installed");
  // Set before the first suspension, so a second install() arriving meanwhile is refused. Both
  // ways out clear it, which lets a failed install be tried again.
  installing_ = true;
  try {
    // Checked again: the file sat in the temporary folder since.
    co_await offload([key = *key_, downloaded = *downloaded_, places = places_, moves = moves_] {
      verifyMinisignFile(key, downloaded.offer.signature, downloaded.path);
      installPackage(downloaded.path, places, moves);
    });
  } catch (...) {
    installing_ = false;
    throw;
  }
  installing_ = false;
  installed_ = true;
}

void Updater::restart() {
  try {
    replaceProcess(config_.programPath);
  } catch (const HostError&) {
    // Without an install there is nothing to put back. Clearing installed_ afterwards matters
    // because install() returns at once while it is set.
    if (installed_) {
      restorePrevious(places_, moves_);
      installed_ = false;
    }
    throw;
  }
}

Task<void> Updater::finishStart() {
  // Asks for the folder alone, not updatesItself(), so leftovers are cleared even in a build
  // without a public key.
  if (!isOwnInstall(places_.installed)) co_return;
  try {
    co_await offload([places = places_] { removeInstallLeftovers(places); });
  } catch (const HostError&) {
    // Left for the next install, which clears the same folders first.
  }
}

}  // namespace sondrel::updater
