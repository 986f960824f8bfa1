/*
 * Builds the answer for a chosen upload and writes an answer as JSON, with keys that depend on
 * whether it succeeded.
 */
#include "core/finder/source_match.h"

namespace sondrel::finder {

SourceMatch matchFound(const SourceCandidate& candidate, std::string matchedBy) {
  return {
      .ok = true, .url = candidate.url, .matchedBy = std::move(matchedBy), .candidate = candidate};
}

void to_json(Json& json, const SourceMatch& match) {
  json = Json::object();
  json["ok"] = match.ok;
  if (match.ok) {
    json["url"] = match.url;
    json["matchedBy"] = match.matchedBy;
    // A missing candidate or confidence is written as null, so a success has the same five keys
    // whatever it lacks.
    json["candidate"] = match.candidate ? Json(*match.candidate) : Json(nullptr);
    json["confidence"] = match.confidence ? Json(*match.confidence) : Json(nullptr);
  } else {
    json["failureClass"] = match.failureClass;
    json["message"] = match.message;
    json["candidates"] = match.candidates;
  }
}

}  // namespace sondrel::finder
