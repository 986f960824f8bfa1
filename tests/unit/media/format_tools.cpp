/*
 * Starts external media tools as child processes and turns their output into values a test can
 * compare. The tool helpers go through run, most of them by way of runOk, which records a test
 * failure but still returns the output. A helper may therefore receive empty text after a failure,
 * and the JSON readers substitute a valid document for it.
 */
#include "tests/unit/media/format_tools.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace sondrel::media::tools {
namespace {

std::string scriptPath() {
  if (const char* source = std::getenv("SONDREL_SOURCE_DIR")) {
    return std::string(source) + "/tests/unit/media/dump_tags.py";
  }
  return (std::filesystem::path(__FILE__).parent_path() / "dump_tags.py").string();
}

}  // namespace

// The first argument is the program, so the list must not be empty. The code stays -1 when a pipe
// cannot be opened or a signal ended the child.
ToolRun run(const std::vector<std::string>& args) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]), close(out[1]), close(err[0]), close(err[1]);
    std::vector<char*> argv;
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached only when execvp fails. _exit skips the exit handlers and buffered output that the
    // child inherited from the test process.
    _exit(127);
  }
  // While the parent holds a write end, read never reports end of file and the loop below would
  // not finish.
  close(out[1]);
  close(err[1]);
  ToolRun result;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  char chunk[65536];
  // Both pipes are drained together, because a child blocked on a full stderr pipe would never
  // finish the stdout being waited for.
  while (open > 0 && poll(fds, 2, -1) > 0) {
    for (int i = 0; i < 2; ++i) {
      // A closed pipe with nothing left may report POLLHUP alone, and the read of 0 bytes that
      // follows is what retires it.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      const ssize_t got = read(fds[i].fd, chunk, sizeof chunk);
      if (got > 0) {
        sinks[i]->append(chunk, static_cast<std::size_t>(got));
      } else {
        close(fds[i].fd);
        // poll skips negative descriptors, so the slot can stay in the array.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string runOk(const std::vector<std::string>& args) {
  auto result = run(args);
  EXPECT_EQ(result.code, 0) << args[0] << " failed: " << result.err;
  return result.out;
}

void writeBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

Bytes readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Json mutagenTags(const std::string& path) {
  const auto text = runOk({"/usr/bin/python3", scriptPath(), path});
  return Json::parse(text.empty() ? "null" : text);
}

// Keys that differ only in case collapse into one, and the later value wins.
Json ffprobeTags(const std::string& path) {
  const auto text = runOk({"ffprobe", "-v", "error", "-of", "json", "-show_format", path});
  Json tags = Json::object();
  const auto parsed = Json::parse(text.empty() ? "{}" : text);
  if (parsed.contains("format") && parsed["format"].contains("tags")) {
    for (const auto& [key, value] : parsed["format"]["tags"].items()) {
      std::string lower = key;
      std::transform(lower.begin(), lower.end(), lower.begin(),
                     [](unsigned char c) { return std::tolower(c); });
      tags[lower] = value;
    }
  }
  return tags;
}

Bytes ffmpegPcm(const std::string& path) {
  const auto pcm = runOk({"ffmpeg", "-v", "error", "-i", path, "-f", "s16le", "-"});
  return Bytes(pcm.begin(), pcm.end());
}

std::vector<std::int16_t> flacDecode(const std::string& path) {
  // The reference decoder checks the samples against the MD5 in STREAMINFO and
  // only warns when there is none.
  const ToolRun test = run({"flac", "-t", "-s", path});
  EXPECT_EQ(test.code, 0) << test.err;
  // An exit code of 0 is not enough, since a missing MD5 shows up only as text on stderr.
  EXPECT_EQ(test.err, "") << path;
  const auto raw = runOk(
      {"flac", "-d", "-s", "-c", "--force-raw-format", "--endian=little", "--sign=signed", path});
  std::vector<std::int16_t> samples(raw.size() / 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // The bytes go through uint8_t because a negative char would sign-extend and spoil the other
    // half: 0x34, 0x12 gives 0x1234. An odd last byte is dropped.
    samples[i] = static_cast<std::int16_t>(static_cast<std::uint8_t>(raw[2 * i]) |
                                           (static_cast<std::uint8_t>(raw[2 * i + 1]) << 8));
  }
  return samples;
}

void makeM4a(const std::string& path, const std::vector<std::string>& muxerOptions) {
  std::vector<std::string> args = {"ffmpeg",
                                   "-v",
                                   "error",
                                   "-y",
                                   "-f",
                                   "lavfi",
                                   "-i",
                                   "sine=frequency=440:duration=1.5",
                                   "-f",
                                   "lavfi",
                                   "-i",
                                   "anoisesrc=duration=1.5:amplitude=0.1",
                                   "-filter_complex",
                                   "[0][1]amerge=inputs=2",
                                   "-c:a",
                                   "aac",
                                   "-b:a",
                                   "96k"};
  // ffmpeg applies options to the output named after them, so these must precede the path.
  args.insert(args.end(), muxerOptions.begin(), muxerOptions.end());
  args.push_back(path);
  runOk(args);
}

}  // namespace sondrel::media::tools
