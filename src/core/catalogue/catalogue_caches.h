#pragma once
// What the catalogue remembers while the app runs: Spotify's token and the
// query hashes it learnt, the albums read for completing tracks, and the
// Apple Music pages opened. The app's composition root owns one set; the
// catalogue's functions use the set made last that is still alive, as they
// use the app loop, so whoever makes a fresh set starts from nothing.
// App thread only.

#include <string>

#include "core/catalogue/records.h"
#include "core/catalogue/spotify_client.h"
#include "core/catalogue/spotify_completion.h"
#include "core/runtime/shared.h"

namespace sondrel::catalogue {

class CatalogueCaches {
 public:
  CatalogueCaches();
  ~CatalogueCaches();
  CatalogueCaches(const CatalogueCaches&) = delete;
  CatalogueCaches& operator=(const CatalogueCaches&) = delete;

  // Throws std::logic_error when there is none.
  static CatalogueCaches& current();

  SpotifyClientState spotify;
  // Failures are kept too: an album that could not be read is not asked again.
  Shared<std::string, AlbumInfo> albums{KeepResults::all};
  // By "<kind>:<storefront>:<id>"; a failed opening is forgotten.
  Shared<std::string, CataloguePage> applePages{KeepResults::successes};

 private:
  CatalogueCaches* previous_;
};

}  // namespace sondrel::catalogue
