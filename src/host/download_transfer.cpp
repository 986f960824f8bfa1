/*
 * Carries out the HTTP requests of one download over a single libcurl handle that open() sets up.
 * request() walks the redirect hops, and while libcurl runs a hop, the static callbacks note in
 * the current Exchange what happened; request() turns those notes into an outcome afterwards. The
 * byte count, the digest and the partial file outlive a request, so a later one can ask for the
 * rest, and the three must describe the same bytes at every request. open() comes before the first
 * request(), and hexDigest() after the last.
 */
#include "host/download_transfer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

#include "core/runtime/connection_failure.h"
#include "core/runtime/endpoints.h"
#include "host/host.h"
#include "host/http_reason.h"
#include "host/native_file.h"

namespace sondrel {
namespace {

constexpr auto kProgressEvery = std::chrono::milliseconds(200);

// The lambda takes unsigned char because std::tolower is undefined for negative char values.
std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The result is a view into the caller's text and lives no longer than it. Text of blanks alone
// gives an empty view, which is how onHeader recognises the "\r\n" that ends the headers.
std::string_view trimmed(std::string_view text) {
  const char* space = " \t\r\n";
  auto first = text.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  auto last = text.find_last_not_of(space);
  return text.substr(first, last - first + 1);
}

// Other 3xx codes, such as 304, are not followed and end as an HTTP failure in headersDone.
bool followed(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool isWebAddress(const std::string& url) {
  auto scheme = splitUrl(url).scheme;
  return scheme == "http" || scheme == "https";
}

// `location` taken relative to the address that answered with it.
std::optional<std::string> resolve(const std::string& base, const std::string& location) {
  // Setting a URL on a handle that already holds one resolves it against the first: from a base
  // path /a/b.zip, "c.zip" gives /a/c.zip and "/c.zip" gives /c.zip.
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
  if (!url || curl_url_set(url.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK ||
      curl_url_set(url.get(), CURLUPART_URL, location.c_str(), 0) != CURLUE_OK)
    return std::nullopt;
  // libcurl allocates this text, so it is copied and then released with curl_free.
  char* text = nullptr;
  if (curl_url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK) return std::nullopt;
  std::string resolved(text);
  curl_free(text);
  return resolved;
}

std::string httpFailure(long status, const std::string& url) {
  auto reason = httpReason(status);
  std::string text = "HTTP " + std::to_string(status);
  if (!reason.empty()) text += " " + std::string(reason);
  return text + " for " + url;
}

}  // namespace

// One HTTP exchange: a request and its answer, or one redirect hop.
struct DownloadTransfer::Exchange {
  // Stays 0 until a status line has been read.
  long status = 0;
  // Counts this answer's body only; for a 206 that is the remaining part, not the whole file.
  std::optional<std::int64_t> length;
  std::optional<std::string> location;
  bool answered = false;  // the final answer's headers are in
  // Set only when `location` has a value; request() relies on that when it dereferences it.
  bool redirect = false;
  bool cancelled = false;
  bool timedOut = false;
  std::optional<std::string> failure;  // ends the download
};

// `signal` is kept by reference and must outlive every request().
DownloadTransfer::DownloadTransfer(std::string url, Headers headers, DownloadSettings settings,
                                   const JobSignal& signal, TransferProgress progress)
    : url_(std::move(url)),
      headers_(std::move(headers)),
      settings_(settings),
      signal_(signal),
      progress_(std::move(progress)) {
  // libcurl's global setup belongs to the whole process, so the first transfer does it and
  // transfers built at the same time on other threads wait for it.
  static std::once_flag curlReady;
  std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Closes the partial file but leaves it on disk; removing it is the caller's task.
DownloadTransfer::~DownloadTransfer() {
  discard();
  if (curl_) curl_easy_cleanup(curl_);
}

void DownloadTransfer::open(const std::string& partPath) {
  curl_ = curl_easy_init();
  // sodium_init answers 1 when the library is already initialised, so only a negative result is an
  // error.
  if (!curl_ || sodium_init() < 0 || crypto_hash_sha256_init(&digest_) != 0)
    throw HostError("could not create the HTTP client");
  // Keeps libcurl from using signals for its timeouts, which does not suit a program with several
  // threads.
  curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT, settings_.connectTimeoutSeconds);
  // request() follows redirects itself; libcurl's own following would skip the route and proxy
  // lookup made for each hop.
  curl_easy_setopt(curl_, CURLOPT_FOLLOWLOCATION, 0L);
  // Web addresses only: "file:" and the rest would read local files or
  // reach other services. Checked per hop below as well, with a message.
  curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "http,https");
  // A proxy tunnel's own "200" must not pass for the server's answer.
  curl_easy_setopt(curl_, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, &DownloadTransfer::onHeader);
  curl_easy_setopt(curl_, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &DownloadTransfer::onBody);
  curl_easy_setopt(curl_, CURLOPT_WRITEDATA, this);
  // libcurl leaves the progress callback uncalled by default; without this line onTick would never
  // run, and neither the read timeout nor a cancel during silence would work.
  curl_easy_setopt(curl_, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl_, CURLOPT_XFERINFOFUNCTION, &DownloadTransfer::onTick);
  curl_easy_setopt(curl_, CURLOPT_XFERINFODATA, this);

  file_ = native::openForWriting(partPath);
  lastProgress_ = std::chrono::steady_clock::now();
}

// Each call starts again from url_, not from where an earlier redirect led, so a retry gets a
// fresh redirect target.
RequestOutcome DownloadTransfer::request() {
  if (!isWebAddress(url_)) return {RequestEnd::fail, "Not a web address: " + url_};
  if (auto invalid = invalidHeader()) return {RequestEnd::retry, *invalid};
  std::string address = url_;
  // With maxRedirects at 10, hops 0 to 10 send up to eleven requests; a redirect in answer to the
  // eleventh ends the attempt.
  for (int hops = 0;; ++hops) {
    Exchange exchange;
    // The callbacks reach this local object through exchange_, so the pointer is valid only during
    // curl_easy_perform and is cleared right after it.
    exchange_ = &exchange;
    // libcurl does not copy the list, so it has to live until the transfer returns.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(requestHeaders(),
                                                                        curl_slist_free_all);
    // Only libcurl sees the routed address. `address` stays unrouted, as the base for the next
    // redirect and for the failure message.
    auto routed = Endpoints::global().route(address);
    curl_easy_setopt(curl_, CURLOPT_URL, routed.c_str());
    auto proxy = native::systemProxyFor(routed);
    // The handle is reused, so a null must be passed too: it clears the proxy set for an earlier
    // hop.
    curl_easy_setopt(curl_, CURLOPT_PROXY, proxy ? proxy->c_str() : nullptr);
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers.get());
    // Restarts the idle clock; otherwise the pause before a retry would count towards the read
    // timeout.
    lastData_ = std::chrono::steady_clock::now();
    CURLcode code = curl_easy_perform(curl_);
    exchange_ = nullptr;

