// The ladder of strategies over realistic search answers, one row per case.

#include "core/finder/source_finder.h"

#include <gtest/gtest.h>

#include <asio/post.hpp>
#include <map>

#include "core/finder/video_search.h"
#include "core/runtime/app_loop.h"
#include "core/runtime/http.h"
#include "tests/support/fixture_server.h"
#include "tests/support/routed_hosts.h"
#include "tests/unit/finder/labelled_set.h"

namespace sondrel::finder {
namespace {

using Names = std::vector<std::string>;

struct Artist {
  std::string name;
  std::string id;  // empty: no Spotify id
};

// A length of 0 s stands for a track whose duration is unknown, just as an empty album stands for
// none.
struct TrackRow {
  std::string title;
  std::vector<Artist> artists;
  std::int64_t seconds;
  std::string album = {};  // empty: none
};

// Turns the blanks of a row into absent values, as the catalogue would give them. The fixed id
// "t1" matters: a row lets Spotify recognise an upload's title as this track by mapping that title
// to "t1" in spotifyTracks.
catalogue::Track trackOf(const TrackRow& row) {
  catalogue::Track track{.id = "t1", .title = row.title};
  for (const auto& artist : row.artists) {
    track.artists.push_back(
        {artist.name, artist.id.empty() ? std::nullopt : std::optional<std::string>(artist.id)});
  }
  if (row.seconds) track.durationMs = row.seconds * 1000;
  if (!row.album.empty()) track.album = row.album;
  return track;
}

// Leaves provider and rank unset, which answer() fills in. A missing length stands for a stream or
// another result that shows none.
SourceCandidate upload(std::string id, std::string title, std::optional<std::int64_t> seconds,
                       Names artists = {}, std::optional<std::int64_t> views = std::nullopt) {
  return {.url = "https://www.youtube.com/watch?v=" + id,
          .title = std::move(title),
          .duration = seconds,
          .artists = std::move(artists),
          .views = views};
}

// Makes a plain list look like one site's answer: each entry gets the site's name and its
// position, counted from 0.
Candidates answer(std::string provider, Candidates list) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    list[i].provider = provider;
    list[i].rank = static_cast<int>(i);
  }
  return list;
}

// Canned services: answers by query, errors by query, and a log of every
// search in the order made.
struct FakeServices {
  std::map<std::string, Candidates> music;
  std::map<std::string, Candidates> video;
  std::map<std::string, std::string> failing;        // "<site>:<query>" -> error message
  std::map<std::string, std::string> spotifyIds;     // name -> artist id Spotify lists for it
  std::map<std::string, std::string> spotifyTracks;  // text -> track id Spotify lists for it
  // Searches are logged as "<site>:<query>", and Spotify's with the limit added, as in
  // "spotify:Utaite|5".
  Names log;

  // The lambdas keep a pointer to this object and look things up when they are called, so a test
  // may still change the maps after the services are made, and reads the log once the run is over.
  FinderServices services() {
    // Both video sites behave alike, so one factory makes them. It takes a pointer to the map and
    // not a copy, so that answers added later are seen.
    auto site = [this](std::string kind, std::map<std::string, Candidates>* answers) {
      return [this, kind, answers](std::string query, CancelToken) -> Task<Candidates> {
        // Logged before the failure is thrown, so the log also shows searches that failed. The
        // entry doubles as the key into failing.
        log.push_back(kind + ":" + query);
        if (failing.contains(log.back())) throw std::runtime_error(failing[log.back()]);
        // A query that nobody prepared gets an empty list, which to the finder is a search that
        // was answered but found nothing. A row whose expected query is misspelt therefore shows
        // up as a wrong choice and not as an error.
        co_return (*answers)[query];
      };
    };
    return {.youTubeMusic = site("ytmusic", &music),
            .youTube = site("youtube", &video),
            .spotify = [this](std::string text, int limit) -> Task<Json> {
              log.push_back("spotify:" + text + "|" + std::to_string(limit));
              // The key leaves out the limit that the log entry has, so it is "spotify:<name>"
              // alone.
              if (failing.contains("spotify:" + text)) {
                throw std::runtime_error(failing["spotify:" + text]);
              }
              // Somebody else heads each artist list, so getting a result proves nothing: the
              // finder has to look for the track's own artist id among the entries.
              Json items = Json::array({{{"data", {{"uri", "spotify:artist:someoneElse"}}}}});
              if (spotifyIds.contains(text)) {
                items.push_back({{"data", {{"uri", "spotify:artist:" + spotifyIds[text]}}}});
              }
              // The same trap for tracks: a foreign one comes first, and the right id follows only
              // for texts that a test has listed.
              Json tracks = Json::array({{{"item", {{"data", {{"uri", "spotify:track:other"}}}}}}});
              if (spotifyTracks.contains(text)) {
                tracks.push_back(
                    {{"item", {{"data", {{"uri", "spotify:track:" + spotifyTracks[text]}}}}}});
              }
              // The artists and the tracks travel in one answer, so the same fake serves the check
              // of a name and the check of a title.
              co_return Json{{"artists", {{"items", items}}}, {"tracksV2", {{"items", tracks}}}};
            }};
  }
};

