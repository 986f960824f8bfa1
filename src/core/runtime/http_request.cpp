#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "core/runtime/clock.h"
#include "core/runtime/endpoints.h"
#include "core/runtime/http.h"
#include "core/runtime/http_transport.h"
#include "core/runtime/json_text.h"

namespace sondrel::http {
namespace {

constexpr std::int64_t kBaseBackoffMs = 400;
constexpr std::int64_t kMaxRetryAfterMs = 10'000;
// "Too many requests" is the service asking for a pause, not a failure: it
// gets more attempts, longer waits and a Retry-After of up to a minute, so
// that opening a page or a search rides out a short rate limit.
constexpr int kTooManyRequests = 429;
constexpr int kRateLimitedAttempts = 6;
constexpr std::int64_t kRateLimitBackoffMs = 1000;
constexpr std::int64_t kMaxRateLimitWaitMs = 60'000;

bool sameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

bool retryable(int status) {
  switch (status) {
    case 408:
    case 425:
    case 429:
    case 500:
    case 502:
    case 503:
    case 504:
      return true;
    default:
      return false;
  }
}

// The defaults first, then the caller's; a later header of the same name
// takes the earlier one's place.
Headers attemptHeaders(const Headers& caller) {
  Headers merged{{"User-Agent", BROWSER_UA}, {"Accept-Language", "en"}, {"Origin", ""}};
  for (auto& [name, value] : caller) {
    auto same = std::find_if(merged.begin(), merged.end(),
                             [&](const auto& header) { return sameName(header.first, name); });
    if (same == merged.end()) {
      merged.emplace_back(name, value);
    } else {
      *same = {name, value};
    }
  }
  return merged;
}

// Retry-After as a number of seconds above zero, capped; dates and anything
// else fall back to the plain back-off.
std::optional<std::int64_t> retryAfterMs(const Response& response, std::int64_t capMs) {
  auto value = response.header("retry-after");
  if (!value) return std::nullopt;
  const char* text = value->c_str();
  char* end = nullptr;
  double seconds = std::strtod(text, &end);
  if (end == text) return std::nullopt;
  while (*end != '\0' && std::isspace(static_cast<unsigned char>(*end))) ++end;
  if (*end != '\0' || !std::isfinite(seconds) || seconds <= 0) return std::nullopt;
  return std::min<std::int64_t>(std::llround(std::min(seconds, 1e9) * 1000), capMs);
}

std::int64_t backoffMs(int attempt) {
  return kBaseBackoffMs << std::min(attempt, 40);
}

Task<Response> successful(std::string url, RequestOptions options) {
  auto response = co_await request(url, std::move(options));
  if (response.status < 200 || response.status > 299) throw HttpError(response.status, url);
  co_return response;
}

}  // namespace

std::optional<std::string> Response::header(const std::string& name) const {
  for (auto& [key, value] : headers) {
    if (sameName(key, name)) return value;
  }
  return std::nullopt;
}

HttpError::HttpError(int status, const std::string& url)
    : std::runtime_error("HTTP " + std::to_string(status) + " for " + hostWithPort(url)),
      status(status) {}

Task<Response> request(std::string url, RequestOptions options) {
  auto& transport = HttpTransport::current();
  int lastAttempt = std::max(options.retries, 0);
  Exchange exchange{url,          options.method,    attemptHeaders(options.headers),
                    options.body, options.timeoutMs, options.signal};
  int rateLimited = 0;
  for (int attempt = 0;; ++attempt) {
    bool last = attempt >= lastAttempt;
    std::exception_ptr failure;
    std::int64_t waitMs = backoffMs(attempt);
    CancelToken cutShort;
    try {
      auto response = co_await transport.send(exchange);
      if (response.status == kTooManyRequests && lastAttempt > 0) {
        // A wait this long ends with the caller's cancel.
        cutShort = options.signal;
        if (++rateLimited >= kRateLimitedAttempts) co_return response;
        waitMs = retryAfterMs(response, kMaxRateLimitWaitMs)
                     .value_or(kRateLimitBackoffMs << (rateLimited - 1));
      } else {
        if (last || !retryable(response.status)) co_return response;
        waitMs = retryAfterMs(response, kMaxRetryAfterMs).value_or(waitMs);
      }
    } catch (const std::exception&) {
      failure = std::current_exception();
    }
    if (failure) {
      if (options.signal.fired()) throw Cancelled();
      if (last) std::rethrow_exception(failure);
    }
    // The wait is not cut short by the signal; it takes effect once it ends.
    co_await sleep(waitMs, cutShort);
    options.signal.throwIfFired();
  }
}

Task<Json> getJson(std::string url, RequestOptions options) {
  auto response = co_await successful(url, std::move(options));
  Json body = parseJson(response.body);
  if (body.is_discarded()) throw std::runtime_error("The answer of " + hostWithPort(url) + " is not JSON.");
  co_return body;
}

Task<std::string> getText(std::string url, RequestOptions options) {
  auto response = co_await successful(std::move(url), std::move(options));
  co_return std::move(response.body);
}

Task<std::vector<std::uint8_t>> getBytes(std::string url, RequestOptions options) {
  auto response = co_await successful(std::move(url), std::move(options));
  co_return std::vector<std::uint8_t>(response.body.begin(), response.body.end());
}

}  // namespace sondrel::http
