#pragma once
// Small text helpers shared by the link recognisers.

#include <string>

namespace sondrel::catalogue {

// Without leading and trailing ASCII white space.
std::string trimText(const std::string& text);
// The text with every regular-expression metacharacter escaped.
std::string regexEscape(const std::string& text);
// Whether `text` begins with "http://" or "https://", letter case ignored.
bool isWebAddress(const std::string& text);

}  // namespace sondrel::catalogue