const std::vector<Artist> kMara = {{"Mara Vell", "maraVellId"}};
// The first query asked of both sites, artist before title. The canned answers are filed under it,
// so the tests fix its exact wording as well.
const std::string kQuery = "Mara Vell - Night Drive";

// One track, what the sites would answer, and the expected choice. When the ladder with guards
// should choose as it does alone, the guarded fields stay at their defaults.
struct Case {
  const char* name;
  TrackRow track;
  std::map<std::string, Candidates> music;
  std::map<std::string, Candidates> video;
  std::map<std::string, std::string> spotifyIds;
  const char* by;   // matchedBy, or the failure class
  const char* url;  // video id of the choice; "" on failure
  // Where the guards choose otherwise than the ladder alone.
  const char* guardedBy = nullptr;
  // Read only when guardedBy is set; it stays empty where the guards leave nothing to choose.
  const char* guardedUrl = "";
  std::map<std::string, std::string> spotifyTracks = {};
};

TEST(TermsOf, TakesNamedArtistsTheirIdsAndRoundedSeconds) {
  // Each artist lacks something different: the second has an id but no name, the third a name but
  // no id. Names and ids are gathered separately, so the lists end up as two names and two ids
  // that do not belong together pair by pair.
  catalogue::Track track{.title = "Night Drive",
                         .artists = {{"Mara Vell", "maraVellId"}, {"", "blankId"}, {"K/Z", ""}},
                         .durationMs = 240500};
  TrackTerms terms = termsOf(track);
  EXPECT_EQ(terms.artists, (Names{"Mara Vell", "K/Z"}));
  EXPECT_EQ(terms.artistIds, (ArtistIds{"maraVellId", "blankId"}));
  // 240500 ms is 240.5 s and rounds up to 241. One millisecond less, below, gives 240.
  EXPECT_EQ(terms.duration, 241);
  track.durationMs = 240499;
  EXPECT_EQ(termsOf(track).duration, 240);
  track.durationMs.reset();
  // An unknown duration becomes 0, so 0 cannot be taken for a real length further on.
  EXPECT_EQ(termsOf(track).duration, 0);
}