    // The notes are read before `code`, because a callback that stops the transfer makes libcurl
    // report an error of its own. Even a normal redirect arrives here with a failed code, since
    // onHeader cuts it off.
    if (exchange.cancelled) return {RequestEnd::cancelled, "cancelled"};
    if (exchange.failure) return {RequestEnd::fail, *exchange.failure};
    if (exchange.timedOut)
      return {RequestEnd::retry, "no data received for " +
                                     std::to_string(settings_.readTimeoutMs / 1000) + " seconds"};
    if (exchange.redirect) {
      if (hops == settings_.maxRedirects)
        return {RequestEnd::retry, curl_easy_strerror(CURLE_TOO_MANY_REDIRECTS)};
      auto next = resolve(address, *exchange.location);
      if (!next) return {RequestEnd::retry, "invalid redirect address " + *exchange.location};
      if (!isWebAddress(*next))
        return {RequestEnd::fail, "Cannot follow a redirect to " + *exchange.location};
      address = *next;
      continue;
    }
    // What was stored before the break stays counted in received_, so the next request() asks only
    // for the rest.
    if (code != CURLE_OK) return {RequestEnd::retry, connectionFailure(code, address)};
    if (!exchange.answered) return {RequestEnd::retry, "the server sent no answer"};
    return {RequestEnd::complete, {}};
  }
}

