// encodeFlac against the reference encoder (`flac -2`) on the same four
// minutes of 44.1 kHz stereo: wall time, CPU time and output size. Both
// compute the MD5 of the audio. On a shared machine the CPU times are the
// steadier figure.
//
// The signal is synthetic but shaped like music: a melody of notes with
// detuned harmonics and decaying envelopes over a bass line, some noise, and
// left and right channels that differ in pan and detuning.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/media/flac_encoder.h"
#include "core/media/riff_info.h"
#include "core/media/sample_conversion.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace sondrel::media;
using Clock = std::chrono::steady_clock;

constexpr int kRate = 44100;
// Samples per channel: 240 s at 44,100 Hz is 10,584,000.
constexpr std::size_t kSamples = 4 * 60 * kRate;
constexpr int kRuns = 3;

// Returns two planes of kSamples floats, left then right. The generator has a fixed seed, so
// repeated runs of one build encode the same signal and sizes can be compared between changes to
// the encoder.
std::vector<std::vector<float>> musicLike() {
  std::vector<std::vector<float>> planes(2, std::vector<float>(kSamples));
  const double scale[] = {0, 2, 3, 5, 7, 9, 10, 12};
  std::mt19937 random(7);
  std::normal_distribution<double> hiss(0.0, 0.004);
  // A quarter of a second, 11,025 samples, which divides the signal into exactly 960 notes.
  const std::size_t noteLength = kRate / 4;
  for (std::size_t start = 0; start < kSamples; start += noteLength) {
    const std::size_t note = start / noteLength;
    // Semitones above 220 Hz. The note / 7 term shifts the pattern so that it does not simply
    // repeat every 8 notes: note 7 gives (35 + 1) % 8 = 4, so 7 semitones, about 329.6 Hz.
    const double melody = 220.0 * std::pow(2.0, scale[(note * 5 + note / 7) % 8] / 12.0);
    // The bass holds for 8 notes, or 2 s, and takes only the even entries 0, 2, 4 and 6 of the
    // scale. Notes 8 to 15 use entry 2, 3 semitones up, about 65.4 Hz.
    const double bass = 55.0 * std::pow(2.0, scale[(note / 8) % 4 * 2] / 12.0);
    for (int c = 0; c < 2; ++c) {
      const double detune = c == 0 ? 1.0 : 1.0015;
      const double pan = c == 0 ? 0.8 : 0.55;
      for (std::size_t i = start; i < std::min(start + noteLength, kSamples); ++i) {
        // t restarts with each note and drives the envelope; time runs through the whole signal
        // and drives the oscillators.
        const double t = static_cast<double>(i - start) / kRate;
        const double time = static_cast<double>(i) / kRate;
        // Rises from 0 to full level in 5 ms, so a note does not start with a jump, while the
        // decay brings it to about 22% by the note's end.
        const double envelope = std::min(1.0, t * 200.0) * std::exp(-t * 6.0);
        double v = 0;
        for (int h = 1; h <= 4; ++h) {
          v += envelope / (h * 1.6) * std::sin(2 * M_PI * melody * detune * h * time + h * c);
        }
        // The weights keep the sum clear of clipping: the harmonics reach at most 1.31 * 0.8 *
        // 0.35, about 0.37, and the bass 0.25, so the peak stays near 0.62 before the faint noise.
        v = pan * 0.35 * v + 0.25 * std::sin(2 * M_PI * bass * time) * (0.7 + 0.3 * std::sin(time));
        // Noise is drawn separately for each channel, so the difference between left and right
        // never becomes trivially easy to encode.
        planes[c][i] = static_cast<float>(v + hiss(random));
      }
    }
  }
  return planes;
}

