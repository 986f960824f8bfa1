/*
 * Loads tracks whose right videos are known and turns each JSON entry into a LabelledTrack. The
 * first set holds short records, which are expanded into the sites' nested answers; the held-out
 * sets hold whole answers, which are passed on as stored. Both go through the same loader, where
 * Shape selects the path. The finder's own parsers then read the answers to collect titles by
 * video id, so the shapes built here have to stay readable to those parsers.
 */
#include "tests/unit/finder/labelled_set.h"

#include <filesystem>

#include "core/finder/search_answers.h"
#include "tests/unit/finder/fixture_files.h"

namespace sondrel::finder::testing {

namespace {

Json runs(Json list) {
  return Json{{"runs", std::move(list)}};
}

Json column(Json runList) {
  return Json{{"musicResponsiveListItemFlexColumnRenderer", {{"text", runs(std::move(runList))}}}};
}

// The page type buried in the endpoint marks a run as an artist or an album; plain() runs, such as
// views and length, carry no such mark.
Json linked(const std::string& text, const char* pageType) {
  return Json{{"text", text},
              {"navigationEndpoint",
               {{"browseEndpoint",
                 {{"browseEndpointContextSupportedConfigs",
                   {{"browseEndpointContextMusicConfig", {{"pageType", pageType}}}}}}}}}};
}

Json plain(const std::string& text) {
  return Json{{"text", text}};
}

// A missing key reads as empty text, so optional fields need no check by the caller.
std::string textAt(const Json& record, const char* key) {
  return record.contains(key) ? record[key].get<std::string>() : std::string();
}

// "Artist & Other • Album • 3:34" for a song, "Uploader • 1.2M views • 4:01"
// for a video.
Json detailRuns(const Json& result) {
  Json list = Json::array();
  // Adds a bullet only when something precedes it, so a record with neither artists nor uploader
  // doesn't start with one.
  auto separator = [&] {
    if (!list.empty()) list.push_back(plain(" • "));
  };
  // Artists take precedence: an uploader is used only when the record has no artists key.
  if (result.contains("artists")) {
    for (std::size_t i = 0; i < result["artists"].size(); ++i) {
      if (i > 0) list.push_back(plain(" & "));
      list.push_back(linked(result["artists"][i].get<std::string>(), "MUSIC_PAGE_TYPE_ARTIST"));
    }
  } else if (result.contains("uploader")) {
    list.push_back(plain(textAt(result, "uploader")));
  }
  if (result.contains("album")) {
    separator();
    list.push_back(linked(textAt(result, "album"), "MUSIC_PAGE_TYPE_ALBUM"));
  }
  if (result.contains("views")) {
    separator();
    list.push_back(plain(textAt(result, "views")));
  }
  separator();
  list.push_back(plain(textAt(result, "length")));
  return list;
}

}  // namespace

Json musicSearchAnswer(const Json& results) {
  Json items = Json::array();
  for (const auto& result : results) {
    Json columns = Json::array(
        {column(Json::array({plain(textAt(result, "title"))})), column(detailRuns(result))});
    // Play counts get a third column of their own, after title and details, and only if the record
    // has them. The value must be a string, as plain() takes text.
    if (result.contains("plays")) columns.push_back(column(Json::array({plain(result["plays"])})));
    items.push_back({{"musicResponsiveListItemRenderer",
                      {{"playlistItemData", {{"videoId", textAt(result, "id")}}},
                       {"flexColumns", std::move(columns)}}}});
  }
  Json shelf = {{"musicShelfRenderer", {{"contents", std::move(items)}}}};
  return Json{
      {"contents",
       {{"tabbedSearchResultsRenderer",
         {{"tabs", Json::array({{{"tabRenderer",
                                  {{"content",
                                    {{"sectionListRenderer",
                                      {{"contents", Json::array({std::move(shelf)})}}}}}}}}})}}}}}};
}

Json videoSearchAnswer(const Json& results) {
  Json items = Json::array();
  for (const auto& result : results) {
    // Each field is written even if the record lacks it, so a missing length or view count becomes
    // empty text and not an absent node.
    items.push_back({{"videoRenderer",
                      {{"videoId", textAt(result, "id")},
                       {"title", runs(Json::array({plain(textAt(result, "title"))}))},
                       {"lengthText", {{"simpleText", textAt(result, "length")}}},
                       {"ownerText", runs(Json::array({plain(textAt(result, "channel"))}))},
                       {"viewCountText", {{"simpleText", textAt(result, "views")}}}}}});
  }
  Json section = {{"itemSectionRenderer", {{"contents", std::move(items)}}}};
  return Json{
      {"contents",
       {{"twoColumnSearchResultsRenderer",
         {{"primaryContents",
           {{"sectionListRenderer", {{"contents", Json::array({std::move(section)})}}}}}}}}}};
}

namespace {

// Spotify's answer to an artist search that lists these ids.
Json artistSearchAnswer(const std::vector<std::string>& ids) {
  Json items = Json::array();
  for (const auto& id : ids) items.push_back({{"data", {{"uri", "spotify:artist:" + id}}}});
  return Json{{"artists", {{"items", std::move(items)}}}};
}

// The searchV2 object, whether the answer was kept whole or in part.
Json searchObject(const Json& answer) {
  // Peels one layer per call: {"data": {"searchV2": X}}, {"searchV2": X} and a bare X all end up
  // as X.
  if (answer.contains("data")) return searchObject(answer["data"]);
  if (answer.contains("searchV2")) return answer["searchV2"];
  return answer;
}

// Keys are the ids after "v=", the same form as the ids in expected. An id seen again takes the
// later title.
void collectTitles(const Candidates& results, std::map<std::string, std::string>& titles) {
  for (const auto& result : results)
    titles[result.url.substr(result.url.find("v=") + 2)] = result.title;
}

enum class Shape { records, answers };

// An entry must have track, youtube, ytmusic and expect, which are read without a check. The keys
// family, note, youtubeTitleOnly and spotify may be left out.
LabelledTrack labelledTrack(const Json& entry, Shape shape) {
  LabelledTrack labelled;
  labelled.track = entry["track"].get<catalogue::Track>();
  // The key is what follows the first dash, so an id "set-c7" is reported as "c7"; an id without a
  // dash is used whole.
  std::size_t dash = labelled.track.id.find('-');
  labelled.key = dash == std::string::npos ? labelled.track.id : labelled.track.id.substr(dash + 1);
  labelled.family = textAt(entry, "family");
  labelled.note = textAt(entry, "note");
  const Json& video = entry["youtube"];
  // Entries without a separate title-alone answer reuse the artist-and-title one, so
  // titleOnlyAnswer is filled either way.
  const Json& titleOnly = entry.contains("youtubeTitleOnly") ? entry["youtubeTitleOnly"] : video;
  if (shape == Shape::records) {
    labelled.musicAnswer = musicSearchAnswer(entry["ytmusic"]);
    labelled.videoAnswer = videoSearchAnswer(video);
    labelled.titleOnlyAnswer = videoSearchAnswer(titleOnly);
  } else {
    labelled.musicAnswer = entry["ytmusic"];
    labelled.videoAnswer = video;
    labelled.titleOnlyAnswer = titleOnly;
  }
  // Runs after the answers are set, as it parses them back. The title-alone answer is read last,
  // so its title stands where an id occurs in several answers.
  collectTitles(youTubeMusicCandidates(labelled.musicAnswer), labelled.titles);
  collectTitles(youTubeCandidates(labelled.videoAnswer), labelled.titles);
  collectTitles(youTubeCandidates(labelled.titleOnlyAnswer), labelled.titles);
  if (entry.contains("spotify")) {
    for (const auto& [text, value] : entry["spotify"].items()) {
      labelled.spotifyAnswers[text] =
          shape == Shape::records ? artistSearchAnswer(value.get<std::vector<std::string>>())
                                  : searchObject(value);
    }
  }
  // Any value other than an array, such as null, leaves expected empty, which means that no result
  // is the right one.
  if (entry["expect"].is_array()) {
    labelled.expected = entry["expect"].get<std::set<std::string>>();
  }
  return labelled;
}

std::vector<LabelledTrack> loaded(const std::string& relative, Shape shape) {
  Json document = Json::parse(sondrel::testing::fixtureText(relative));
  std::vector<LabelledTrack> set;
  for (const auto& entry : document["tracks"]) set.push_back(labelledTrack(entry, shape));
  return set;
}

}  // namespace

std::vector<LabelledTrack> loadLabelledSet() {
  return loaded("matching/labelled_set.json", Shape::records);
}

std::vector<LabelledTrack> loadHeldOutSet(HeldOut which) {
  static const std::map<HeldOut, std::string> files = {
      {HeldOut::first, "matching_heldout/heldout_set.json"},
      {HeldOut::unseen, "matching_unseen/unseen_set.json"},
      {HeldOut::blind, "matching_blind/blind_set.json"}};
  // A new HeldOut value needs a row in the map above, or at() throws.
  const std::string& relative = files.at(which);
  // Checked before loading so that an absent set gives an empty list and no read is tried.
  // loadLabelledSet has no such check, since its set is expected to be there.
  if (!std::filesystem::exists(sondrel::testing::fixturePath(relative))) return {};
  return loaded(relative, Shape::answers);
}

}  // namespace sondrel::finder::testing
