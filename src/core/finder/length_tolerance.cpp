#include "core/finder/length_tolerance.h"

#include <cstdlib>
#include <map>

#include "core/finder/candidate_rules.h"

namespace sondrel::finder {

namespace {

constexpr std::int64_t kFileSlack = 5;
constexpr std::int64_t kTitleTolerance = 15;

}  // namespace

std::optional<std::int64_t> fileLengthTolerance(const std::string& matchedBy,
                                                std::optional<std::int64_t> statedDifference) {
  static const std::map<std::string, std::int64_t> byLength = {
      {"live", 25}, {"artist+duration", 2}, {"artist identity+duration", 2}};
  if (auto found = byLength.find(matchedBy); found != byLength.end()) {
    return found->second + kFileSlack;
  }
  if (matchedBy != "ytmusic" && matchedBy != "ytmusic+identity" && matchedBy != "youtube") {
    return std::nullopt;
  }
  // A pick beyond the plain tolerance, or one whose listed length is not at
  // hand, may be a video that runs longer by its intro.
  bool plain = statedDifference && std::llabs(*statedDifference) <= kTitleTolerance;
  return (plain ? kTitleTolerance : kOfficialExtra) + kFileSlack;
}

}  // namespace sondrel::finder
