// Writes the page's typed commands and records from the core's declarations:
// generate_page_api <source folder>

#include <fstream>
#include <iostream>
#include <string>

#include "core/app/page_api_typescript.h"
#include "core/app/page_records_typescript.h"

namespace {

// Stream errors stick, so the single check after the flush also catches a failed open or a failed
// write.
bool write(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (out.flush()) return true;
  std::cerr << "cannot write " << path << "\n";
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: generate_page_api <source folder>\n";
    return 1;
  }
  std::string source = argv[1];
  using namespace sondrel::app;
  bool written = write(source + "/" + kPageApiFile, pageApiTypeScript());
  // The call stands before && so that the second file is attempted even when the first failed; the
  // other order would short-circuit past it.
  written = write(source + "/" + kPageRecordsFile, pageRecordsTypeScript()) && written;
  return written ? 0 : 1;
}