// fclose writes out what is still buffered, so a full disk may show only here. file_ is cleared
// before the throw, since a stream must not be closed twice even when closing failed.
void DownloadTransfer::close() {
  if (!file_) return;
  int result = std::fclose(file_);
  file_ = nullptr;
  if (result != 0) throw HostError(std::strerror(errno));
}

void DownloadTransfer::discard() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

// Finalises the digest state, so it can be called only once per download. Each byte gives two
// digits, the high half first: 0xAF becomes "af".
std::string DownloadTransfer::hexDigest() {
  unsigned char bytes[crypto_hash_sha256_BYTES];
  unsigned int size = crypto_hash_sha256_BYTES;
  crypto_hash_sha256_final(&digest_, bytes);
  static const char* digits = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < size; ++i) {
    hex.push_back(digits[bytes[i] >> 4]);
    hex.push_back(digits[bytes[i] & 0xF]);
  }
  return hex;
}

// libcurl passes one complete header line per call, not null-terminated. Any return value other
// than the line's length aborts the transfer.
std::size_t DownloadTransfer::onHeader(char* data, std::size_t size, std::size_t count,
                                       void* self) {
  auto& transfer = *static_cast<DownloadTransfer*>(self);
  auto& exchange = *transfer.exchange_;
  std::size_t length = size * count;
  transfer.lastData_ = std::chrono::steady_clock::now();
  auto line = trimmed(std::string_view(data, length));
  if (line.rfind("HTTP/", 0) == 0) {
    // A new status line: an informational answer's headers do not carry over.
    exchange = Exchange{};
    auto space = line.find(' ');
    // For "HTTP/1.1 206 Partial Content" the number is read from after the first space and ends at
    // the next one, giving 206.
    if (space != std::string_view::npos) exchange.status = std::atol(line.data() + space + 1);
    return length;
  }
  if (line.empty()) {
    // The blank line after an informational answer such as 100 ends only that block; the final
    // answer is still to come.
    if (exchange.status >= 200) transfer.headersDone();
    // Stopping here spares the body of a redirect or a failure.
    return exchange.redirect || exchange.failure ? 0 : length;
  }
  auto colon = line.find(':');
  if (colon == std::string_view::npos) return length;
  auto name = lower(trimmed(line.substr(0, colon)));
  auto value = std::string(trimmed(line.substr(colon + 1)));
  if (name == "content-length") {
    char* end = nullptr;
    long long parsed = std::strtoll(value.c_str(), &end, 10);
    // Only a whole, non-negative number counts. "12abc", "-5" or an empty value leaves the length
    // unknown.
    if (end && *end == '\0' && !value.empty() && parsed >= 0) exchange.length = parsed;
  } else if (name == "location") {
    exchange.location = value;
  }
  return length;
}

// Judges the final answer before any of its body is stored. Redirects come first, so that one met
// while resuming neither restarts the file nor counts as the answer.
void DownloadTransfer::headersDone() {
  auto& exchange = *exchange_;
  // A redirect status without a Location falls through and fails below as a status outside 200 to
  // 299.
  if (followed(exchange.status) && exchange.location) {
    exchange.redirect = true;
    return;
  }
  exchange.answered = true;
  // The server ignored the range: the body is the whole file again.
  if (exchange.status != 206 && received_ > 0) restartFile();
  if (exchange.failure) return;
  if (exchange.status < 200 || exchange.status > 299) {
    exchange.failure = httpFailure(exchange.status, url_);
    return;
  }
  // With 600 bytes here and a 206 announcing 400 more, the total is 1000. After a restart
  // received_ is 0 and the length alone is the total. Once known, the total is kept for later
  // requests.
  if (!total_ && exchange.length) total_ = received_ + *exchange.length;
  if (total_ && settings_.maxBytes && *total_ > *settings_.maxBytes) exchange.failure = tooLarge();
}

std::string DownloadTransfer::tooLarge() const {
  return url_ + " is larger than the " + std::to_string(*settings_.maxBytes) + " bytes expected";
}