// Runs each row through the ladder twice, without and with the guards, so that the table records
// what the guards change and also what they must leave alone.
TEST(FindSource, ChoosesLikeAPersonWould) {
  // Lengths place some rows on either side of a limit. For the 240 s track the ladder alone takes
  // a live recording of 260 s but not one of 270 s. An official video 60 s too long is taken for a
  // track of 240 s, while for one of 100 s the ladder alone refuses the same 60 s, and the guarded
  // run takes it from the artist's own channel but not from "Music Uploads". Other rows turn on
  // Spotify's word: 星野蓮 passes for Hoshino Ren only when the name leads to the track's artist id.
  const std::vector<Case> cases = {
      {"a cover by another channel ranks first",
       {"Night Drive", kMara, 240},
       {{kQuery, answer("ytmusic", {upload("cov", "Night Drive (Cover)", 240, {"Cover Kid"}),
                                    upload("own", "Night Drive", 241, {"Mara Vell"})})}},
       {},
       {},
       "ytmusic",
       "own"},
      {"karaoke on YouTube Music, the audio on YouTube",
       {"Night Drive", kMara, 240},
       {{kQuery, answer("ytmusic", {upload("kar", "Night Drive [Karaoke Version]", 240,
                                           {"Sing King", "Mara Vell"})})}},
       {{kQuery, answer("youtube",
                        {upload("kar", "Night Drive (Karaoke) Mara Vell", 240),
                         upload("aud", "Mara Vell - Night Drive (Audio)", 244, {"Mara Vell"})})}},
       {},
       "youtube",
       "aud"},
      {"only 'made popular by' uploads exist",
       {"Night Drive", kMara, 240},
       {{kQuery, answer("ytmusic", {upload("hc", "Night Drive (Made Popular By Mara Vell)", 240,
                                           {"Hit Crew"})})}},
       {{kQuery,
         answer("youtube", {upload("hc2", "Night Drive - Made  Popular  By Mara Vell", 240)})}},
       {},
       "no_match",
       ""},
      {"a live recording 20 s off the studio length",
       {"Night Drive", kMara, 240},
       {},
       {{kQuery, answer("youtube", {upload("liv", "Mara Vell - Night Drive (Live at Harbour Hall)",
                                           260, {"Mara Vell"})})}},
       {},
       "live",
       "liv",
       // A live take saved as the studio track is the wrong recording.
       "no_match"},
      {"a live album's track whose live recording is listed as live",
       {"Night Drive", kMara, 250, "Live at Harbour Hall"},
       {},
       {{kQuery, answer("youtube", {upload("liv", "Mara Vell - Night Drive (Live at Harbour Hall)",
                                           260, {"Mara Vell"})})}},
       {},
       "live",
       "liv"},
      {"a live recording 30 s off the studio length",
       {"Night Drive", kMara, 240},
       {},
       {{kQuery,
         answer("youtube", {upload("liv", "Mara Vell - Night Drive (Live)", 270, {"Mara Vell"})})}},
       {},
       "no_match",
       ""},
      {"slowed + reverb edits are passed over",
       {"Night Drive", kMara, 240},
       {{kQuery,
         answer("ytmusic", {upload("slo", "Night Drive (slowed + reverb)", 290, {"Mara Vell"})})}},
       {{kQuery, answer("youtube", {upload("slo2", "Mara Vell - Night Drive (Slowed + Reverb)", 241,
                                           {"Edits"}, 9000000),
                                    upload("std", "Night Drive", 238, {"Some Fan"}, 10)})}},
       {},
       "youtube",
       "std"},
      {"an official video 60 s longer than a 4-minute track",
       {"Night Drive", kMara, 240},
       {{kQuery, answer("ytmusic", {upload("ov", "Mara Vell - Night Drive (Official Video)", 300,
                                           {"Mara Vell"})})}},
       {},
       {},
       "ytmusic",
       "ov"},
      {"an official video 60 s longer than a 100-second track",
       {"Interlude", kMara, 100},
       {{"Mara Vell - Interlude",
         answer("ytmusic",
                {upload("ov", "Mara Vell - Interlude (Official Video)", 160, {"Mara Vell"})})}},
       {{"Mara Vell - Interlude",
         answer("youtube",
                {upload("ov", "Mara Vell - Interlude (Official Video)", 160, {"Mara Vell"})})}},
       {},
       "no_match",
       "",
       // From the artist's own channel the minute beyond the song is its intro.
       "ytmusic",
       "ov"},
      {"a band whose name holds a variant word",
       {"Night Drive", {{"The Cover Club", "ccId"}}, 240},
       {{"The Cover Club - Night Drive",
         answer("ytmusic",
                {upload("ccc", "The Cover Club - Night Drive", 242, {"The Cover Club"})})}},
       {},
       {},
       "ytmusic",
       "ccc"},
      {"a CJK title found by its second query",
       {"夜明けの街", kMara, 215},
       {},
       {{"Mara Vell - 夜明けの街", answer("youtube", {upload("oth", "真昼の月", 215)})},
        {"夜明けの街", answer("youtube", {upload("oth", "真昼の月", 215),
                                          upload("jp", "夜明けの街 / Mara Vell", 214)})}},
       {},
       "youtube",
       "jp"},
      {"a Japanese artist known to Spotify under a Latin name",
       {"夜明けの街", {{"Hoshino Ren", "hoshinoId"}}, 215},
       {{"Hoshino Ren - 夜明けの街",
         answer("ytmusic", {upload("hr", "夜明けの街", 216, {"星野蓮"}),
                            upload("cv", "夜明けの街 (歌ってみた)", 215, {"Utaite"})})}},
       {},
       {{"星野蓮", "hoshinoId"}},
       "ytmusic+identity",
       "hr"},
      {"the same artist without a Spotify id",
       {"夜明けの街", {{"Hoshino Ren", ""}}, 215},
       {{"Hoshino Ren - 夜明けの街",
         answer("ytmusic", {upload("hr", "夜明けの街", 216, {"星野蓮"})})}},
       {},
       {{"星野蓮", "hoshinoId"}},
       "no_match",
       ""},
      {"one upload of the right length names the artist",
       {"Night Drive", kMara, 240},
       {},
       {{kQuery, answer("youtube", {upload("jp", "Mara Vell「夜の運転」", 241),
                                    upload("oth", "夜の運転", 240)})}},
       {},
       "artist+duration",
       "jp"},
      {"the upload of the right length names the artist's native name",
       {"Night Drive", {{"Hoshino Ren", "hoshinoId"}}, 200},
       {},
       {{"Hoshino Ren - Night Drive",
         answer("youtube", {upload("far", "別の歌手「夜の運転」", 230),
                            upload("hr", "星野蓮「夜の運転」", 201)})}},
       {{"星野蓮", "hoshinoId"}},
       "artist identity+duration",
       "hr"},
      {"a far more popular upload 4 s off beside two 1 s off",
       {"Rain", {{"Ivy Hollow", ""}}, 200},
       {},
       {{"Ivy Hollow - Rain",
         answer("youtube", {upload("pop", "Rain", 204, {"Nature Tracks"}, 80000000),
                            upload("one", "Rain", 201, {"lyric corner"}, 20000),
                            upload("two", "Rain (Audio)", 199, {"ivy fan"}, 3000)})}},
       {},
       "youtube",
       "one"},
      {"the closest upload comes from a background-sounds channel",
       {"Rain", {{"Ivy Hollow", ""}}, 200},
       {},
       {{"Ivy Hollow - Rain",
         answer("youtube", {upload("snd", "Rain", 200, {"Sleep Sounds Radio 24/7"}, 50000000),
                            upload("own", "Rain", 203, {"lyric corner"}, 20000)})}},
       {},
       "youtube",
       "snd",
       // Another kind of work under the same title.
       "youtube",
       "own"},
      {"only an ambient piece of the title",
       {"Lullaby for June", {{"The Hollow Pines", ""}}, 170},
       {},
       {{"The Hollow Pines - Lullaby for June",
         answer("youtube",
                {upload("amb", "Lullaby for June | Ambient Piano", 172, {"sleepy keys"})})}},
       {},
       "youtube",
       "amb",
       "no_match"},
      {"the artist's own song of that title from a channel named for sleep",
       {"Sleep", {{"Ivy Hollow", ""}}, 200},
       {},
       {{"Ivy Hollow - Sleep",
         answer("youtube", {upload("own", "Sleep (Official Audio)", 201, {"Ivy Hollow"})})}},
       {},
       "youtube",
       "own"},
      {"the artist's own music video with a long intro that does not say official",
       {"Harbour Wind", {{"Sigrún Eld", ""}}, 210},
       {},
       {{"Sigrún Eld - Harbour Wind",
         answer("youtube",
                {upload("mv", "Sigrún Eld - Harbour Wind (Music Video)", 285, {"Sigrún Eld"}),
                 upload("tut", "Harbour Wind (Sigrún Eld) - piano tutorial", 552, {"Keys"})})}},
       {},
       "no_match",
       "",
       "youtube",
       "mv"},
      {"the same video with an intro from another channel",
       {"Interlude", kMara, 100},
       {},
       {{"Mara Vell - Interlude",
         answer("youtube",
                {upload("re", "Mara Vell - Interlude (Official Video)", 160, {"Music Uploads"})})}},
       {},
       "no_match",
       ""},
      {"the artist's own video in an extended cut",
       {"Coastline", {{"Juniper Coast", ""}}, 230},
       {},
       {{"Juniper Coast - Coastline",
         answer("youtube", {upload("ext", "Juniper Coast - Coastline (Official Video) [Extended]",
                                   305, {"Juniper Coast"})})}},
       {},
       "youtube",
       "ext",
       "no_match"},
      {"two uploads from the artist's channel, Spotify knows one title as the track's",
       {"Night Drive", {{"Hoshino Ren", "hoshinoId"}}, 200},
       {},
       {{"Hoshino Ren - Night Drive",
         answer("youtube",
                {upload("noon", "星野蓮「真昼の月」Official Video", 201, {"Hoshino Ren"}),
                 upload("night", "星野蓮「夜の運転」Official Video", 200, {"Hoshino Ren"})})}},
       {{"星野蓮", "hoshinoId"}},
       "no_match",
       "",
       "artist identity+duration",
       "night",
       {{"夜の運転", "t1"}}},
      {"two uploads from the artist's channel, one title reads as the track's",
       {"Nochnoy Put", {{"Kira Morozova", "kiraId"}}, 210},
       {},
       {{"Kira Morozova - Nochnoy Put",
         answer("youtube", {upload("snow", "Кира Морозова - Белый снег (Official Video)", 210,
                                   {"Kira Morozova"}),
                            upload("path", "Кира Морозова - Ночной путь (Official Video)", 211,
                                   {"Kira Morozova"})})}},
       {},
       "no_match",
       "",
       "artist+duration",
       "path"},
      {"the one upload of the right length from the artist's channel is another song",
       {"Night Drive", {{"Hoshino Ren", "hoshinoId"}}, 200},
       {},
       {{"Hoshino Ren - Night Drive",
         answer("youtube", {upload("noon", "「真昼の月」Official Video", 201, {"Hoshino Ren"})})}},
       {},
       "no_match",
       ""},
      {"another singer's song of a Hangul title, named in Hangul",
       {"봄비", {{"Yoon Seha", "yoonId"}}, 221},
       {},
       {{"Yoon Seha - 봄비", answer("youtube", {upload("park", "박정민 - 봄비 (Lyrics)", 222)})}},
       {},
       "youtube",
       "park",
       "no_match",
       ""},
      {"the artist's own Hangul name in the title",
       {"봄비", {{"Yoon Seha", "yoonId"}}, 221},
       {},
       {{"Yoon Seha - 봄비", answer("youtube", {upload("own", "윤세하 - 봄비 (Lyrics)", 222)})}},
       {{"윤세하", "yoonId"}},
       "youtube",
       "own"},
      {"another band's song whose name lacks only 'The'",
       {"Tall Grass", {{"The Hollow Pines", "pinesId"}}, 215},
       {{"The Hollow Pines - Tall Grass",
         answer("ytmusic", {upload("hp", "Tall Grass", 215, {"Hollow Pines"})})}},
       {},
       {},
       "no_match",
       ""},
      {"the band's own song under its name without 'The'",
       {"Tall Grass", {{"The Hollow Pines", "pinesId"}}, 215},
       {{"The Hollow Pines - Tall Grass",
         answer("ytmusic", {upload("hp", "Tall Grass", 215, {"Hollow Pines"})})}},
       {},
       {{"Hollow Pines", "pinesId"}},
       "ytmusic+identity",
       "hp"},
      {"two uploads of the right length are ambiguous",
       {"Night Drive", kMara, 240},
       {},
       {{kQuery, answer("youtube", {upload("a", "Mara Vell「夜明け」", 240),
                                    upload("b", "Mara Vell「真昼」", 241)})}},
       {{"夜明け", "maraVellId"}},
       "no_match",
       ""},
  };
  AppLoop loop;
  for (const auto& row : cases) {
    for (Guards guards : {Guards::off, Guards::on}) {
      // A null guardedBy means that the guards must not change the choice, so the plain
      // expectation holds for both runs.
      bool differs = guards == Guards::on && row.guardedBy;
      std::string by = differs ? row.guardedBy : row.by;
      std::string url = differs ? row.guardedUrl : row.url;
      std::string name = row.name + std::string(guards == Guards::on ? " (guarded)" : "");
      // Made anew for each run, since the log must hold the searches of this run alone for the
      // check at the end.
      FakeServices fake{.music = row.music,
                        .video = row.video,
                        .spotifyIds = row.spotifyIds,
                        .spotifyTracks = row.spotifyTracks};
      SourceMatch match = loop.run(findSource(trackOf(row.track), {}, fake.services(), guards));
      // Strategies and failure classes share one column of the table, so a match where none was
      // expected shows up here as well as the opposite.
      EXPECT_EQ(match.ok ? match.matchedBy : match.failureClass, by) << name;
      if (match.ok) {
        EXPECT_EQ(match.url, "https://www.youtube.com/watch?v=" + url) << name;
        // The address is given twice in a match, and both have to name the same upload.
        EXPECT_EQ(match.candidate->url, match.url) << name;
      } else {
        EXPECT_EQ(match.message, "No matching recording was found.") << name;
      }
      bool identityAsked = std::any_of(fake.log.begin(), fake.log.end(),
                                       [](const auto& s) { return s.starts_with("spotify:"); });
      // Without an artist id there is nothing to compare Spotify's answer with, so asking would be
      // a wasted search. The row about the artist without an id even has an answer prepared that
      // would confirm the name, and still expects no match.
      if (row.track.artists.front().id.empty()) EXPECT_FALSE(identityAsked) << name;
    }
  }
}

