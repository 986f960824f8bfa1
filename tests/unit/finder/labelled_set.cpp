#include "tests/unit/finder/labelled_set.h"

#include "tests/unit/finder/fixture_files.h"

namespace sondrel::finder::testing {

namespace {

Json runs(Json list) {
  return Json{{"runs", std::move(list)}};
}

Json column(Json runList) {
  return Json{{"musicResponsiveListItemFlexColumnRenderer", {{"text", runs(std::move(runList))}}}};
}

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

std::string textAt(const Json& record, const char* key) {
  return record.contains(key) ? record[key].get<std::string>() : std::string();
}

// "Artist & Other • Album • 3:34" for a song, "Uploader • 1.2M views • 4:01"
// for a video.
Json detailRuns(const Json& result) {
  Json list = Json::array();
  auto separator = [&] {
    if (!list.empty()) list.push_back(plain(" • "));
  };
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

void collectTitles(const Json& results, std::map<std::string, std::string>& titles) {
  for (const auto& result : results) titles[textAt(result, "id")] = textAt(result, "title");
}

}  // namespace

Json musicSearchAnswer(const Json& results) {
  Json items = Json::array();
  for (const auto& result : results) {
    Json columns = Json::array(
        {column(Json::array({plain(textAt(result, "title"))})), column(detailRuns(result))});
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

std::vector<LabelledTrack> loadLabelledSet() {
  Json document = Json::parse(sondrel::testing::fixtureText("matching/labelled_set.json"));
  std::vector<LabelledTrack> set;
  for (const auto& entry : document["tracks"]) {
    LabelledTrack labelled;
    labelled.track = entry["track"].get<catalogue::Track>();
    labelled.key = labelled.track.id.substr(labelled.track.id.find('-') + 1);
    labelled.family = textAt(entry, "family");
    labelled.note = textAt(entry, "note");
    const Json& video = entry["youtube"];
    const Json& titleOnly = entry.contains("youtubeTitleOnly") ? entry["youtubeTitleOnly"] : video;
    labelled.musicAnswer = musicSearchAnswer(entry["ytmusic"]);
    labelled.videoAnswer = videoSearchAnswer(video);
    labelled.titleOnlyAnswer = videoSearchAnswer(titleOnly);
    for (const Json* results : {&entry["ytmusic"], &video, &titleOnly}) {
      collectTitles(*results, labelled.titles);
    }
    if (entry.contains("spotify")) {
      labelled.spotifyArtists =
          entry["spotify"].get<std::map<std::string, std::vector<std::string>>>();
    }
    if (entry["expect"].is_array()) {
      labelled.expected = entry["expect"].get<std::set<std::string>>();
    }
    set.push_back(std::move(labelled));
  }
  return set;
}

}  // namespace sondrel::finder::testing
