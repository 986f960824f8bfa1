/*
 * Builds the message from the URL's host and port alone, so its path, query and user name stay
 * out.
 */
#include "core/runtime/connection_failure.h"

#include <curl/curl.h>

#include "core/runtime/endpoints.h"

namespace sondrel {

std::string connectionFailure(int code, const std::string& url) {
  return "Could not reach " + hostWithPort(url) + " (" +
         curl_easy_strerror(static_cast<CURLcode>(code)) + ").";
}

}  // namespace sondrel