// Expects two planes of at least kSamples each; the header fields and the reserve below are fixed
// to 16-bit stereo.
void writeWav(const std::string& path, const std::vector<std::vector<float>>& planes) {
  Bytes format;
  // Two neighbouring 16-bit fields are written as one 32-bit value, low half first: 0x00020001
  // becomes the bytes 01 00 02 00.
  appendU32LE(format, 1 | (2 << 16));  // PCM, 2 channels
  appendU32LE(format, kRate);
  appendU32LE(format, kRate * 4);       // byte rate
  appendU32LE(format, 4 | (16 << 16));  // block align, bits
  Bytes data;
  data.reserve(kSamples * 4);
  for (std::size_t i = 0; i < kSamples; ++i) {
    for (const auto& plane : planes) {
      // Going through an unsigned type keeps the bit pattern for the split into bytes: -2 becomes
      // 0xFFFE and is stored as FE FF.
      const auto s = static_cast<std::uint16_t>(toInt16(plane[i]));
      data.push_back(static_cast<std::uint8_t>(s));
      data.push_back(static_cast<std::uint8_t>(s >> 8));
    }
  }
  Bytes wave;
  appendText(wave, "WAVE");
  appendBytes(wave, riffChunk("fmt ", format));
  appendBytes(wave, riffChunk("data", data));
  const Bytes file = riffChunk("RIFF", wave);
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // flac opens it.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

// The two minima are kept apart and may come from different runs. The huge starting values give
// way to the first real timing.
struct Timing {
  double wall = 1e9;
  double cpu = 1e9;
  void keepBest(double w, double c) {
    wall = std::min(wall, w);
    cpu = std::min(cpu, c);
  }
};

double seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6;
}

// Counts the calling thread only; work that an encoder handed to other threads would not show up
// here.
double threadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

// A running total over children that have ended and been waited for. Callers therefore take a
// difference, with the second reading after waitpid().
double childrenCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void runFlac(const std::string& wav, const std::string& out, Timing& timing) {
  const double cpuBefore = childrenCpuSeconds();
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    execlp("flac", "flac", "-2", "-f", "-s", "-o", out.c_str(), wav.c_str(), nullptr);
    // Reached only when flac could not be started. _exit() leaves without flushing stdio buffers
    // copied from the parent, and 127 makes the check below stop the benchmark.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "flac failed\n");
    std::exit(1);
  }
  // This time includes starting the process, reading the WAV and writing the output, whereas
  // encodeFlac is timed from memory to memory.
  timing.keepBest(std::chrono::duration<double>(Clock::now() - start).count(),
                  childrenCpuSeconds() - cpuBefore);
}

}  // namespace

int main() {
  sondrel::testing::TempFolder folder;
  const auto planes = musicLike();
  const auto wav = folder / "source.wav";
  writeWav(wav, planes);

  Timing ours, reference;
  std::size_t ourSize = 0;
  // The encoders take turns, so a busy spell on the machine is likelier to touch both than to skew
  // one.
  for (int run = 0; run < kRuns; ++run) {
    const double cpuBefore = threadCpuSeconds();
    const auto start = Clock::now();
    const Bytes flac = encodeFlac(planes, kRate, {});
    ours.keepBest(std::chrono::duration<double>(Clock::now() - start).count(),
                  threadCpuSeconds() - cpuBefore);
    ourSize = flac.size();
    runFlac(wav, folder / "reference.flac", reference);
  }
  const auto referenceSize = std::filesystem::file_size(folder / "reference.flac");

  std::printf("signal: 4 min, 44100 Hz stereo, music-like; best of %d runs\n", kRuns);
  std::printf("encodeFlac: %.3f s (CPU %.3f s), %zu bytes\n", ours.wall, ours.cpu, ourSize);
  std::printf("flac -2:    %.3f s (CPU %.3f s), %zu bytes (process run on a 16-bit WAV)\n",
              reference.wall, reference.cpu, static_cast<std::size_t>(referenceSize));
  // Times are reference over ours, so above 1 means encodeFlac is faster; the size ratio is the
  // other way round, and below 1 means its output is smaller.
  std::printf("speed ratio (flac -2 time / ours): %.2f, in CPU time %.2f\n",
              reference.wall / ours.wall, reference.cpu / ours.cpu);
  std::printf("size ratio (ours / flac -2):       %.3f\n",
              static_cast<double>(ourSize) / static_cast<double>(referenceSize));
  return 0;
}
