// The encoding pipeline against ffmpeg on the same 4-minute M4A: m4a -> mp3,
// m4a -> flac and m4a -> m4a retag. Each side runs in its own child process
// so that wall time and peak RSS (wait4's rusage) are measured the same way.
//
// usage: bench_media_encode [runs=3]

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "core/media/encode_track.h"
#include "core/media/mp3_encoder.h"
#include "host/system_host.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace sondrel;

struct Measure {
  double seconds = 0;
  double cpu = 0;  // user + system seconds, steadier than wall time on a busy machine
  long peakKb = 0;
  bool ok = false;
};

// Runs `body` in a child process; answers its wall time and peak RSS.
template <class F>
Measure inChild(F body) {
  auto started = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid < 0) return {};
  if (pid == 0) _exit(body());
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  Measure m;
  m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  m.cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
          (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  m.peakKb = usage.ru_maxrss;
  m.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return m;
}

Measure ffmpeg(std::vector<std::string> args) {
  return inChild([&] {
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    return 127;
  });
}

Measure ours(const std::string& source, const std::string& dest, const std::string& format) {
  return inChild([&] {
    try {
      AppLoop loop;
      SystemHost host;
      media::TrackEncoder encoder(host);
      media::TagRecord tags;
      tags.title = "Bench";
      tags.artist = "Sondrel";
      auto task = [&]() -> Task<void> {
        auto result = co_await encoder.encodeTrack(source, tags, format);
        co_await host.writeFile(dest, std::move(result.bytes));
      };
      loop.run(task());
      return 0;
    } catch (const std::exception& error) {
      std::cerr << error.what() << "\n";
      return 1;
    }
  });
}

// Keeps the best wall and CPU time and the highest peak over the runs.
void keepBest(Measure& best, const Measure& run) {
  best.ok = best.ok && run.ok;
  best.seconds = std::min(best.seconds, run.seconds);
  best.cpu = std::min(best.cpu, run.cpu);
  best.peakKb = std::max(best.peakKb, run.peakKb);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  testing::TempFolder folder;
  std::string source = folder / "source.m4a";
  // Music-like enough for the encoders: a chord over pink noise, 44.1 kHz
  // stereo AAC as the download engine usually delivers.
  std::string make =
      "ffmpeg -nostdin -v error -y -f lavfi -i "
      "\"aevalsrc=0.2*sin(2*PI*220*t)+0.1*sin(2*PI*277*t)*sin(PI*t)|0.2*sin(2*PI*330*t)+0.1*"
      "sin(2*PI*415*t):s=44100:d=240\" -f lavfi -i anoisesrc=d=240:c=pink:a=0.05:r=44100 "
      "-filter_complex amix=inputs=2 -ac 2 -c:a aac -b:a 160k '" +
      source + "'";
  if (std::system(make.c_str()) != 0) {
    std::cerr << "could not make the source with ffmpeg\n";
    return 1;
  }

  struct Case {
    std::string name;
    std::string format;
    std::vector<std::string> ffmpegArgs;
    double target;  // wall-time ratio ours / ffmpeg to meet
  };
  std::vector<Case> cases = {
      {"m4a -> mp3", "mp3", {"-c:a", "libmp3lame", "-b:a", "320k", "-ar", "44100"}, 1.0},
      {"m4a -> flac", "flac", {"-c:a", "flac", "-sample_fmt", "s16", "-ar", "44100"}, 0},
      {"m4a -> m4a retag", "m4a", {"-c", "copy", "-metadata", "title=Bench"}, 0.5},
  };

  std::printf("source: 240 s, 44100 Hz stereo AAC 160 kbit/s; LAME quality %d; best of %d runs\n",
              media::kLameQuality, runs);
  std::printf("%-18s %8s %8s %6s %8s %8s %6s %8s %8s %6s\n", "case", "ours s", "ffmpeg s", "ratio",
              "ours cpu", "ffm cpu", "ratio", "ours MB", "ffm MB", "ratio");
  bool allOk = true;
  for (const auto& c : cases) {
    std::string ourDest = folder / ("ours." + c.format);
    std::string theirDest = folder / ("ffmpeg." + c.format);
    std::vector<std::string> args = {"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", source};
    args.insert(args.end(), c.ffmpegArgs.begin(), c.ffmpegArgs.end());
    args.push_back(theirDest);
    // Alternating runs share whatever else the machine is doing.
    Measure mine{1e9, 1e9, 0, true};
    Measure theirs{1e9, 1e9, 0, true};
    for (int i = 0; i < runs; ++i) {
      keepBest(mine, ours(source, ourDest, c.format));
      keepBest(theirs, ffmpeg(args));
    }
    allOk = allOk && mine.ok && theirs.ok;
    double timeRatio = mine.seconds / theirs.seconds;
    std::printf(
        "%-18s %8.3f %8.3f %6.2f %8.3f %8.3f %6.2f %8.1f %8.1f %6.2f%s%s\n", c.name.c_str(),
        mine.seconds, theirs.seconds, timeRatio, mine.cpu, theirs.cpu, mine.cpu / theirs.cpu,
        mine.peakKb / 1024.0, theirs.peakKb / 1024.0, double(mine.peakKb) / theirs.peakKb,
        c.target > 0 ? (timeRatio <= c.target ? "  time target met" : "  time target MISSED") : "",
        mine.peakKb <= theirs.peakKb ? "" : "  RSS above ffmpeg");
  }
  if (!allOk) std::cerr << "a run failed\n";
  return allOk ? 0 : 1;
}
