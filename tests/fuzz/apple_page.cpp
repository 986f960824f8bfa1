// An Apple Music web page, as the site serves it, read as each kind of link.

#include "core/catalogue/apple_music.h"
#include "core/runtime/json_text.h"
#include "tests/fuzz/fuzz_check.h"

using namespace sondrel;
using namespace sondrel::catalogue;
using sondrel::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string html = sondrel::fuzz::textOf(data, size);
  const AppleLink links[] = {{"song", "us", "1001"},
                             {"album", "gb", "2001"},
                             {"playlist", "us", "pl.u-abc"},
                             {"artist", "de", "3001"}};
  for (const AppleLink& link : links) {
    CataloguePage page;
    try {
      page = parseApplePage(link, html);
    } catch (const std::exception& error) {
      // A page without what it should hold is refused with a message.
      require(*error.what() != '\0', "a refused page says why");
      continue;
    }
    for (const Track& track : page.tracks) require(!track.id.empty(), "every track has an id");
    dumpJson(Json(page));
  }
  return 0;
}
