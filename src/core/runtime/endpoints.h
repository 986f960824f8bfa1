#pragma once
// Endpoint overrides: "endpoints.json" in the data folder may send the traffic
// of any host to another base address (tests, mirrors). Only the address a
// request is sent to changes; everything else keeps the original URL.

#include <map>
#include <string>

namespace sondrel {

class Endpoints {
 public:
  // The overrides of this process.
  static Endpoints& global();

  // Reads "<dataFolder>/endpoints.json" once. A missing file means no
  // overrides; an invalid one is reported on stderr and ignored.
  void loadFrom(const std::string& dataFolder);
  // Parses the file's text: an object of host name -> base URL.
  static std::map<std::string, std::string> parse(const std::string& text);

  void set(std::map<std::string, std::string> overrides) { overrides_ = std::move(overrides); }
  void clear() { overrides_.clear(); }
  bool empty() const { return overrides_.empty(); }
  const std::map<std::string, std::string>& overrides() const { return overrides_; }

  // The address to send a request for `url` to: the override's base with the
  // same path and query, or `url` itself.
  std::string route(const std::string& url) const;

 private:
  std::map<std::string, std::string> overrides_;
};

// The parts of an absolute http(s) URL; empty host when it is not one.
struct UrlParts {
  std::string scheme;
  std::string host;          // lower case, without port
  std::string port;          // empty when not stated
  std::string pathAndQuery;  // from the first "/" or "?" on, may be empty
};
UrlParts splitUrl(const std::string& url);

// The URL's host with its port when it states one: how messages name a service.
std::string hostWithPort(const std::string& url);

}  // namespace sondrel