// Count, digest and file go back to the start together; leaving one out would spoil the next range
// or the checksum.
void DownloadTransfer::restartFile() {
  received_ = 0;
  crypto_hash_sha256_init(&digest_);
  if (!native::truncateOpenFile(file_)) exchange_->failure = std::strerror(errno);
}

// Returning anything but the chunk's length makes libcurl abort, so the reason is noted in the
// exchange first.
std::size_t DownloadTransfer::onBody(char* data, std::size_t size, std::size_t count, void* self) {
  auto& transfer = *static_cast<DownloadTransfer*>(self);
  auto& exchange = *transfer.exchange_;
  std::size_t length = size * count;
  if (transfer.signal_.fired()) {
    exchange.cancelled = true;
    return 0;
  }
  if (!exchange.answered) return 0;
  // A server that said nothing of the size, or said too little.
  if (transfer.settings_.maxBytes &&
      transfer.received_ + static_cast<std::int64_t>(length) > *transfer.settings_.maxBytes) {
    // The limit is checked before writing: with 1000 allowed and 900 stored, a chunk of 200 is
    // refused whole.
    exchange.failure = transfer.tooLarge();
    return 0;
  }
  // If the write below fails, the digest is ahead of the file; that does no harm because the
  // failure ends the download.
  crypto_hash_sha256_update(&transfer.digest_, reinterpret_cast<const unsigned char*>(data), length);
  if (std::fwrite(data, 1, length, transfer.file_) != length) {
    exchange.failure = std::strerror(errno);
    return 0;
  }
  // Counted only after a full write, since the next Range starts at this number.
  transfer.received_ += static_cast<std::int64_t>(length);
  auto now = std::chrono::steady_clock::now();
  transfer.lastData_ = now;
  if (now - transfer.lastProgress_ > kProgressEvery) {
    transfer.lastProgress_ = now;
    transfer.progress_(transfer.received_, transfer.total_);
  }
  return length;
}

// Called about once a second even while no data comes: the read timeout is
// kept here, and a cancel ends a transfer that waits for data, not only one
// that receives it.
int DownloadTransfer::onTick(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  // A non-zero return makes libcurl abort the transfer.
  auto& transfer = *static_cast<DownloadTransfer*>(self);
  auto& exchange = *transfer.exchange_;
  if (transfer.signal_.fired()) {
    exchange.cancelled = true;
    return 1;
  }
  // Headers and body chunks both move lastData_, so the limit applies to silence, not to the
  // length of the whole transfer.
  auto idle = std::chrono::steady_clock::now() - transfer.lastData_;
  if (idle > std::chrono::milliseconds(transfer.settings_.readTimeoutMs)) {
    exchange.timedOut = true;
    return 1;
  }
  return 0;
}

std::optional<std::string> DownloadTransfer::invalidHeader() const {
  using namespace std::string_literals;
  // The s suffix matters: as a plain C string, the set would end at its \0 and the null character
  // would go unchecked. A line break would end the header early and turn the remainder into
  // another one.
  auto badName = [](const std::string& name) {
    return name.empty() || name.find_first_of(":\r\n\t \0"s) != std::string::npos;
  };
  for (const auto& [name, value] : headers_) {
    if (badName(name) || value.find_first_of("\r\n\0"s) != std::string::npos)
      return "invalid request header " + name;
  }
  return std::nullopt;
}

// The caller owns the list and frees it.
curl_slist* DownloadTransfer::requestHeaders() const {
  curl_slist* list = nullptr;
  for (const auto& [name, value] : headers_) {
    // "Name;" is how libcurl sends a header with an empty value.
    auto line = value.empty() ? name + ";" : name + ": " + value;
    list = curl_slist_append(list, line.c_str());
  }
  // Offsets start at 0: with 1000 bytes stored, numbers 0 to 999, the request is for
  // "bytes=1000-".
  if (received_ > 0)
    list = curl_slist_append(list, ("Range: bytes=" + std::to_string(received_) + "-").c_str());
  return list;
}

}  // namespace sondrel