TEST(FindSource, ATieToldApartIsLessSureThanASoleMatch) {
  AppLoop loop;
  const catalogue::Track track = trackOf({"Night Drive", {{"Hoshino Ren", "hoshinoId"}}, 200});
  const std::string query = "Hoshino Ren - Night Drive";
  // The right upload, used in both set-ups, so that the one thing that differs between them is the
  // rival beside it.
  const SourceCandidate night =
      upload("night", "星野蓮「夜の運転」Official Video", 200, {"Hoshino Ren"});
  FakeServices sole;
  sole.video[query] = answer("youtube", {night});
  sole.spotifyIds = {{"星野蓮", "hoshinoId"}};
  FakeServices tie;
  tie.spotifyIds = sole.spotifyIds;
  // Both uploads come from the artist's channel and are within 1 s of the track, so neither name
  // nor length can settle it. Spotify listing 夜の運転 as track "t1" does.
  tie.video[query] = answer(
      "youtube", {upload("noon", "星野蓮「真昼の月」Official Video", 201, {"Hoshino Ren"}), night});
  tie.spotifyTracks = {{"夜の運転", "t1"}};
  SourceMatch one = loop.run(findSource(track, {}, sole.services()));
  SourceMatch told = loop.run(findSource(track, {}, tie.services()));
  // Stops here if either run failed, because the confidences below are read without a check.
  ASSERT_TRUE(one.ok && told.ok);
  EXPECT_EQ(told.url, one.url);
  // Both runs end at the same upload, so the lower figure can come only from the tie that had to
  // be resolved. It also has to fall below 0.8, the bar at which the evaluation report calls a
  // pick sure.
  EXPECT_LT(*told.confidence, *one.confidence);
  EXPECT_LT(*told.confidence, 0.8);
  // Spotify was asked about the uploads' own titles, as written.
  EXPECT_NE(std::find(tie.log.begin(), tie.log.end(), "spotify:夜の運転|5"), tie.log.end());
}

