/*
 * Holds the JSON that the core's serialisers write against the record declarations shared with the
 * page. Sample builders fill records completely, other samples are left bare, and one comparison
 * reports missing, undeclared and wrongly typed fields as text. Deliberately altered samples prove
 * that the comparison notices each kind of difference. The last tests require a sample or a listed
 * exemption for each declared record that isn't an alias, and an exact match with the page's
 * generated file.
 */
#include "core/app/page_records.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>

#include "core/app/page_api.h"
#include "core/app/page_records_typescript.h"
#include "core/catalogue/records.h"
#include "core/finder/source_match.h"
#include "core/pipeline/engine_manager.h"
#include "core/pipeline/queue_pause.h"
#include "core/pipeline/queue_records.h"
#include "core/pipeline/settings.h"
#include "tests/support/temp_folder.h"

namespace sondrel::app {
namespace {

using catalogue::Track;

// Fills the optional fields too. A declared field that never reaches the JSON is reported as
// missing, so a new one needs a value here. Pages and queue items reuse this track.
Track fullTrack() {
  Track track;
  track.id = "t1";
  track.title = "Night Song";
  track.artists = {{"Aster", "a1"}};
  track.album = "Night Songs";
  track.albumId = "b1";
  track.albumArtist = "Aster";
  track.durationMs = 201'000;
  track.cover = "https://i.example/cover.jpg";
  track.thumbnail = "https://i.example/thumb.jpg";
  track.trackNumber = 3;
  track.discNumber = 1;
  track.tracksCount = 12;
  track.explicit_ = false;
  track.date = "2020-05-01";
  track.year = 2020;
  track.isrc = "GBAAA2000001";
  track.preview = "https://p.example/t1.mp3";
  track.playcount = 1'000;
  track.direct = catalogue::DirectFile{"https://feed.example/e1.mp3", "e1.mp3"};
  return track;
}

// Fills fields without regard to the page's kind, so that one sample can reach all the declared
// ones.
catalogue::CataloguePage fullPage() {
  catalogue::CataloguePage page;
  page.kind = "search";
  page.key = "search:night";
  page.id = "p1";
  page.title = "night";
  page.subtitle = "Aster";
  page.image = "https://i.example/p.jpg";
  page.color = "#123456";
  page.year = 2020;
  page.total = 1;
  page.tracks = {fullTrack()};
  page.nextOffset = 50;
  page.verified = true;
  page.avatar = "https://i.example/a.jpg";
  page.monthlyListeners = 5;
  page.topTracks = std::vector<Track>{fullTrack()};
  page.author = "Aster";
  page.requested = "https://feed.example/rss";
  page.query = "night";
  page.artists = std::vector<catalogue::SearchArtist>{{"a1", "Aster", "https://i.example/a.jpg"}};
  page.albums = std::vector<catalogue::SearchAlbum>{{"b1", "Night Songs", "Aster · 2020", "x"}};
  return page;
}

// The values go in by position. Moving or inserting a member in the struct means changing this
// list, and two swapped texts would still compile.
finder::SourceCandidate fullCandidate() {
  return {"https://www.youtube.com/watch?v=x",
          "Night Song",
          201,
          {"Aster"},
          "Night Songs",
          9,
          "ytmusic",
          1};
}

// The state isn't set, so the struct's own default is what gets checked against the declared type.
pipeline::QueueItem fullItem() {
  pipeline::QueueItem item;
  item.key = "k1";
  item.batchId = "b1";
  item.track = fullTrack();
  item.number = 3;
  item.subfolder = "CD 1";
  item.speed = "1 MiB/s";
  item.path = "/music/a.mp3";
  item.sourceUrl = "https://www.youtube.com/watch?v=x";
  item.matchedBy = "ytmusic_song";
  item.matchConfidence = 0.9;
  item.error = "gone";
  item.failureClass = "no_match";
  item.candidates = std::vector<finder::SourceCandidate>{fullCandidate()};
  item.replaces = "k0";
  item.sourceCodec = "opus";
  item.sourceBitrate = 128'000;
  item.sourceRate = 48'000;
  item.removed = true;
  return item;
}

pipeline::Batch fullBatch() {
  pipeline::Batch batch;
  batch.id = "b1";
  batch.source = "https://open.spotify.com/album/b1";
  batch.title = "Night Songs";
  batch.cover = "https://i.example/cover.jpg";
  batch.folder = "/music/Night Songs";
  batch.cancelled = false;
  batch.keepInSync = true;
  batch.checkedAt = 1;
  batch.newCount = 2;
  batch.checkError = "offline";
  return batch;
}

// Serves twice: as a sample of its own and nested inside the engine's state.
pipeline::RuntimeState fullRuntime() {
  return {"/tools/qjs", "v0.10.1", false, 100, 10, 10, "x"};
}

// A page has a kind whatever else it lacks.
catalogue::CataloguePage barePage(std::string kind) {
  catalogue::CataloguePage page;
  page.kind = std::move(kind);
  return page;
}

// Has a failure, a message and candidates but no chosen source, and must therefore be written as
// SourceMissing.
finder::SourceMatch missing() {
  finder::SourceMatch match;
  match.failureClass = "no_match";
  match.message = "No matching recording was found.";
  match.candidates = {fullCandidate()};
  return match;
}

// Each record the core writes, every optional field filled, as the core's own
// serialisers write it.
std::vector<std::pair<std::string, Json>> fullRecords() {
  catalogue::ListSlice<Track> slice{{fullTrack()}, 50, 120};
  // The same C++ type as missing() returns, here with a chosen source, so one serialiser has to
  // produce two different records.
  finder::SourceMatch found = finder::matchFound(fullCandidate(), "ytmusic_song");
  found.confidence = 0.9;
  pipeline::EngineState engine{"/tools/yt-dlp", "2025.01.01", true, 5, 1, 20, "x", fullRuntime()};
  // Values convert to JSON as the pairs are built, so each goes through its own serialiser. The
  // pause, runtime and engine samples call theirs by name.
  return {
      {"ArtistRef", catalogue::ArtistRef{"Aster", "a1"}},
      {"DirectFile", catalogue::DirectFile{"https://feed.example/e1.mp3", "e1.mp3"}},
      {"Track", fullTrack()},
      {"SearchArtist", catalogue::SearchArtist{"a1", "Aster", "https://i.example/a.jpg"}},
      {"SearchAlbum", catalogue::SearchAlbum{"b1", "Night Songs", "Aster · 2020", "x"}},
      {"CataloguePage", fullPage()},
      {"Release", catalogue::Release{"b1", "Night Songs", "ALBUM", "x", 2020, 12}},
      {"ListSlice", slice},
      {"Placement", catalogue::Placement{1, 3, "CD 1"}},
      {"SourceCandidate", fullCandidate()},
      {"Batch", fullBatch()},
      {"QueueItem", fullItem()},
      {"EnqueueCounts", pipeline::EnqueueCounts{2, 1}},
      {"QueuePause", pipeline::pauseJson(pipeline::QueuePause{"rate_limited", 1'000})},
      {"SyncReport", pipeline::SyncReport{"b1", "Night Songs", 2, 1, "offline"}},
      {"Settings", pipeline::defaultSettings(Dirs{"/data", "/tools", "/res", "/music", "/tmp"})},
      {"RuntimeState", fullRuntime().toJson()},
      {"EngineState", engine.toJson()},
      {"SourceFound", found},
      {"SourceMissing", missing()},
  };
}

// Records whose JSON is put together where a command answers, not by a
// serialiser of their own, and those the page only sends.
const std::set<std::string> kNotSampled = {
    "PlacedTrack",  "QueueState",  "QueueDelta",  "Versioned",   "PlaySource",
    "LyricLine",    "TrackLyrics", "Notice",      "UpdateFound", "SelfTestRequest",
    "DecodedAudio", "TagFields",   "EncodedFile", "FetchProbe",
};

// How `json` differs from the declaration: keys on one side only, values of
// another type. With `everyField`, an optional field the JSON lacks counts too.
std::string drift(const RecordDecl& record, const Json& json, bool everyField) {
  // Returns at once, because the field lookups below make sense only for an object.
  if (!json.is_object()) return " not an object";
  // Collects all differences, each with a leading space, so one run shows everything that drifted.
  // An empty text means agreement.
  std::string found;
  std::set<std::string> declared;
  for (const FieldDecl& field : record.fields) {
    // Noted before the presence check, so the set holds all declared names when the JSON's own
    // keys are checked below.
    declared.insert(field.name);
    auto value = json.find(field.name);
    if (value == json.end()) {
      // A required field counts as missing in either mode. An optional one such as `isrc` counts
      // only when a full sample is expected.
      if (everyField || !field.optional) found += " missing " + field.name;
    } else if (!fitsType(*value, field.type)) {
      found += " " + field.name + " is not " + field.type;
    }
  }
  // The reverse direction: keys that were written but never declared, such as an added `lyrics`.
  for (const auto& [key, value] : json.items())
    if (!declared.count(key)) found += " undeclared " + key;
  return found;
}

std::string driftOf(const std::string& name, const Json& json, bool everyField = true) {
  const RecordDecl* record = findPageRecord(name);
  // An unknown name gives a text instead of an empty result, so a mistyped record name fails its
  // test.
  return record ? drift(*record, json, everyField) : " no declaration";
}

TEST(PageRecords, TheCoresJsonIsTheDeclaredRecord) {
  for (const auto& [name, json] : fullRecords()) EXPECT_EQ(driftOf(name, json), "") << name;
}

TEST(PageRecords, ARecordWithoutValuesLeavesOutOnlyOptionalFields) {
  // Default-built values leave their optional members empty, so what is still written must cover
  // the required fields. A default match has no source, which is why it stands here as
  // SourceMissing and SourceFound has no bare form.
  const std::vector<std::pair<std::string, Json>> bare = {
      {"ArtistRef", catalogue::ArtistRef{}},
      {"Track", Track{}},
      {"SearchArtist", catalogue::SearchArtist{}},
      {"CataloguePage", barePage("album")},
      {"CataloguePage", barePage("artist")},
      {"Release", catalogue::Release{}},
      {"Placement", catalogue::Placement{}},
      {"SourceCandidate", finder::SourceCandidate{}},
      {"Batch", pipeline::Batch{}},
      {"QueueItem", pipeline::QueueItem{}},
      {"QueuePause", pipeline::pauseJson(pipeline::QueuePause{"bot_block", std::nullopt})},
      {"SyncReport", pipeline::SyncReport{}},
      {"RuntimeState", pipeline::RuntimeState{}.toJson()},
      {"EngineState", pipeline::EngineState{}.toJson()},
      {"SourceMissing", finder::SourceMatch{}},
  };
  // Passing false accepts absent optional fields, but undeclared keys and wrong types still count.
  for (const auto& [name, json] : bare) EXPECT_EQ(driftOf(name, json, false), "") << name;
}

TEST(PageRecords, TheComparisonSeesAFieldOnOneSideOnly) {
  // Each variant is copied from the same full track and changed in one place, so the expected text
  // names exactly that difference.
  Json track = fullTrack();
  Json extra = track;
  extra["lyrics"] = "la la";
  EXPECT_EQ(driftOf("Track", extra), " undeclared lyrics");
  Json fewer = track;
  fewer.erase("isrc");
  EXPECT_EQ(driftOf("Track", fewer), " missing isrc");
  EXPECT_EQ(driftOf("Track", fewer, false), "");
  Json retyped = track;
  // The year stays present but becomes text, which tells a wrong type apart from a missing field.
  retyped["year"] = "2020";
  EXPECT_EQ(driftOf("Track", retyped), " year is not number");
  Json state = fullItem();
  // "paused" is a string, yet it is refused: the check looks through the name ItemState to the
  // values it allows.
  state["state"] = "paused";
  EXPECT_EQ(driftOf("QueueItem", state), " state is not ItemState");
}

TEST(PageRecords, EveryRecordTheCoreWritesHasASample) {
  std::set<std::string> sampled;
  for (const auto& [name, json] : fullRecords()) sampled.insert(name);
  for (const RecordDecl& record : pageRecords()) {
    // Declarations with an alias are exempt, so only the others need a sample or a place in
    // kNotSampled.
    if (!record.alias.empty()) continue;
    // A newly declared record fails here until it is added to one of the two lists, so it can't go
    // unchecked unnoticed.
    EXPECT_TRUE(sampled.count(record.name) || kNotSampled.count(record.name))
        << record.name << " has no sample here";
  }
}

TEST(PageRecords, ThePagesRecordsAreTheCoresDeclarations) {
  const char* source = std::getenv("SONDREL_SOURCE_DIR");
  ASSERT_TRUE(source);
  std::string page = testing::readWholeFile(std::string(source) + "/" + kPageRecordsFile);
  // Compares the whole text, so a difference in spacing or order fails too. A plain truth check
  // keeps both long texts out of the failure message.
  EXPECT_TRUE(page == pageRecordsTypeScript())
      << kPageRecordsFile << " differs from the core's declarations: run `make page-api`";
}

}  // namespace
}  // namespace sondrel::app
