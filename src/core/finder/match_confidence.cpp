/*
 * Scores a pick as a weighted sum of four marks from 0 to 1, for artist, length, title and
 * strategy. matchConfidence reads the candidate through the context and has one helper judge each
 * mark. It then takes off a penalty for a broken tie and rounds to two decimals.
 */
#include "core/finder/match_confidence.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

namespace sondrel::finder {

namespace {

// The four weights add up to 1, which keeps the score within 0 to 1; changing one needs a matching
// change in another.
constexpr double kArtistWeight = 0.35;
constexpr double kLengthWeight = 0.25;
constexpr double kTitleWeight = 0.25;
constexpr double kStrategyWeight = 0.15;
constexpr double kTiePenalty = 0.15;

double artistEvidence(const Upload& upload) {
  if (upload.credit == Credit::ours) return 1.0;
  if (upload.credit == Credit::someoneElse) return 0.0;
  if (upload.mentioned) return 0.8;
  return 0.3;  // nobody named: a fan's upload, or anyone's song
}

// Full marks within 2 seconds, half at the ladder's 15, little beyond (an
// official video's intro, a live take's applause).
double lengthEvidence(const Upload& upload) {
  if (!upload.difference) return 0.0;
  std::int64_t d = std::llabs(*upload.difference);
  if (d <= 2) return 1.0;
  // Falls in a straight line from 1.0 at 2 s to 0.5 at 15 s; 8 s gives about 0.77.
  if (d <= 15) return 1.0 - 0.5 * static_cast<double>(d - 2) / 13.0;
  return 0.3;
}

double titleEvidence(const Upload& upload) {
  switch (upload.fit) {
    case TitleFitKind::exact:
      return 1.0;
    case TitleFitKind::whole:
      return 0.8;
    case TitleFitKind::partial:
      return 0.4;
    case TitleFitKind::absent:
      return 0.2;  // matched by length: the title was not compared
  }
  return 0.0;
}

double strategyEvidence(const std::string& matchedBy) {
  static const std::map<std::string, double> strategies = {
      {"ytmusic", 1.0}, {"ytmusic+identity", 0.85}, {"youtube", 0.8},
      {"live", 0.6},    {"artist+duration", 0.5},   {"artist identity+duration", 0.4}};
  auto found = strategies.find(matchedBy);
  // A strategy missing from the table gets a middling 0.5 rather than 0.
  return found == strategies.end() ? 0.5 : found->second;
}

}  // namespace

double matchConfidence(const GuardContext& context, const SourceCandidate& candidate,
                       const std::string& matchedBy, bool brokenTie) {
  Upload upload = context.read(candidate);
  double score = kArtistWeight * artistEvidence(upload) + kLengthWeight * lengthEvidence(upload) +
                 kTitleWeight * titleEvidence(upload) +
                 kStrategyWeight * strategyEvidence(matchedBy);
  // The sum can be as low as 0.11, less than the penalty, hence the floor at 0.
  if (brokenTie) score = std::max(0.0, score - kTiePenalty);
  return std::round(score * 100.0) / 100.0;
}

}  // namespace sondrel::finder