TEST(FindSource, GuardsJudgeFoldedTextsButAnswerTheCandidateAsFound) {
  AppLoop loop;
  FakeServices fake;
  // The query keeps the accents as the track has them; had the finder folded it, the canned answer
  // would not be found.
  const std::string query = "Zoë Marchetti - Rivière";
  // The wrong artist's song has the title letter for letter, while the right one is written
  // without accents and with a long dash. Comparing the texts as they stand would favour the wrong
  // one.
  fake.video[query] = answer(
      "youtube", {upload("other", "Rivière", 186, {"Les Échos - Topic"}),
                  upload("own", "Zoe Marchetti \u2013 Riviere (Official Audio)", 185, {"Zoe M"})});
  SourceMatch match =
      loop.run(findSource(trackOf({"Rivière", {{"Zoë Marchetti", ""}}, 185}), {}, fake.services()));
  ASSERT_TRUE(match.ok);
  EXPECT_EQ(match.matchedBy, "youtube");
  // Compares the whole candidate with the entry as it was served, so a folded copy with its
  // accents or dash rewritten would fail.
  EXPECT_EQ(match.candidate, fake.video[query][1]);
  ASSERT_TRUE(match.confidence);
  EXPECT_GT(*match.confidence, 0.9);
  EXPECT_LE(*match.confidence, 1.0);
  // The confidence also has to survive the conversion to JSON.
  EXPECT_EQ(Json(match)["confidence"], *match.confidence);

  // The ladder alone takes the other artist's song, the only one that holds
  // the title as written, and is less sure of it.
  SourceMatch alone = loop.run(findSource(trackOf({"Rivière", {{"Zoë Marchetti", ""}}, 185}), {},
                                          fake.services(), Guards::off));
  ASSERT_TRUE(alone.ok);
  EXPECT_EQ(alone.url, "https://www.youtube.com/watch?v=other");
  // Both runs saw the same two uploads. The pick of the unguarded one has to be rated more than
  // 0.25 lower, so that a wrong artist shows in the figure.
  EXPECT_LT(*alone.confidence, *match.confidence - 0.25);
}

