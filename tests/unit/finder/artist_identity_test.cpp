// Who Spotify says a name seen on a video site is.

#include "core/finder/artist_identity.h"

#include <gtest/gtest.h>

#include "core/runtime/app_loop.h"

namespace sondrel::finder {
namespace {

// Builds one item in the nested shape of an artist search answer. The id is placed after
// "spotify:artist:", so artist(..., "ours") gives the uri spotify:artist:ours, the same id the
// test hands to isArtistIdentity.
Json artist(const std::string& name, const std::string& id) {
  return {{"data", {{"uri", "spotify:artist:" + id}, {"profile", {{"name", name}}}}}};
}

TEST(ArtistIdentity, ArtistsOfExactlyTheNameDecide) {
  // Both spellings are listed, but only "The Hollow Pines" carries our id. Searching "Hollow
  // Pines" must therefore be decided by the other entry, even though ours is listed too.
  const Json pines =
      Json::array({artist("Hollow Pines", "other"), artist("The Hollow Pines", "ours")});
  struct Case {
    const char* name;
    std::string searched;
    Json items;
    bool ours;
  };
  const std::vector<Case> cases = {
      {"the band of that very name", "The Hollow Pines", pines, true},
      {"a name that differs only by 'The' is the band listed under it", "Hollow Pines", pines,
       false},
      {"case and spacing are no difference", "hollow  pines", pines, false},
      {"a native-script name listed under its romanised form", "윤세하",
       Json::array({artist("Yoon Seha", "ours")}), true},
      {"a native-script name Spotify gives to someone else", "박정민",
       Json::array({artist("Park Jeongmin", "other")}), false},
      {"an entry without a uri is passed over", "Mara Vell",
       Json::array({Json{{"data", {{"profile", {{"name", "Mara Vell"}}}}}},
                    artist("Mara Vell Trio", "ours")}),
       true},
      {"nobody listed", "Mara Vell", Json::array(), false},
  };
  AppLoop loop;
  for (const auto& row : cases) {
    // Ignores the search text and limit and answers with the row's items. The coroutine reads row
    // through the lambda's capture, so search has to outlive the run, which it does as a local of
    // the loop body.
    SpotifySearch search = [&row](std::string, int) -> Task<Json> {
      co_return Json{{"artists", {{"items", row.items}}}};
    };
    EXPECT_EQ(loop.run(isArtistIdentity(row.searched, {"ours"}, search)), row.ours) << row.name;
  }
}

}  // namespace
}  // namespace sondrel::finder
