#pragma once
// Installs an unpacked update beside the installed program folder and swaps
// the two, keeping the previous folder until the new program has started.
//
//   <prefix>/lib/sondrel        the installed program folder
//   <prefix>/lib/sondrel.new    the package being unpacked
//   <prefix>/lib/sondrel.old    the previous version, kept until the new one runs

#include <string>

#include "app_shell/updater/folder_swap.h"

namespace sondrel::updater {

struct InstallPlaces {
  std::string installed;
  std::string programName;  // the program that must be in every package

  std::string incoming() const { return installed + ".new"; }
  std::string previous() const { return installed + ".old"; }
};

// Unpacks the package and swaps it in. On any failure nothing of the package
// remains and the installed folder is as it was. Throws HostError.
void installPackage(const std::string& archivePath, const InstallPlaces& places,
                    const FolderMoves& moves);

// Puts the previous folder back, after a new program failed to start.
void restorePrevious(const InstallPlaces& places, const FolderMoves& moves);

// Removes what an install left beside the installed folder: the previous
// version once the new one runs, and the remains of an interrupted install.
void removeInstallLeftovers(const InstallPlaces& places);

}  // namespace sondrel::updater
