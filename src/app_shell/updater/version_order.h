#pragma once
// Release versions compared part by part as numbers, so that 0.10.0 comes
// after 0.9.3.

#include <optional>
#include <string>
#include <vector>

namespace sondrel::updater {

// The numbers of a version such as "1.4.2" (a leading "v" is allowed); none
// when a part is missing or not a plain number.
std::optional<std::vector<unsigned long>> versionNumbers(const std::string& version);

// Below zero when `a` is older than `b`, zero when equal (missing trailing
// parts count as 0), above zero when newer. Both must be versions.
int compareVersions(const std::vector<unsigned long>& a, const std::vector<unsigned long>& b);

}  // namespace sondrel::updater
