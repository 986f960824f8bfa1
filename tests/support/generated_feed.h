#pragma once
// A long podcast feed made at run time, so that no large fixture has to be
// kept in the repository.

#include <string>

namespace sondrel::testing {

// An RSS feed of `episodes` items, each with a title "Episode <n>", a date,
// a duration, its own image and an enclosure on cdn.example.com.
std::string generatedFeed(int episodes);

}  // namespace sondrel::testing
