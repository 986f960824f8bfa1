#pragma once
// A loopback HTTP server for tests that stands in for outside services. It
// answers canned responses by method and path (optionally with the query),
// records every request, and runs on its own threads until destroyed.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace sondrel::testing {

struct FixtureRequest {
  std::string method;
  std::string path;
  std::string query;  // without "?", as sent
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;

  std::string header(const std::string& name) const;
};

struct FixtureResponse {
  int status = 200;
  std::string body;
  std::string contentType = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;
  int delayMs = 0;  // real wait before answering

  static FixtureResponse json(std::string body, int status = 200);
  static FixtureResponse text(std::string body, std::string contentType = "text/html");
  static FixtureResponse redirect(std::string location, int status = 302);
};

class FixtureServer {
 public:
  using Handler = std::function<FixtureResponse(const FixtureRequest&)>;

  FixtureServer();
  ~FixtureServer();
  FixtureServer(const FixtureServer&) = delete;
  FixtureServer& operator=(const FixtureServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>"
  std::string baseUrl() const;

  // `target` is a path, or a path and query ("/search?q=x") that must match
  // the request's exactly. A target with a query wins over one without.
  void on(const std::string& method, const std::string& target, FixtureResponse response);
  // Successive answers; the last one repeats.
  void onSequence(const std::string& method, const std::string& target,
                  std::vector<FixtureResponse> responses);
  void handle(const std::string& method, const std::string& target, Handler handler);

  std::vector<FixtureRequest> requests() const;
  // Requests whose path (without query) is `path`.
  std::size_t count(const std::string& method, const std::string& path) const;
  void clearRequests();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
};

// Writes "<dataFolder>/endpoints.json" sending each host to the server.
void pointHostsAt(const std::string& dataFolder, const std::vector<std::string>& hosts,
                  const FixtureServer& server);

}  // namespace sondrel::testing