TEST(FindSource, SearchesInLadderOrderAndStopsAtTheFirstChoice) {
  AppLoop loop;
  FakeServices fake;
  // Prepared but never to be asked for: YouTube Music already settles the track, and a YouTube
  // search would add its own entry to the log.
  fake.video["Hoshino Ren - 夜明けの街"] =
      answer("youtube", {upload("x", "夜明けの街 (ライブ)", 300)});
  fake.spotifyIds = {{"星野蓮", "hoshinoId"}};
  // Holds a sample of each kind of name the finder may try as an alias: the uploaders 星野蓮 and
  // Utaite, a blank, the digit-led "7人", and 真昼ノ月, a run of Japanese in a title that is not part
  // of the track's.
  fake.music["Hoshino Ren - 夜明けの街"] =
      answer("ytmusic", {upload("a", "夜明けの街", 215, {"星野蓮", "  ", "7人"}),
                         upload("b", "夜明けの街 真昼ノ月", 214, {"Utaite"})});
  SourceMatch match = loop.run(findSource(
      trackOf({"夜明けの街", {{"Hoshino Ren", "hoshinoId"}}, 215}), {}, fake.services()));
  EXPECT_EQ(match.matchedBy, "ytmusic+identity");
  // Aliases: uploader names and native-script runs not in the title; short,
  // blank and digit-led names are dropped; all checked with a limit of 5.
  Names spotify(fake.log.begin() + 1, fake.log.end());
  // Sorted so that the test does not depend on the order in which the names are checked.
  std::sort(spotify.begin(), spotify.end());
  EXPECT_EQ(fake.log.front(), "ytmusic:Hoshino Ren - 夜明けの街");
  // The log after its first entry holds these three checks and nothing else, which also proves
  // that YouTube was not searched.
  EXPECT_EQ(spotify, (Names{"spotify:Utaite|5", "spotify:星野蓮|5", "spotify:真昼ノ月|5"}));
}

TEST(FindSource, NextPicksComeFromTheAnswersAlreadyIn) {
  AppLoop loop;
  FakeServices fake;
  // Three uploads that all fit, at 0, 3 and 1 s from the track, so that the order of the next
  // picks and the order by distance come out different.
  fake.video[kQuery] =
      answer("youtube", {upload("aud", "Mara Vell - Night Drive (Official Audio)", 240),
                         upload("lyr", "Mara Vell - Night Drive (Lyrics)", 243),
                         upload("fan", "Night Drive", 239, {"some fan"})});
  SourceMatch match =
      loop.run(findSource(trackOf({"Night Drive", kMara, 240}), {}, fake.services()));
  ASSERT_TRUE(match.ok);
  // The address up to and including "v=" is 32 characters long, so what follows is the video id.
  EXPECT_EQ(match.url.substr(32), "aud");
  Names next;
  for (const auto& fallback : match.fallbacks) {
    next.push_back(fallback.url.substr(32) + " " + fallback.matchedBy);
    // A next pick has no next picks or candidates of its own, so the result does not nest.
    EXPECT_TRUE(fallback.fallbacks.empty() && fallback.candidates.empty());
  }
  // "lyr" comes before "fan" although it is 3 s off and "fan" only 1 s: the next picks follow the
  // finder's preference and not the distance alone.
  EXPECT_EQ(next, (Names{"lyr youtube", "fan youtube"}));
  // The closest candidates stay at hand for a manual pick.
  ASSERT_EQ(match.candidates.size(), 3u);
  EXPECT_EQ(match.candidates[0].url.substr(32), "aud");
  // This list does go by distance, so "fan" stands second here.
  EXPECT_EQ(match.candidates[1].url.substr(32), "fan");

  // A pick from YouTube Music looks for its next picks there alone.
  FakeServices music;
  // The one song is the pick itself, so nothing is left over to follow it.
  music.music[kQuery] = answer("ytmusic", {upload("own", "Night Drive", 241, {"Mara Vell"})});
  match = loop.run(findSource(trackOf({"Night Drive", kMara, 240}), {}, music.services()));
  ASSERT_TRUE(match.ok);
  EXPECT_TRUE(match.fallbacks.empty());
  // One search in the whole log: the finder did not turn to YouTube just to fill up the next
  // picks.
  EXPECT_EQ(music.log, Names{"ytmusic:" + kQuery});
}

