#pragma once
// One written form for texts that the sites and the catalogues spell
// differently: typographic quotes and dashes, full-width letters, accents on
// Latin letters, and traditional against simplified Chinese characters.
// "Don’t" and "Don't", "Zoë" and "Zoe", "後來" and "后来" fold alike.

#include <string>
#include <string_view>
#include <vector>

namespace sondrel::finder {

std::string foldText(std::string_view text);
std::vector<std::string> foldTexts(const std::vector<std::string>& texts);

}  // namespace sondrel::finder
