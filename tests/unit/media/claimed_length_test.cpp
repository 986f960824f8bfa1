// A container's claimed length sizes nothing: buffers grow with what is
// decoded. Checked on sondrel-cli under a memory limit, where a buffer sized
// from a claim of hours fails at once.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/runtime/json.h"
#include "tests/support/temp_folder.h"
#include "tests/unit/media/encode_sources.h"

namespace sondrel::media {
namespace {
namespace fs = std::filesystem;
using testing::runCommand;
using testing::shellQuote;

std::string cliPath() {
  return fs::canonical("/proc/self/exe").parent_path().parent_path() / "bin/sondrel-cli";
}

// Sets STREAMINFO's total sample count, which follows "fLaC", the block
// header and 13.5 bytes of other fields.
void claimSamples(const std::string& path, std::uint64_t samples) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  char at21 = 0;
  file.seekg(21);
  file.get(at21);
  unsigned char bytes[5] = {
      static_cast<unsigned char>((at21 & 0xF0) | ((samples >> 32) & 0x0F)),
      static_cast<unsigned char>(samples >> 24), static_cast<unsigned char>(samples >> 16),
      static_cast<unsigned char>(samples >> 8), static_cast<unsigned char>(samples)};
  file.seekp(21);
  file.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

TEST(ClaimedLength, AShortFileClaimingHoursDecodesAndEncodesInLittleMemory) {
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the address sanitizer reserves more than the limit";
#endif
#endif
  if (!fs::exists(cliPath())) GTEST_SKIP() << "sondrel-cli is not built";
  testing::TempFolder folder;
  std::string source = folder / "claims.flac";
  testing::makeAudio(source, "-f lavfi -i sine=frequency=440:duration=3", "-ac 2 -c:a flac");
  claimSamples(source, 936'684'000);  // 5.9 hours at 44100 Hz
  ASSERT_NE(runCommand("ffprobe -v error -show_entries stream=duration -of csv=p=0 " +
                       shellQuote(source)),
            "3.000000\n");
  for (std::string command : {"decode " + shellQuote(source),
                              "encode " + shellQuote(source) + " " + (folder / "out.flac"),
                              "encode " + shellQuote(source) + " " + (folder / "out.wav"),
                              "encode " + shellQuote(source) + " " + (folder / "out.mp3")}) {
    SCOPED_TRACE(command);
    std::string output;
    try {
      output = runCommand("ulimit -v 1500000 && " + shellQuote(cliPath()) + " " + command);
    } catch (const std::exception& error) {
      ADD_FAILURE() << error.what();
      continue;
    }
    Json answer = Json::parse(output);
    if (answer.contains("ok")) {
      EXPECT_EQ(answer["ok"], true) << output;
    } else {
      EXPECT_EQ(answer[source]["ok"], true) << output;
      EXPECT_EQ(answer[source]["seconds"], 3) << output;
    }
  }
}

}  // namespace
}  // namespace sondrel::media