TEST(FindSource, ReadsTheRecordingFromBeyondTheTenthVideo) {
  sondrel::testing::FixtureServer server;
  sondrel::testing::RoutedHosts routed({"music.youtube.com", "www.youtube.com"}, server);
  // Eleven official videos by the right artist, 4:00 to 4:09 long, fill the top of the answer.
  // Artist and length fit them as well as the recording, so the title alone can tell them apart.
  Json records = Json::array();
  for (int i = 0; i < 11; ++i) {
    records.push_back({{"id", "other" + std::to_string(i)},
                       {"title", "Mara Vell - Song " + std::to_string(i) + " (Official Video)"},
                       {"channel", "Mara Vell"},
                       {"length", "4:0" + std::to_string(i % 10)},
                       {"views", "1M views"}});
  }
  // The twelfth entry, with fewer views than the others and 1 s off. It is found only if the whole
  // answer is read.
  records.push_back({{"id", "own"},
                     {"title", "Mara Vell - Night Drive (Audio)"},
                     {"channel", "Mara Vell"},
                     {"length", "4:01"},
                     {"views", "20K views"}});
  server.handle("POST", "/youtubei/v1/search",
                [&](const sondrel::testing::FixtureRequest& request) {
                  // YouTube Music gets an empty object, so that the choice has to come from
                  // YouTube.
                  bool video = request.header("origin") == "https://www.youtube.com";
                  return sondrel::testing::FixtureResponse::json(
                      video ? testing::videoSearchAnswer(records).dump() : "{}");
                });
  AppLoop loop;
  FinderServices services = FinderServices::live();
  services.spotify = FakeServices().services().spotify;
  SourceMatch match = loop.run(findSource(trackOf({"Night Drive", kMara, 240}), {}, services));
  ASSERT_TRUE(match.ok);
  EXPECT_EQ(match.matchedBy, "youtube");
  EXPECT_EQ(match.url, "https://www.youtube.com/watch?v=own");
  // Ranks count from 0, so the twelfth result has rank 11.
  EXPECT_EQ(match.candidate->rank, 11);
}

// When nothing matches, the candidates are still handed back, nearest in length first, for the
// user to choose from.
TEST(FindSource, FailureListIsSortedByDistanceAndCutToFifteen) {
  AppLoop loop;
  FakeServices fake;
  Candidates music, video;
  // No upload has the track's title or an artist, so no strategy can take one. The lengths run
  // 100, 110 up to 190 here and 105, 115 up to 195 below, interleaved so that the sorted list has
  // to mix both sites.
  for (int i = 0; i < 10; ++i)
    music.push_back(upload("m" + std::to_string(i), "Other", 100 + i * 10));
  // Has no length and so no distance. It must not push out an upload whose distance is known.
  music.push_back(upload("stream", "Other", std::nullopt));
  for (int i = 0; i < 10; ++i)
    video.push_back(upload("v" + std::to_string(i), "Other", 105 + i * 10));
  // YouTube Music and YouTube may both list one address; only the YouTube
  // list drops its own repeats.
  video.push_back(upload("m5", "Other", 150));
  // Repeats an address already in the YouTube list, so it has to vanish, whereas m5 just above is
  // new to that list and stays.
  video.push_back(upload("v4", "Other", 145));
  fake.music[kQuery] = answer("ytmusic", music);
  fake.video[kQuery] = answer("youtube", video);
  SourceMatch match =
      loop.run(findSource(trackOf({"Night Drive", kMara, 150}), {}, fake.services()));
  ASSERT_FALSE(match.ok);
  EXPECT_EQ(match.failureClass, "no_match");
  Names ids;
  for (const auto& candidate : match.candidates) ids.push_back(candidate.url.substr(32));
  // The distances from 150 s run 0, 0, 5, 5, 10, 10, 15, 15, 20, 20, 25, 25, 30, 30, 35. Of two
  // equally far the one listed first leads, so v4 at 145 s comes before v5 at 155 s. The fifteenth
  // place goes to v1 at 115 s, and v8 at 185 s, just as far off, is cut.
  EXPECT_EQ(ids, (Names{"m5", "m5", "v4", "v5", "m4", "m6", "v3", "v6", "m3", "m7", "v2", "v7",
                        "m2", "m8", "v1"}));

  // Without a duration the candidates with one come first, shortest first.
  FakeServices noLength;
  noLength.music[kQuery] =
      answer("ytmusic", {upload("stream", "Other", std::nullopt), upload("long", "Other", 300),
                         upload("short", "Other", 90)});
  // The 0 leaves the track without a duration, so there is no distance to sort by.
  match = loop.run(findSource(trackOf({"Night Drive", kMara, 0}), {}, noLength.services()));
  ASSERT_EQ(match.candidates.size(), 3u);
  // The 90 s upload comes first and the one without a length last, although the site listed them
  // the other way round.
  EXPECT_EQ(match.candidates[0].url.substr(32), "short");
  EXPECT_EQ(match.candidates[2].url.substr(32), "stream");
}

