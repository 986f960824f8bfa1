#pragma once
// The command line as UTF-8 text, and standard output set up to carry it.

#include <string>
#include <vector>

namespace sondrel::cli {

// The arguments after the program's name.
std::vector<std::string> programArguments(int argc, char** argv);

}  // namespace sondrel::cli
