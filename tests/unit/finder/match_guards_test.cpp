// The guards one by one: each kind of plainly wrong upload they refuse, and
// the near misses they let through.

#include "core/finder/match_guards.h"

#include <gtest/gtest.h>

namespace sondrel::finder {
namespace {

using Names = std::vector<std::string>;

// The artists carry no ids, so the guards have their names alone to go by. The length is given in
// seconds and stored in milliseconds: 240 becomes 240000.
catalogue::Track track(std::string title, Names artists, std::int64_t seconds,
                       std::optional<std::string> album = std::nullopt) {
  catalogue::Track made{.id = "t", .title = std::move(title), .album = std::move(album)};
  // The list came in by value, so its strings can be moved out without touching anything of the
  // caller's.
  for (auto& name : artists) made.artists.push_back({std::move(name), std::nullopt});
  made.durationMs = seconds * 1000;
  return made;
}

// A YouTube Music result, which credits its artists one by one and may name an album. Each song
// made here has the same address, so a case with two songs can tell them apart by title, artists,
// badge, album or length, but not by URL.
SourceCandidate song(std::string title, Names artists, std::int64_t seconds,
                     std::optional<std::string> album = std::nullopt) {
  return {.url = "https://www.youtube.com/watch?v=song",
          .title = std::move(title),
          .duration = seconds,
          .artists = std::move(artists),
          .album = std::move(album),
          .provider = "ytmusic"};
}

// Takes its song by value, so the badge is set on a copy. A row can then hold the marked and the
// unmarked edit of one song, alike in everything but the badge.
SourceCandidate marked(SourceCandidate song) {
  song.explicitBadge = true;
  return song;
}

// A plain YouTube result, where the channel's name stands as the one artist and no album is given.
// A guard that reads the artists of a video is therefore reading its channel.
SourceCandidate video(std::string title, std::string channel, std::int64_t seconds) {
  return {.url = "https://www.youtube.com/watch?v=video",
          .title = std::move(title),
          .duration = seconds,
          .artists = {std::move(channel)},
          .provider = "youtube"};
}

// One upload to judge against one track. The defaults let most rows stop after refusedBy, but the
// initialisers go by position, so a row that lists others has to spell out the stage before them.
struct Case {
  const char* name;
  catalogue::Track track;
  SourceCandidate candidate;
  const char* refusedBy;  // "" when admitted
  Stage stage = Stage::byTitle;
  Candidates others = {};  // the rest of the same answer
};

// Puts one row through the guards and gives the name of the guard that refused it, or "" when none
// did. The candidate and its neighbours are all folded first, so that they are compared in the
// same form.
std::string judged(const Case& row) {
  GuardContext context(trackView(row.track), trackView(row.track).artists);
  SourceCandidate candidate = foldedCandidate(row.candidate);
  // The candidate stands in its own list, because refusal() is handed the whole answer and some
  // guards weigh an upload against the others in it.
  Candidates list{candidate};
  for (const auto& other : row.others) list.push_back(foldedCandidate(other));
  const Guard* guard = refusal(context, candidate, list, row.stage);
  return guard ? guard->name : "";
}

// The guard's name has to match exactly, so a row also fails when the upload is refused for a
// different reason than the one it is about. EXPECT rather than ASSERT lets the remaining rows run
// after a failure, and the row's name says which one it was.
void expectJudged(const std::vector<Case>& cases) {
  for (const auto& row : cases) EXPECT_EQ(judged(row), row.refusedBy) << row.name;
}

// Studio track with no version word in its title and no album, so whatever marks a version in
// these rows comes from the upload.
const catalogue::Track kNightDrive = track("Night Drive", {"Mara Vell"}, 240);

// Each upload here is within 4 s of its track, so the length gives no ground for refusal and the
// words of the title or the channel have to decide.
TEST(Guards, AnotherVersionThanTheTracksOwn) {
  // Several rows come in pairs around one word. 'Cover' in "Cover Me Up" belongs to the song and
  // is no mark, while "(Piano Cover)" after the same title is one. "Speed Up" has to count as the
  // same version as the track's "Sped Up" although the spelling differs, and "Speedway" has to
  // match as no mark at all, so variant words are matched as words and not as mere beginnings. A
  // year needs a word such as "Recording" beside it: (2023 Recording) is refused, (2019) is not.
  expectJudged({
      {"sped up", kNightDrive, video("Mara Vell - Night Drive (Sped Up)", "edits", 240),
       "another version"},
      {"8D audio", kNightDrive, video("Mara Vell - Night Drive [8D AUDIO]", "8D Tunes", 240),
       "another version"},
      {"nightcore", kNightDrive, video("Nightcore - Night Drive", "Nightcore Realm", 238),
       "another version"},
      {"bass boosted", kNightDrive, video("Mara Vell - Night Drive (Bass Boosted)", "BN", 240),
       "another version"},
      {"a playback factor", kNightDrive, video("Mara Vell - Night Drive (1.25x)", "fast", 240),
       "another version"},
      {"off vocal", kNightDrive, song("Night Drive (Off Vocal)", {"Mara Vell"}, 240),
       "another version"},
      {"a Chinese lowered key", track("晚风", {"林夏"}, 230), video("林夏《晚风》降调版", "x", 231),
       "another version"},
      {"a piano cover of a title that holds 'Cover'", track("Cover Me Up", {"Juniper Coast"}, 230),
       video("Juniper Coast - Cover Me Up (Piano Cover)", "Ellie Frost", 229), "another version"},
      {"the plain song of a title that holds 'Cover'", track("Cover Me Up", {"Juniper Coast"}, 230),
       video("Juniper Coast - Cover Me Up (Official Audio)", "Juniper Coast", 230), ""},
      {"'Speed Up' for a 'Sped Up' track", track("Honeycomb - Sped Up", {"Nova Reyes"}, 128),
       song("Honeycomb (Speed Up)", {"Nova Reyes"}, 128), ""},
      {"a variant word in the artist's name", track("Night Drive", {"Piano Club"}, 240),
       video("Piano Club - Night Drive", "Piano Club", 240), ""},
      {"'speedway' is no speed mark", kNightDrive,
       video("Mara Vell - Night Drive (Speedway)", "x", 240), ""},
      {"a streaming service's session", kNightDrive,
       song("Night Drive - Spotify Session", {"Mara Vell"}, 241), "another version"},
      {"a stripped take", kNightDrive, song("Night Drive (Stripped)", {"Mara Vell"}, 236),
       "another version"},
      {"an alternate take", kNightDrive,
       video("Mara Vell - Night Drive (Alternate Take)", "Mara Vell", 244), "another version"},
      {"a re-recording under the artist's name", kNightDrive,
       song("Night Drive (Mara's Version)", {"Mara Vell"}, 242), "another version"},
      {"a re-recording by its year", kNightDrive,
       video("Mara Vell - Night Drive (2023 Recording)", "Mara Vell", 241), "another version"},
      {"a year alone is no re-recording", kNightDrive,
       video("Mara Vell - Night Drive (2019)", "Mara Vell", 240), ""},
  });
}

// The guard works both ways under one name: a live take is refused for a studio track, and a
// studio take is refused for a live one.
TEST(Guards, LiveOnlyForALiveTrack) {
  // Nothing in this title says live; the album alone does. The same title and artist are therefore
  // refused from "Low Tide Letters" and admitted from "Live in Lisbon".
  const catalogue::Track liveAlbum = track("Copper Sun", {"Juniper Coast"}, 220, "Live in Lisbon");
  // The word 'Live' in the track's own title or in the band's name must not count. "Live Tonight"
  // by itself is the studio song, while "Live Tonight (Live at Red Rocks)" is refused for the
  // second 'Live', the one that is not part of the title.
  expectJudged({
      {"a live take of a studio track", kNightDrive,
       video("Mara Vell - Night Drive (Live at Harbour Hall)", "Mara Vell", 250), "live or studio"},
      {"a live take in Spanish", kNightDrive, song("Night Drive (En Vivo)", {"Mara Vell"}, 245),
       "live or studio"},
      {"an unplugged session", kNightDrive,
       video("Mara Vell - Night Drive (MTV Unplugged)", "x", 241), "live or studio"},
      {"a live take of a title that holds 'Live'", track("Live Tonight", {"Nova Reyes"}, 185),
       song("Live Tonight (Live at Red Rocks)", {"Nova Reyes"}, 195), "live or studio"},
      {"the studio song of a title that holds 'Live'", track("Live Tonight", {"Nova Reyes"}, 185),
       song("Live Tonight", {"Nova Reyes"}, 185), ""},
      {"a studio take of a live album's track", liveAlbum,
       song("Copper Sun", {"Juniper Coast"}, 213, "Low Tide Letters"), "live or studio"},
      {"the live album's own song", liveAlbum,
       song("Copper Sun", {"Juniper Coast"}, 220, "Live in Lisbon"), ""},
      {"a studio take of a track titled live",
       track("Night Swim - Live at Harbour Hall", {"Mara Vell"}, 252),
       song("Night Swim", {"Mara Vell"}, 240), "live or studio"},
      {"a band named 'Live Wire Society'", track("Static Bloom", {"Live Wire Society"}, 220),
       song("Static Bloom", {"Live Wire Society"}, 220), ""},
  });
}

// The reverse of the first test: here the track is the one with a version mark, and an upload that
// lacks it is refused, however well title, artist and length agree.
TEST(Guards, TheTracksOwnVersionIsRequired) {
  // "Off Vocal" is refused as another version for the plain track further up, but for this one it
  // has to be understood as another way of saying instrumental.
  const catalogue::Track instrumental =
      track("Satellite Hearts - Instrumental", {"Juniper Coast"}, 221);
  // The mark may stand somewhere else than in the upload's title: a plain "Afterglow" is admitted
  // for the remix when its album is "Afterglow (Remixes)", and refused when nothing says remix. A
  // remaster mark on the track asks for nothing, so the unmarked "Harbour Lights" is admitted.
  expectJudged({
      {"the vocal song for an instrumental", instrumental,
       song("Satellite Hearts", {"Juniper Coast"}, 221), "not the track's version"},
      {"an 'Off Vocal' take for an instrumental", instrumental,
       song("Satellite Hearts (Off Vocal)", {"Juniper Coast"}, 221), ""},
      {"the original for a remix", track("Afterglow (Kasper Remix)", {"Aurelian", "Kasper"}, 209),
       song("Afterglow", {"Aurelian"}, 204), "not the track's version"},
      {"a remix album for a remix", track("Afterglow (Kasper Remix)", {"Aurelian", "Kasper"}, 209),
       song("Afterglow", {"Aurelian", "Kasper"}, 209, "Afterglow (Remixes)"), ""},
      {"a remaster mark is no version", track("Harbour Lights - 2011 Remaster", {"Mara Vell"}, 246),
       song("Harbour Lights", {"Mara Vell"}, 245), ""},
      {"the first recording for a re-recording",
       track("Night Drive (Mara's Version)", {"Mara Vell"}, 242),
       song("Night Drive", {"Mara Vell"}, 240), "not the track's version"},
      {"a session for a session track", track("Night Drive - Live Session", {"Mara Vell"}, 250),
       video("Mara Vell - Night Drive | Live Session", "Mara Vell", 251), ""},
  });
}

TEST(Guards, AnotherRemasterOrTheCleanEdit) {
  // The year is what is compared, not the wording: "Remastered 2011" agrees with "2011 Remaster",
  // while "2019 Remaster" does not.
  const catalogue::Track remaster = track("Harbour Road - 2011 Remaster", {"Mara Vell"}, 246);
  // Without a remaster mark of its own, this track turns down a remaster only when an unmarked
  // upload is in the same answer. The 2020 remaster is refused beside the plain song and admitted
  // alone.
  const catalogue::Track firstMaster = track("Harbour Road", {"Mara Vell"}, 245);
  // Not const, because track() has no parameter for the explicit flag and it has to be set
  // afterwards.
  catalogue::Track explicitLyrics = track("Cold Cash", {"Rello Banks"}, 188);
  explicitLyrics.explicit_ = true;
  // A missing badge says little by itself, so it counts only against a neighbour. The two "Cold
  // Cash" songs agree in title, artist and 188 s, and differ in the badge alone: for explicit
  // lyrics the unmarked one loses to the marked one, for the other track it is the reverse, and an
  // unmarked song with no rival is admitted. The words "Clean" and "Radio Edit" are enough without
  // a rival, but only when the track is marked explicit.
  expectJudged({
      {"a remaster of another year", remaster,
       song("Harbour Road (2019 Remaster)", {"Mara Vell"}, 247), "another remaster"},
      {"the remaster of the track's year", remaster,
       song("Harbour Road (Remastered 2011)", {"Mara Vell"}, 246), ""},
      {"a remaster for the first master, beside the first master's upload",
       firstMaster,
       song("Harbour Road (2020 Remaster)", {"Mara Vell"}, 246),
       "another remaster",
       Stage::byTitle,
       {song("Harbour Road", {"Mara Vell"}, 245)}},
      {"a remaster for the first master when it is all there is", firstMaster,
       song("Harbour Road (2020 Remaster)", {"Mara Vell"}, 246), ""},
      {"the clean edit of explicit lyrics", explicitLyrics,
       song("Cold Cash (Clean)", {"Rello Banks"}, 188), "the other edit of the lyrics"},
      {"the radio edit of explicit lyrics", explicitLyrics,
       video("Rello Banks - Cold Cash (Radio Edit)", "Rello Banks", 187),
       "the other edit of the lyrics"},
      {"the clean edit of a track not marked explicit", track("Cold Cash", {"Rello Banks"}, 188),
       song("Cold Cash (Clean)", {"Rello Banks"}, 188), ""},
      {"the unmarked edit beside YouTube Music's explicit one",
       explicitLyrics,
       song("Cold Cash", {"Rello Banks"}, 188),
       "the other edit of the lyrics",
       Stage::byTitle,
       {marked(song("Cold Cash", {"Rello Banks"}, 188))}},
      {"the explicit edit beside the unmarked one, for a clean track",
       track("Cold Cash", {"Rello Banks"}, 188),
       marked(song("Cold Cash", {"Rello Banks"}, 188)),
       "the other edit of the lyrics",
       Stage::byTitle,
       {song("Cold Cash", {"Rello Banks"}, 188)}},
      {"the unmarked edit when it is the only one", explicitLyrics,
       song("Cold Cash", {"Rello Banks"}, 188), ""},
      {"a song named 'Clean'",
       [] {
         // Here "Clean" is the whole title. The explicit flag is set so that the guard would have
         // a reason to act if it took the word for the mark of a clean edit.
         catalogue::Track made = track("Clean", {"Rello Banks"}, 200);
         made.explicit_ = true;
         return made;
       }(),
       song("Clean", {"Rello Banks"}, 200), ""},
      {"a Short of the artist's own", track("Seconds", {"Pilar Mendez"}, 52),
       video("Pilar Mendez - Seconds #shorts", "Pilar Mendez", 52), "another version"},
  });
}

// An upload by one of two singers is refused on evidence from the rest of the answer, or on its
// own credits and length when it is a YouTube Music song.
TEST(Guards, TheSoloTakeOfADuet) {
  const catalogue::Track duet = track("Open Window", {"Bea Morrow", "Alden Fitch"}, 214);
  // Names one of the two singers, in the title as well as in the channel, and runs 6 s longer than
  // the duet.
  const SourceCandidate solo =
      video("Bea Morrow - Open Window (Official Video)", "Bea Morrow", 220);
  // The evidence that the duet's own recording can be had: a studio song that credits both
  // singers.
  const SourceCandidate both = song("Open Window", {"Bea Morrow", "Alden Fitch"}, 214);
  // The solo video is refused beside the song that credits both, but not beside a lyrics upload
  // that credits neither or a live take that credits both, since then the answer holds no better
  // recording. A song credited to one singer needs no neighbour, but its length matters: 211 s
  // against 214 s is refused, 215 s is admitted.
  expectJudged({
      {"beside the duet's own song", duet, solo, "solo take of a duet", Stage::byTitle, {both}},
      {"the duet's song itself", duet, both, "", Stage::byTitle, {solo}},
      {"a title that names the partner",
       duet,
       video("Bea Morrow - Open Window ft. Alden Fitch", "Bea Morrow", 215),
       "",
       Stage::byTitle,
       {both}},
      {"when nothing credits both",
       duet,
       solo,
       "",
       Stage::byTitle,
       {video("Open Window (Lyrics)", "lyric place", 214)}},
      {"when only a live take credits both",
       duet,
       solo,
       "",
       Stage::byTitle,
       {song("Open Window (Live)", {"Bea Morrow", "Alden Fitch"}, 231)}},
      {"a song of one singer 3 s shorter than the duet", duet,
       song("Open Window", {"Alden Fitch"}, 211), "solo take of a duet"},
      {"a song of one singer at the duet's length", duet, song("Open Window", {"Bea Morrow"}, 215),
       ""},
      {"a solo track is never a duet",
       track("Open Window", {"Bea Morrow"}, 214),
       solo,
       "",
       Stage::byTitle,
       {both}},
  });
}

// The refused uploads bear the right title and are at most 5 s off, so the foreign name is what
// gives them away.
TEST(Guards, AnotherArtistsUpload) {
  const catalogue::Track goldRush = track("Gold Rush", {"Juniper Coast"}, 216);
  // The foreign name is looked for in several places: before or after a dash, in front of corner
  // brackets, and in the channel, with " - Topic" or "VEVO" around it. Names are compared whole,
  // so "Nova Reyes" is not "Nova". A name in another script cannot be compared by its letters and
  // is let through. In the row about accents it is the track that carries them, so folding the
  // upload alone would not make the two agree.
  expectJudged({
      {"a longer artist name on YouTube Music", track("Satellite", {"Nova"}, 190),
       song("Satellite", {"Nova Reyes"}, 191), "another artist"},
      {"the artist's name as a word of a band's", track("Home", {"Echo"}, 210),
       song("Home", {"Echo Park Trio"}, 208), "another artist"},
      {"'Artist - Title'", goldRush,
       video("Ezra Vale - Gold Rush (Official Audio)", "Ezra Vale", 211), "another artist"},
      {"a topic channel", goldRush, video("Gold Rush", "Ezra Vale - Topic", 211), "another artist"},
      {"a VEVO channel", goldRush, video("Gold Rush (Official Video)", "EzraValeVEVO", 215),
       "another artist"},
      {"'Title - Artist'", track("星の声", {"星野蓮"}, 231), video("星の声 - 藤原ユキ", "x", 232),
       "another artist"},
      {"'Artist「Title」'", track("夜明けの街", {"星野蓮"}, 215),
       video("藤原ユキ「夜明けの街」Music Video", "藤原ユキ Official", 220), "another artist"},
      {"a name in another script may be the artist's own", track("Spring Letter", {"Hanbyul"}, 209),
       song("Spring Letter", {"한별"}, 209), ""},
      {"two artists joined by 'x'", track("Gravity", {"Velvet Circuit", "Nova Reyes"}, 200),
       video("Velvet Circuit x Nova Reyes - Gravity", "Velvet Circuit", 200), ""},
      {"one of several artists", track("Night Drive", {"Mara Vell", "K/Z"}, 214),
       song("Night Drive", {"K/Z", "Someone Else"}, 214), ""},
      {"a genre tag before the name", kNightDrive,
       video("[Electronic] Mara Vell - Night Drive [Monstercat Release]", "Monstercat", 240), ""},
      {"'The' dropped by the channel", track("Golden", {"The Hollow Pines"}, 220),
       video("Golden", "Hollow Pines - Topic", 220), ""},
      {"a slash inside the name", track("Thunder", {"AC/DC"}, 292),
       video("AC/DC - Thunder (Official Video)", "AC/DC", 292), ""},
      {"accents the upload leaves out", track("Rivière", {"Zoë Marchetti"}, 185),
       video("Zoe Marchetti - Riviere (Official Audio)", "Zoe Marchetti", 185), ""},
      {"descriptions after the title are no name", kNightDrive,
       video("Night Drive - Official Audio", "Mara Vell", 240), ""},
  });
}

TEST(Guards, AnAnonymousCopyOfAnotherArtistsSong) {
  const catalogue::Track runaway = track("Runaway Train Home", {"Oskar Lind"}, 185);
  // Neither the title nor the channel names Oskar Lind, and neither names another singer, so this
  // upload can be judged only by what stands beside it.
  const SourceCandidate lyrics = video("Runaway Train Home (Lyrics)", "Lyric Planet", 184);
  // The lyrics run 184 s. Delia Marsh's upload of 185 s suggests that they belong to her song, so
  // they are refused; at 199 s it is 15 s away and proves nothing. With no neighbour there is
  // nothing to hold against them.
  expectJudged({
      {"beside the other artist's upload of the same length",
       runaway,
       lyrics,
       "copy of another artist's song",
       Stage::byTitle,
       {video("Delia Marsh - Runaway Train Home", "Delia Marsh", 185)}},
      {"beside the other artist's upload of another length",
       runaway,
       lyrics,
       "",
       Stage::byTitle,
       {video("Delia Marsh - Runaway Train Home", "Delia Marsh", 199)}},
      {"alone", runaway, lyrics, ""},
  });
}

TEST(Guards, TheTitleStandsApart) {
  // What counts is what is left over once the title, the artist, featured names, descriptions and
  // hashtags are accounted for. "Mara Vell - Night Drive Harbour Lights" shows it: the last two
  // words are foreign to a track without an album and refuse the upload, but are the track's own
  // when its album is "Harbour Lights".
  expectJudged({
      {"another song that begins with the title", track("Stay", {"Mara Vell"}, 185),
       song("Stay Awake", {"Mara Vell"}, 190), "title inside other words"},
      {"the title inside a longer word", track("Fire", {"Velvet Circuit"}, 180),
       video("Velvet Circuit - Fireflies (Official Audio)", "Velvet Circuit", 184),
       "title inside other words"},
      {"a longer piece", track("Prelude", {"Sigrún Eld"}, 55),
       video("Sigrún Eld - Prelude to Winter", "Sigrún Eld", 58), "title inside other words"},
      {"a singer's cover named in front", track("Lemon Tree Lane", {"Mara Vell"}, 178),
       video("Jessie performs Lemon Tree Lane by Mara Vell", "Jessie Lou", 177),
       "title inside other words"},
      {"feat., descriptions and hashtags", kNightDrive,
       video("Mara Vell - Night Drive ft. K/Z (Official Lyric Video) #nightdrive #viral", "x", 240),
       ""},
      {"'by' and the artist", kNightDrive, video("Night Drive by Mara Vell", "x", 240), ""},
      {"the album's name beside the title", kNightDrive,
       video("Mara Vell - Night Drive Harbour Lights", "x", 240), "title inside other words"},
      {"words of the album are the track's own",
       track("Night Drive", {"Mara Vell"}, 240, "Harbour Lights"),
       video("Mara Vell - Night Drive Harbour Lights", "x", 240), ""},
      {"a Japanese description runs on without spaces", track("夜明けの街", {"星野蓮"}, 215),
       video("星野蓮 夜明けの街 歌詞付き", "x", 215), ""},
  });
}

TEST(Guards, MatchingByLengthOnlyAcrossScripts) {
  const catalogue::Track english = track("Night Drive", {"Hoshino Ren"}, 200);
  // One "Summer Rain" upload appears twice. Under Stage::byLength it is refused, because its title
  // can be read in the track's own script and is a different one. Under Stage::byTitle it passes,
  // so at that stage the guards do not themselves check that the track's title is there. The
  // Japanese title cannot be compared with the English one and gets the benefit of the doubt.
  expectJudged({
      {"another song in the title's own script", english,
       video("Hoshino Ren - Summer Rain (Official Audio)", "x", 201),
       "another song of the same length", Stage::byLength},
      {"the song under its Japanese title", english,
       video("Hoshino Ren「夜の運転」Official Audio", "x", 201), "", Stage::byLength},
      {"the check is for matching by length only", english,
       video("Hoshino Ren - Summer Rain (Official Audio)", "x", 201), ""},
  });
}

TEST(Guards, ShortTracksGetATighterLength) {
  const catalogue::Track intro = track("Intro", {"Lil Tempo"}, 48);
  // At 100 s, half the track is 50 s. An official video of 148 s is 48 s over and passes; one of
  // 160 s is 60 s over and passes only because it comes from the artist's own channel.
  const catalogue::Track interlude = track("Interlude", {"Mara Vell"}, 100);
  // The same gap of 14 s is judged by the track's length: 62 s is refused for the 48 s intro,
  // while 254 s is admitted for the 240 s track. Being the artist's own upload is not enough for
  // the wide allowance; it has to be a video too, as the two 160 s rows show.
  expectJudged({
      {"another album's intro 14 s longer", intro, song("Intro", {"Lil Tempo"}, 62),
       "too far from a short track"},
      {"5 s off a 48-second track", intro, song("Intro", {"Lil Tempo"}, 53), ""},
      {"an official video within half the track", interlude,
       video("Mara Vell - Interlude (Official Video)", "Mara Vell", 148), ""},
      {"a video that is not official", interlude,
       video("Mara Vell - Interlude (Video)", "Fan Uploads", 120), "too far from a short track"},
      {"the artist's own video with a whole intro", interlude,
       video("Mara Vell - Interlude (Official Video)", "Mara Vell", 160), ""},
      {"the artist's own upload that is no video", interlude,
       video("Mara Vell - Interlude", "Mara Vell", 160), "too far from a short track"},
      {"longer tracks keep the ladder's tolerance", kNightDrive,
       song("Night Drive", {"Mara Vell"}, 254), ""},
  });
}

TEST(Guards, AnotherKindOfWorkUnderTheSameTitle) {
  const catalogue::Track rain = track("Rain", {"Ivy Hollow"}, 200);
  // Each upload is exactly as long as its track, so the verdict rests on the words. They may stand
  // in the channel's name or in the title, and they stop counting when the channel is the artist's
  // own or when the word is in the track's title.
  expectJudged({
      {"a background-sounds channel", rain, video("Rain", "Calm Sounds 24/7", 200),
       "another kind of work"},
      {"a sleep piece", rain, video("Rain (Sleep Music)", "Dream Keys", 200),
       "another kind of work"},
      {"a round-the-clock radio stream", rain, video("Rain [24/7 Radio]", "Beats", 200),
       "another kind of work"},
      {"a song's own upload", rain, video("Ivy Hollow - Rain (Official Audio)", "x", 200), ""},
      {"the artist's own channel", rain, video("Rain (Ambient Version)", "Ivy Hollow", 200), ""},
      {"a word of the track's own title", track("Sleep", {"Ivy Hollow"}, 200),
       video("Sleep", "lyric corner", 200), ""},
  });
}

TEST(Guards, AdmittedKeepsTheOrderOfWhatNoGuardRefuses) {
  GuardContext context(trackView(kNightDrive), {"Mara Vell"});
  // The four uploads share one address, so the channels "a" to "d" serve as labels. The live take
  // and the 8D edit have to go, which leaves "b" before "d", as they stood in the list.
  Candidates list = {
      video("Mara Vell - Night Drive (Live)", "a", 245), video("Mara Vell - Night Drive", "b", 240),
      video("Mara Vell - Night Drive (8D)", "c", 240), video("Night Drive (Lyrics)", "d", 239)};
  Candidates kept = admitted(context, list, Stage::byTitle);
  // An ASSERT, since the lines below index into the list and must not run on a shorter one.
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].artists, Names{"b"});
  EXPECT_EQ(kept[1].artists, Names{"d"});
}

}  // namespace
}  // namespace sondrel::finder