TEST(FindSource, FailedSearchesAreSkippedUntilNoneAnswered) {
  AppLoop loop;
  const catalogue::Track track = trackOf({"Night Drive", kMara, 240});
  // One site down is no failure of the search: the ladder goes on with the other, which has the
  // recording.
  FakeServices musicDown;
  musicDown.failing = {{"ytmusic:" + kQuery, "HTTP 503 for music.youtube.com"}};
  musicDown.video[kQuery] = answer("youtube", {upload("ok", "Mara Vell - Night Drive", 240)});
  EXPECT_EQ(loop.run(findSource(track, {}, musicDown.services())).matchedBy, "youtube");
  // YouTube now answers with an empty list. One search that was answered is enough to make this
  // "no_match" and not "search_failed".
  musicDown.video.clear();
  EXPECT_EQ(loop.run(findSource(track, {}, musicDown.services())).failureClass, "no_match");

  // Every search fails: the last error's message is shown.
  FakeServices allDown;
  // A Japanese title leads to a third search, by title alone, so three entries are needed to fail
  // them all. Each has its own message, which shows whose is reported.
  allDown.failing = {{"ytmusic:Mara Vell - 夜明け", "The request timed out."},
                     {"youtube:Mara Vell - 夜明け", "HTTP 503 for www.youtube.com"},
                     {"youtube:夜明け", "HTTP 429 for www.youtube.com"}};
  SourceMatch match = loop.run(findSource(trackOf({"夜明け", kMara, 240}), {}, allDown.services()));
  EXPECT_EQ(allDown.log,
            (Names{"ytmusic:Mara Vell - 夜明け", "youtube:Mara Vell - 夜明け", "youtube:夜明け"}));
  EXPECT_FALSE(match.ok);
  EXPECT_EQ(match.failureClass, "search_failed");
  // The message is that of the title-only query, the last one made, not the timeout that came
  // first.
  EXPECT_EQ(match.message, "Could not search YouTube: HTTP 429 for www.youtube.com");
  EXPECT_TRUE(match.candidates.empty());

  FakeServices silent;
  // Two entries are enough for a title in Latin letters, which gets no title-only query. If one
  // were made, the fake would answer it with an empty list and the result would be "no_match".
  silent.failing = {{"ytmusic:" + kQuery, ""}, {"youtube:" + kQuery, ""}};
  EXPECT_EQ(loop.run(findSource(track, {}, silent.services())).message,
            "Could not search YouTube: no answer");

  // A failing identity check is a no, never an error.
  FakeServices identityDown;
  identityDown.failing = {{"spotify:星野蓮", "HTTP 500 for api-partner.spotify.com"}};
  // The same upload is chosen in the table above once Spotify confirms 星野蓮. With the check
  // failing, the name stays unconfirmed and the upload is passed over.
  identityDown.music["Hoshino Ren - 夜明けの街"] =
      answer("ytmusic", {upload("hr", "夜明けの街", 216, {"星野蓮"})});
  match = loop.run(findSource(trackOf({"夜明けの街", {{"Hoshino Ren", "hoshinoId"}}, 215}), {},
                              identityDown.services()));
  // Both video sites did answer, so Spotify's error must not turn the result into "search_failed".
  EXPECT_EQ(match.failureClass, "no_match");
}

TEST(FindSource, CancellingDuringTheYouTubeSearchEndsTheRun) {
  sondrel::testing::FixtureServer server;
  sondrel::testing::RoutedHosts routed({"music.youtube.com", "www.youtube.com"}, server);
  AppLoop loop;
  CancelSource cancel;
  server.on("POST", "/youtubei/v1/search", sondrel::testing::FixtureResponse::json("{}"));
  // The YouTube answer is slow; the user cancels while it is on its way.
  server.handle("POST", "/youtubei/v1/search",
                [&](const sondrel::testing::FixtureRequest& request) {
                  // YouTube Music is answered at once and with nothing, which brings the ladder to
                  // its YouTube search, the step to be interrupted.
                  if (request.header("origin") == "https://www.youtube.com") {
                    // Posted to the loop and not called here, so that the cancelling runs where
                    // the finder runs, in between its own steps.
                    asio::post(loop.executor(), [&] { cancel.cancel(); });
                    auto slow = sondrel::testing::FixtureResponse::json("{}");
                    // Holds the answer back for half a second, so that the cancelling is handled
                    // before the answer arrives.
                    slow.delayMs = 500;
                    return slow;
                  }
                  return sondrel::testing::FixtureResponse::json("{}");
                });
  FakeServices fake;
  FinderServices services = FinderServices::live();
  services.spotify = fake.services().spotify;
  // Cancelling ends the run with an exception and not with a failed match. The track is one that
  // would go further: its Japanese title calls for a second YouTube query and its artist id allows
  // checks with Spotify, so a run that carried on would show in the counts below.
  EXPECT_THROW(loop.run(findSource(trackOf({"夜明けの街", {{"Hoshino Ren", "hoshinoId"}}, 215}),
                                   cancel.token(), services)),
               Cancelled);
  // The title-only query and the length-based steps never ran.
  EXPECT_EQ(server.count("POST", "/youtubei/v1/search"), 2u);
  // The fake serves Spotify alone here, so an empty log means that no identity check was started.
  EXPECT_TRUE(fake.log.empty());
}

}  // namespace
}  // namespace sondrel::finder
