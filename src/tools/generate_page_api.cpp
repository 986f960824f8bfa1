// Writes the page's typed commands from the core's declarations:
// generate_page_api <path of page/src/api/commands.ts>

#include <fstream>
#include <iostream>

#include "core/app/page_api_typescript.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: generate_page_api <file>\n";
    return 1;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << sondrel::app::pageApiTypeScript();
  if (!out.flush()) {
    std::cerr << "cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
