#pragma once
// How far a fetched file's own length may lie from the track's before it is
// taken for another recording than the one the finder picked: the tolerance
// of the strategy that picked it (the allowance of an official video or an
// intro for a longer pick), and a few seconds more, since a listed length is
// rounded and a file's may differ from it.

#include <cstdint>
#include <optional>
#include <string>

namespace sondrel::finder {

// Seconds either way; none for sources the finder did not choose ("given",
// "picked", "played"). `statedDifference`: the picked upload's listed length
// minus the track's, when known.
std::optional<std::int64_t> fileLengthTolerance(const std::string& matchedBy,
                                                std::optional<std::int64_t> statedDifference);

}  // namespace sondrel::finder
