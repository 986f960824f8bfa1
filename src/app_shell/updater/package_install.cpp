/*
 * Unpacks a package beside the installed folder, checks it and swaps it in, or swaps the previous
 * folder back. Nothing touches the installed folder until the package is fully unpacked and its
 * program found.
 */
#include "app_shell/updater/package_install.h"

#include <unistd.h>

#include <filesystem>

#include "app_shell/updater/package_unpack.h"
#include "host/host.h"

namespace sondrel::updater {
namespace fs = std::filesystem;

namespace {

void removeFolder(const std::string& path) {
  std::error_code error;
  // A folder that does not exist is no error here.
  fs::remove_all(path, error);
  if (error) throw HostError(error.message());
}

void requireProgram(const InstallPlaces& places) {
  auto program = places.incoming() + "/" + places.programName;
  std::error_code error;
  if (!fs::is_regular_file(program, error) || ::access(program.c_str(), X_OK) != 0)
    throw HostError("the update package holds no " + places.programName + " program");
}

}  // namespace

void installPackage(const std::string& archivePath, const InstallPlaces& places,
                    const FolderMoves& moves) {
  // create_directory accepts an existing folder without an error, and the swap needs the previous
  // name free, so both must be cleared first.
  removeInstallLeftovers(places);
  std::error_code error;
  fs::create_directory(places.incoming(), error);
  if (error) throw HostError(error.message());
  try {
    unpackPackage(archivePath, places.incoming());
    requireProgram(places);
    swapFolders(places.installed, places.incoming(), places.previous(), moves);
  } catch (...) {
    std::error_code ignored;
    // A failed cleanup is ignored so that the original error reaches the caller.
    fs::remove_all(places.incoming(), ignored);
    throw;
  }
}

void restorePrevious(const InstallPlaces& places, const FolderMoves& moves) {
  // The replaced version moves to the incoming name and is deleted from there.
  swapFolders(places.installed, places.previous(), places.incoming(), moves);
  removeFolder(places.incoming());
}

void removeInstallLeftovers(const InstallPlaces& places) {
  removeFolder(places.incoming());
  removeFolder(places.previous());
}

}  // namespace sondrel::updater
