#pragma once
// Unpacks an update package (a .tar.gz of the program's folder) into a fresh
// folder. Every entry is checked before anything of it is written: a path
// that is absolute or climbs with "..", a link whose target is absolute or
// climbs, or anything but a file, folder or link refuses the whole package.
// Since no link may climb, nothing written through links leaves the folder.

#include <string>

namespace sondrel::updater {

// Throws HostError; what was unpacked so far stays for the caller to remove.
void unpackPackage(const std::string& archivePath, const std::string& folder);

}  // namespace sondrel::updater
