#pragma once
// How alike two titles read once both are written in Latin letters: "Ночной
// путь" and "Nochnoy Put", "밤의 노래" and "Bam-ui Norae". A Dice coefficient
// over letter pairs, from 0 (nothing shared) to 1.

#include <string>

namespace sondrel::finder {

// The text in lower-case Latin letters and digits only.
std::string latinLetters(const std::string& text);

double scriptSimilarity(const std::string& a, const std::string& b);

}  // namespace sondrel::finder
