/*
 * Claims a randomly named folder and deletes it on destruction, and reads or writes whole files
 * for tests.
 */
#include "tests/support/temp_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <stdexcept>

namespace sondrel::testing {

TempFolder::TempFolder(const std::string& base) {
  std::string root = base.empty() ? std::filesystem::temp_directory_path().string() : base;
  // A random name that nobody holds yet; create_directory says whether it
  // was free, as mkdtemp would (which Windows lacks).
  static std::mt19937_64 names{std::random_device{}()};
  // The generator is shared by every TempFolder in the process, so drawing a name needs the lock.
  static std::mutex namesLock;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::ostringstream name;
    {
      std::lock_guard lock(namesLock);
      name << root << "/sondrel-test-" << std::hex << names();
    }
    std::error_code error;
    if (std::filesystem::create_directory(name.str(), error)) {
      path_ = name.str();
      return;
    }
    // A false result without an error means the name is already taken, so another is tried. A real
    // error, such as a missing base folder, would only repeat.
    if (error) break;
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempFolder::~TempFolder() {
  // The error code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void writeWholeFile(const std::string& path, const std::string& content) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

}  // namespace sondrel::testing
