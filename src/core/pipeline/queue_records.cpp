/*
 * Turns the queue's records into JSON objects and back, one overload per record type. The readers
 * first reset the record, then take each field through a typed helper and use a default where the
 * helper yields nothing, so one odd field does not cost the rest of the record. The writers leave
 * out an optional field that holds nothing, save a batch's cover, and the readers bring it back as
 * empty. Key names must therefore match between the two directions.
 */
#include "core/pipeline/queue_records.h"

#include "core/runtime/json_path.h"

namespace sondrel::pipeline {
namespace {

// Tests whether a value is present, not what it is: a newCount of 0 or a flag of false is still
// written, and only an empty optional leaves the key out.
template <class T>
void put(Json& json, const char* name, const std::optional<T>& value) {
  if (value) json[name] = *value;
}

}  // namespace

// The four working states, from queued to encoding, give false, and so does any text that is no
// known state. The constants are char pointers, but with a std::string on the left the comparison
// is by content.
bool isTerminal(const std::string& state) {
  return state == itemState::done || state == itemState::skipped || state == itemState::failed ||
         state == itemState::cancelled;
}

void to_json(Json& json, const Batch& batch) {
  json = Json::object();
  json["id"] = batch.id;
  put(json, "source", batch.source);
  json["title"] = batch.title;
  // Unlike the other optionals, the key stays and carries null. Both branches are spelled as Json
  // because the conditional needs one common type.
  json["cover"] = batch.cover ? Json(*batch.cover) : Json(nullptr);
  json["createdAt"] = batch.createdAt;
  json["done"] = batch.done;
  json["folder"] = batch.folder;
  put(json, "cancelled", batch.cancelled);
  put(json, "keepInSync", batch.keepInSync);
  put(json, "checkedAt", batch.checkedAt);
  put(json, "newCount", batch.newCount);
  put(json, "checkError", batch.checkError);
}

void from_json(const Json& json, Batch& batch) {
  batch = {};
  batch.id = textOf(jsonAt(json, "id")).value_or("");
  batch.source = textOf(jsonAt(json, "source"));
  batch.title = textOf(jsonAt(json, "title")).value_or("");
  batch.cover = textOf(jsonAt(json, "cover"));
  batch.createdAt = integerOf(jsonAt(json, "createdAt")).value_or(0);
  batch.done = flagOf(jsonAt(json, "done")).value_or(false);
  batch.folder = textOf(jsonAt(json, "folder")).value_or("");
  batch.cancelled = flagOf(jsonAt(json, "cancelled"));
  batch.keepInSync = flagOf(jsonAt(json, "keepInSync"));
  // Set from nowMs() by the source check, hence the 64-bit field and reader; the count below fits
  // an int.
  batch.checkedAt = integerOf(jsonAt(json, "checkedAt"));
  batch.newCount = integerAs<int>(jsonAt(json, "newCount"));
  batch.checkError = textOf(jsonAt(json, "checkError"));
}

void to_json(Json& json, const QueueItem& item) {
  json = Json::object();
  json["key"] = item.key;
  json["batchId"] = item.batchId;
  json["track"] = item.track;
  json["index"] = item.index;
  put(json, "number", item.number);
  put(json, "subfolder", item.subfolder);
  json["format"] = item.format;
  json["state"] = item.state;
  json["progress"] = item.progress;
  put(json, "speed", item.speed);
  put(json, "path", item.path);
  json["attempts"] = item.attempts;
  put(json, "sourceUrl", item.sourceUrl);
  put(json, "matchedBy", item.matchedBy);
  put(json, "matchConfidence", item.matchConfidence);
  put(json, "error", item.error);
  put(json, "failureClass", item.failureClass);
  put(json, "candidates", item.candidates);
  put(json, "replaces", item.replaces);
  put(json, "sourceCodec", item.sourceCodec);
  put(json, "sourceBitrate", item.sourceBitrate);
  put(json, "sourceRate", item.sourceRate);
  put(json, "removed", item.removed);
}

void from_json(const Json& json, QueueItem& item) {
  // Needed for the fields assigned only under a condition below (track, matchConfidence,
  // candidates, removed): without the reset a reused item would keep its earlier values there.
  item = {};
  item.key = textOf(jsonAt(json, "key")).value_or("");
  item.batchId = textOf(jsonAt(json, "batchId")).value_or("");
  if (jsonAt(json, "track").is_object()) item.track = jsonAt(json, "track").get<catalogue::Track>();
  item.index = integerAs<int>(jsonAt(json, "index")).value_or(0);
  item.number = integerAs<int>(jsonAt(json, "number"));
  item.subfolder = textOf(jsonAt(json, "subfolder"));
  item.format = textOf(jsonAt(json, "format")).value_or("mp3");
  // An item stored without a state starts over as queued. A text that is there is taken as it
  // stands, without a check against the known states.
  item.state = textOf(jsonAt(json, "state")).value_or(itemState::queued);
  item.progress = integerAs<int>(jsonAt(json, "progress")).value_or(0);
  item.speed = textOf(jsonAt(json, "speed"));
  item.path = textOf(jsonAt(json, "path"));
  item.attempts = integerAs<int>(jsonAt(json, "attempts")).value_or(0);
  item.sourceUrl = textOf(jsonAt(json, "sourceUrl"));
  item.matchedBy = textOf(jsonAt(json, "matchedBy"));
  // Integers count as numbers too, so a stored 1 reads as 1.0.
  if (jsonAt(json, "matchConfidence").is_number())
    item.matchConfidence = jsonAt(json, "matchConfidence").get<double>();
  item.error = textOf(jsonAt(json, "error"));
  item.failureClass = textOf(jsonAt(json, "failureClass"));
  // Anything but an array leaves the optional empty, which stays distinct from a list with no
  // entries.
  if (jsonAt(json, "candidates").is_array())
    item.candidates = catalogue::listFromJson<finder::SourceCandidate>(jsonAt(json, "candidates"));
  item.replaces = textOf(jsonAt(json, "replaces"));
  item.sourceCodec = textOf(jsonAt(json, "sourceCodec"));
  item.sourceBitrate = integerOf(jsonAt(json, "sourceBitrate"));
  item.sourceRate = integerAs<int>(jsonAt(json, "sourceRate"));
  // Stored false becomes none, because the sync code asks whether the optional is set and not what
  // it holds: an optional holding false would pass there for a removed track.
  if (flagOf(jsonAt(json, "removed")).value_or(false)) item.removed = true;
}

void from_json(const Json& json, EnqueueRequest& request) {
  request = {};
  request.source = textOf(jsonAt(json, "source"));
  request.title = textOf(jsonAt(json, "title")).value_or("");
  request.cover = textOf(jsonAt(json, "cover"));
  request.tracks = catalogue::listFromJson<catalogue::Track>(jsonAt(json, "tracks"));
  // Without an array the request has no placement at all, rather than an empty one.
  if (jsonAt(json, "placement").is_array())
    request.placement = catalogue::listFromJson<catalogue::Placement>(jsonAt(json, "placement"));
  if (jsonAt(json, "sources").is_object()) {
    // Entries whose value does not read as text are dropped one by one; the others are kept under
    // their key.
    for (const auto& [id, url] : jsonAt(json, "sources").items())
      if (auto text = textOf(url)) request.sources[id] = *text;
  }
  request.force = flagOf(jsonAt(json, "force")).value_or(false);
  request.format = textOf(jsonAt(json, "format"));
}

void to_json(Json& json, const SyncReport& report) {
  json = Json{{"batchId", report.batchId},
              {"title", report.title},
              {"added", report.added},
              {"removed", report.removed}};
  put(json, "error", report.error);
}

void to_json(Json& json, const EnqueueCounts& counts) {
  // A braced list of pairs that each start with a string becomes an object: 3 queued and 1 skipped
  // give {"queued":3,"skipped":1}.
  json = Json{{"queued", counts.queued}, {"skipped", counts.skipped}};
}

}  // namespace sondrel::pipeline
