/*
 * Sends a search as a JSON POST and turns the answer into candidates. Both public functions go
 * through the same search coroutine and differ only in the client description they pass and in the
 * parser that reads the answer. Errors from the request pass through to the caller.
 */
#include "core/finder/video_search.h"

#include "core/catalogue/service_hosts.h"
#include "core/finder/search_answers.h"
#include "core/runtime/http.h"
#include "core/runtime/json_text.h"

namespace sondrel::finder {

namespace {

// Holds only pointers to constants that live as long as the program, so copies are cheap and stay
// valid across suspensions.
struct SearchClient {
  const char* host;
  const char* clientName;
  const char* clientVersion;
  const char* params;  // sent as written, percent signs included
};

constexpr SearchClient kYouTubeMusic{catalogue::hosts::kYouTubeMusic, "WEB_REMIX",
                                     "1.20251020.01.00", "EgWKAQIIAWoMEA4QChADEAQQCRAF"};
constexpr SearchClient kYouTube{catalogue::hosts::kYouTube, "WEB", "2.20251020.01.00",
                                "EgIQAQ%3D%3D"};

// Takes its arguments by value: the coroutine frame then owns them, where a reference could dangle
// once the caller's temporary is gone.
Task<Json> search(SearchClient client, std::string query, CancelToken cancel) {
  std::string origin = std::string("https://") + client.host;
  Json body = Json::object();
  // Language and country are fixed, so the request does not vary with the user's own settings.
  body["context"]["client"] = {{"clientName", client.clientName},
                               {"clientVersion", client.clientVersion},
                               {"hl", "en"},
                               {"gl", "US"}};
  body["query"] = query;
  body["params"] = client.params;
  http::RequestOptions options;
  options.method = "POST";
  options.body = dumpJson(body);
  options.signal = cancel;
  // Origin and Referer are built from the same host as the address, so they agree for either
  // client.
  options.headers = {
      {"Content-Type", "application/json"}, {"Origin", origin}, {"Referer", origin + "/"}};
  co_return co_await http::getJson(origin + "/youtubei/v1/search?prettyPrint=false",
                                   std::move(options));
}

}  // namespace

Task<Candidates> searchYouTubeMusic(std::string query, CancelToken cancel) {
  co_return youTubeMusicCandidates(co_await search(kYouTubeMusic, std::move(query), cancel));
}

Task<Candidates> searchYouTube(std::string query, CancelToken cancel) {
  co_return youTubeCandidates(co_await search(kYouTube, std::move(query), cancel));
}

}  // namespace sondrel::finder
