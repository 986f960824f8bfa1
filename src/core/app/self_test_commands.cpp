// What the page's self-test asks of the core: the request SONDREL_SELFTEST
// names, the report it writes, and the decoding, encoding, fetching and
// matching it measures. Files and addresses must be the ones the request
// names; anything else is refused.

#include <algorithm>
#include <chrono>

#include "core/app/app_service.h"
#include "core/media/audio_decoder.h"
#include "core/runtime/blocking.h"
#include "core/runtime/http.h"
#include "core/runtime/json_text.h"
#include "core/runtime/utf8.h"

namespace sondrel::app {
namespace {

using Clock = std::chrono::steady_clock;

std::int64_t msSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

CommandError notInRequest(const std::string& what) {
  return CommandError("the self-test request does not name " + what, "refused");
}

// Counts the decoded samples a chunk at a time, so that a long file never
// sits in memory whole.
Json decodedLength(const media::Bytes& file) {
  constexpr int kKeptChannels = 2;
  std::size_t samples = 0;
  media::Channels reused;
  media::ChunkSink sink;
  sink.take = [&](media::Channels chunk) {
    if (!chunk.empty()) samples += chunk.front().size();
    reused = std::move(chunk);
  };
  sink.spare = [&] { return std::move(reused); };
  int fileChannels = media::decodeAudioChunks(file, 65536, sink, kKeptChannels);
  double seconds = static_cast<double>(samples) / media::kDecodeRate;
  return Json{{"seconds", seconds},
              {"channels", std::min(fileChannels, kKeptChannels)},
              {"rate", media::kDecodeRate}};
}

Task<Json> decodeFile(AppService& app, Json args) {
  std::string path = textArg(args, "path");
  if (!app.selfTest().namesDecode(path)) throw notInRequest(path);
  auto file = std::make_shared<const media::Bytes>(co_await app.core().host().readFile(path));
  co_return co_await offload([file] { return decodedLength(*file); });
}

// The text after the last "." of the destination.
std::string formatOf(const std::string& dest) {
  auto dot = dest.rfind('.');
  return dot == std::string::npos ? std::string() : dest.substr(dot + 1);
}

// The text fields of a tag record; the self-test writes no cover or lyrics.
media::TagRecord tagsOf(const Json& fields) {
  auto field = [&](const char* name) -> std::optional<std::string> {
    auto found = fields.find(name);
    if (found == fields.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
  };
  media::TagRecord tags;
  tags.title = field("title");
  tags.artist = field("artist");
  tags.album = field("album");
  tags.albumArtist = field("albumArtist");
  tags.track = field("track");
  tags.disc = field("disc");
  tags.year = field("year");
  return tags;
}

Task<Json> encodeFile(AppService& app, Json args) {
  std::string source = textArg(args, "source");
  std::string dest = textArg(args, "dest");
  if (!app.selfTest().namesEncode(source, dest)) throw notInRequest(source + " to " + dest);
  auto tags = tagsOf(args["tags"]);
  auto result = co_await app.core().encoder().encodeTrack(source, std::move(tags), formatOf(dest));
  auto size = static_cast<std::int64_t>(result.bytes.size());
  co_await app.core().host().writeFile(dest, std::move(result.bytes));
  co_return Json{{"ext", result.ext}, {"bytes", size}};
}

// The length of the text as the page counts it, in UTF-16 units.
std::int64_t textLength(const std::string& utf8) {
  std::int64_t units = 0;
  for (unsigned char byte : utf8) {
    if ((byte & 0xC0) == 0x80) continue;
    units += byte >= 0xF0 ? 2 : 1;
  }
  return units;
}

// One request with no retries. The request layer hands over the answer
// whole, so the head's time includes the body's transfer; the body's time
// is that of reading it as text.
Task<Json> fetchProbe(AppService& app, Json args) {
  std::string url = textArg(args, "url");
  if (app.selfTest().scenarioArgument("fetch:", false) != url) throw notInRequest(url);
  http::RequestOptions options;
  options.retries = 0;
  for (const auto& [name, value] : args["headers"].items())
    if (value.is_string()) options.headers.emplace_back(name, value.get<std::string>());
  auto started = Clock::now();
  auto response = co_await http::request(url, std::move(options));
  auto headersMs = msSince(started);
  auto bodyStarted = Clock::now();
  auto bytes = textLength(toValidUtf8(response.body));
  co_return Json{{"status", response.status},
                 {"headersMs", headersMs},
                 {"bodyMs", msSince(bodyStarted)},
                 {"bytes", bytes}};
}

// Written whole through a temporary file, so that a reader never sees half
// a report.
Task<Json> writeReport(AppService& app, Json args) {
  const std::string& out = app.selfTest().reportPath();
  co_await app.core().host().writeText(out, dumpJson(args["report"], 2));
  co_return nullptr;
}

}  // namespace

void addSelfTestCommands(AppService& app) {
  app.handle("selftest_request", [&app](Json) { return app.selfTest().load(); });
  app.handle("selftest_report", [&app](Json args) { return writeReport(app, std::move(args)); });
  app.handle("decode_file", [&app](Json args) { return decodeFile(app, std::move(args)); });
  app.handle("encode_file", [&app](Json args) { return encodeFile(app, std::move(args)); });
  app.handle("fetch_probe", [&app](Json args) { return fetchProbe(app, std::move(args)); });
  app.handle("find_source", [&app](Json args) -> Task<Json> {
    co_return co_await app.core().findSource()(args["track"].get<catalogue::Track>(), {});
  });
}

}  // namespace sondrel::app
