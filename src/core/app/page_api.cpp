// To add a page command: declare it in pageCommands() below; register its handler with
// AppService::handle in its group's *_commands.cpp; run `make page-api` and call the generated
// function of page/src/api/commands.ts. A test fails while the page's file lags behind.

#include "core/app/page_api.h"

#include <algorithm>
#include <cctype>

#include "core/app/page_records.h"

namespace sondrel::app {
namespace {

const std::vector<std::string> kSpotifyCodes = {"not_found", "unavailable", "changed"};
const std::vector<std::string> kRefused = {"refused"};
const std::vector<std::string> kDesktopOnly = {"desktop_only"};
// What showing a file answers: "gone" when it (or every file of the batch) was.
const char* const kRevealed = R"("shown" | "gone")";

std::vector<std::string> withCodes(std::vector<std::string> codes,
                                   const std::vector<std::string>& more) {
  codes.insert(codes.end(), more.begin(), more.end());
  return codes;
}

}  // namespace

const std::vector<CommandDecl>& pageCommands() {
  static const std::vector<CommandDecl> commands = {
      // Catalogue
      {"open_link",
       {{"text", "string"}},
       "CataloguePage",
       withCodes({"unsupported"}, kSpotifyCodes)},
      {"album_tracks",
       {{"albumId", "string"}, {"offset", "number"}, {"limit", "number", true}},
       "ListSlice<Track>",
       kSpotifyCodes},
      {"playlist_tracks",
       {{"playlistId", "string"}, {"offset", "number"}, {"limit", "number", true}},
       "ListSlice<Track>",
       kSpotifyCodes},
      {"artist_releases",
       {{"artistId", "string"}, {"offset", "number"}, {"limit", "number", true}},
       "ListSlice<Release>",
       kSpotifyCodes},
      {"album_names", {{"albumIds", "string[]"}}, "Record<string, string>", {}},
      {"gather_discography",
       {{"artistId", "string"}, {"artistName", "string"}},
       "PlacedTrack[]",
       kSpotifyCodes},

      // Download queue
      {"enqueue",
       {{"source", "string | null", true},
        {"title", "string"},
        {"cover", "string | null", true},
        {"tracks", "Track[]"},
        {"placement", "Placement[] | null", true},
        {"sources", "Record<string, string>", true},
        {"force", "boolean", true},
        {"format", "string | null", true}},
       "EnqueueCounts",
       {}},
      {"retry", {{"key", "string"}, {"url", "string", true}}, "null", {}},
      {"pick", {{"key", "string"}, {"candidate", "SourceCandidate"}}, "null", {}},
      {"retry_failed", {{"batchId", "string"}}, "null", {}},
      {"cancel_batch", {{"batchId", "string"}}, "null", {}},
      {"remove_batch", {{"batchId", "string"}}, "null", {}},
      {"clear_finished", {}, "null", {}},
      // Ends YouTube's hold on the queue now instead of at its time.
      {"resume_queue", {}, "null", {}},
      // Opens the batch's source again and queues what it gained.
      {"check_batch", {{"batchId", "string"}}, "SyncReport", {}},
      {"set_keep_in_sync", {{"batchId", "string"}, {"on", "boolean"}}, "null", {}},
      // With `newest`: only the newest batches, their items and their tracks' library entries.
      {"queue_snapshot", {{"newest", "number", true}}, "Versioned<QueueState>", {}},
      {"in_library", {{"trackIds", "string[]"}, {"format", "string", true}}, "string[]", {}},

      // Settings and the download engine
      {"load_settings", {}, "Versioned<Settings>", {}},
      {"save_settings", {{"patch", "Partial<Settings>"}}, "Versioned<Settings>", {}},
      {"engine_state", {}, "Versioned<EngineState>", {}},
      {"ensure_engine", {{"force", "boolean", true}}, "string", {}},

      // Player
      {"play_source",
       {{"id", "string"}, {"path", "string", true}, {"track", "Track", true}},
       "PlaySource",
       kRefused},
      {"keep_fetches", {{"trackIds", "string[]"}}, "null", {}},
      {"preview_url", {{"track", "Track"}}, "string | null", {}},
      {"lyrics_for",
       {{"key", "string"}, {"track", "Track", true}, {"path", "string", true}},
       "TrackLyrics",
       kRefused},
      {"clear_play_folder", {}, "null", {}},

      // Files in the file manager
      {"reveal_file", {{"path", "string"}}, kRevealed, withCodes(kRefused, kDesktopOnly)},
      {"reveal_batch",
       {{"batchId", "string"}, {"folder", "string", true}},
       kRevealed,
       kDesktopOnly},
      {"open_folder", {}, "null", kDesktopOnly},

      // The window and the app
      {"open_url", {{"url", "string"}}, "null", kDesktopOnly},
      {"choose_folder", {{"start", "string", true}}, "string | null", kDesktopOnly},
      {"clipboard_text", {}, "string", kDesktopOnly},
      {"set_window_theme", {{"theme", R"("light" | "dark" | "system")"}}, "null", kDesktopOnly},
      {"window_theme", {}, R"("light" | "dark")", kDesktopOnly},
      {"set_full_screen", {{"on", "boolean"}}, "null", kDesktopOnly},
      {"app_version", {}, "string", {}},
      // The licence and third-party notices installed beside the programs.
      {"third_party_notices", {}, "string", {}},

      // Application updates: a newer version, fetched and verified, installed
      // beside the program and restarted into.
      {"update_check", {}, "UpdateFound | null", {}},
      {"update_download", {}, "number", {}},
      {"update_install", {}, "null", {}},
      // Replaces the process with the installed program; answers only when
      // that fails.
      {"restart", {}, "null", {}},
      // Text handed over from outside (SONDREL_OPEN, a later launch's link), once.
      {"take_open_text", {}, "string | null", {}},

      // The self-test: only the files and the address its request names.
      {"selftest_request", {}, "SelfTestRequest | null", {}},
      {"selftest_report", {{"report", "Record<string, unknown>"}}, "null", {}},
      {"decode_file", {{"path", "string"}}, "DecodedAudio", kRefused},
      {"encode_file",
       {{"source", "string"}, {"dest", "string"}, {"tags", "TagFields"}},
       "EncodedFile",
       kRefused},
      {"fetch_probe",
       {{"url", "string"}, {"headers", "Record<string, string>"}},
       "FetchProbe",
       kRefused},
      {"find_source", {{"track", "Track"}}, "SourceMatch", {}},
  };
  return commands;
}

const std::vector<EventDecl>& pageEvents() {
  static const std::vector<EventDecl> events = {
      {"queue", "QueueDelta"},
      {"settings", "Versioned<Settings>"},
      {"engine", "Versioned<EngineState>"},
      {"notice", "Notice"},
      // More text was handed over: take it with take_open_text.
      {"open-text", "Record<string, never>"},
      // The stream lost events: every store asks for its whole state again.
      {"resync", "Record<string, never>"},
  };
  return events;
}

const CommandDecl* findPageCommand(const std::string& name) {
  const auto& commands = pageCommands();
  auto found = std::find_if(commands.begin(), commands.end(),
                            [&](const CommandDecl& command) { return command.name == name; });
  return found == commands.end() ? nullptr : &*found;
}

namespace {

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The alternatives of a union, not splitting inside <...>.
std::vector<std::string_view> alternatives(std::string_view type) {
  std::vector<std::string_view> parts;
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < type.size(); ++i) {
    if (type[i] == '<') ++depth;
    if (type[i] == '>') --depth;
    if (type[i] == '|' && depth == 0) {
      parts.push_back(trimmed(type.substr(start, i - start)));
      start = i + 1;
    }
  }
  parts.push_back(trimmed(type.substr(start)));
  return parts;
}

bool fitsOne(const Json& value, std::string_view type) {
  if (type == "unknown") return true;
  if (type == "null") return value.is_null();
  if (type == "string") return value.is_string();
  if (type == "number") return value.is_number();
  if (type == "boolean") return value.is_boolean();
  if (type == "true" || type == "false")
    return value.is_boolean() && value.get<bool>() == (type == "true");
  if (type.size() >= 2 && type.front() == '"' && type.back() == '"')
    return value.is_string() && value.get<std::string>() == type.substr(1, type.size() - 2);
  if (type.size() > 2 && type.substr(type.size() - 2) == "[]") {
    if (!value.is_array()) return false;
    auto element = type.substr(0, type.size() - 2);
    return std::all_of(value.begin(), value.end(),
                       [&](const Json& entry) { return fitsType(entry, element); });
  }
  if (const RecordDecl* record = findPageRecord(type); record && !record->alias.empty())
    return fitsType(value, record->alias);
  if (!type.empty() &&
      (type.front() == '{' || std::isupper(static_cast<unsigned char>(type.front()))))
    return value.is_object();
  return false;
}

}  // namespace

bool fitsType(const Json& value, std::string_view type) {
  for (auto alternative : alternatives(type))
    if (fitsOne(value, alternative)) return true;
  return false;
}

std::optional<std::string> argumentProblem(const CommandDecl& command, const Json& args) {
  if (!args.is_object()) return "invalid args for command " + command.name;
  for (const ArgDecl& arg : command.args) {
    auto found = args.find(arg.name);
    // An optional argument may also come as null.
    bool absent = found == args.end() || (arg.optional && found->is_null());
    if (absent && arg.optional) continue;
    if (absent || !fitsType(*found, arg.type))
      return "invalid args: `" + arg.name + "` must be " + arg.type;
  }
  return std::nullopt;
}

}  // namespace sondrel::app
