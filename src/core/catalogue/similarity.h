#pragma once
// How alike two names are, from 0 to 100: used to pick a podcast from the
// directory's results and an episode from its feed.

#include <string_view>

namespace sondrel::catalogue {

// Compares only letters and digits (of any script) after NFKC and
// lower-casing: 100 for equal texts, 86 when one contains the other, else a
// character-overlap score below 75; 0 when either text has nothing to compare.
double similarity(std::string_view a, std::string_view b);

}  // namespace sondrel::catalogue
