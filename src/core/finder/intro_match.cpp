/*
 * Picks the best-ranked video from the artist's own channel that carries the title and runs longer
 * than the plain tolerance but within introAllowance.
 */
#include "core/finder/intro_match.h"

#include "core/finder/variant_tags.h"

namespace sondrel::finder {

namespace {
constexpr std::int64_t kTolerance = 15;
}

std::optional<SourceCandidate> introMatch(const GuardContext& context,
                                          const std::vector<std::string>& names,
                                          const Candidates& admitted) {
  std::int64_t duration = context.track().duration;
  if (duration == 0) return std::nullopt;
  TagSet trackTags = variantTags(context.track().title);
  std::optional<SourceCandidate> first;
  for (const auto& candidate : admitted) {
    if (!usable(candidate)) continue;
    Upload upload = context.read(candidate);
    bool holdsTitle = upload.fit == TitleFitKind::exact || upload.fit == TitleFitKind::whole;
    if (!holdsTitle || !upload.ownChannel || !upload.difference) continue;
    std::int64_t d = *upload.difference;
    // An own-channel title with a video word allows 90 s, so d must be 16 to 90; without such a
    // word the allowance is 0 and the upload is skipped.
    if (d <= kTolerance || d > introAllowance(upload, duration)) continue;
    if (!judgeTags(trackTags, candidate.title, names, false).extra.empty()) continue;
    // The list need not be in rank order; among equal ranks the earlier entry stays.
    if (!first || candidate.rank < first->rank) first = candidate;
  }
  return first;
}

}  // namespace sondrel::finder
