/*
 * Checks the cookie jar by storing Set-Cookie values under the URL they came from and then asking
 * which Cookie header another URL would get. The result depends on host, path, scheme and expiry,
 * and is nullopt when no cookie fits.
 */
#include "core/runtime/http_cookies.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace sondrel::http {
namespace {

TEST(CookieJar, SendsCookiesWhereBrowsersWould) {
  CookieJar jar;
  // Has no Path, so it gets the folder of the URL that set it, /account.
  jar.store("https://shop.example.com/account/login", "session=1");
  jar.store("https://shop.example.com/", "root=2; Path=/");
  jar.store("https://shop.example.com/", "deep=3; Path=/account/orders");
  jar.store("https://shop.example.com/", "wide=4; Domain=.Example.com");
  jar.store("https://shop.example.com/", "locked=5; Secure");
  jar.store("https://shop.example.com/", "foreign=6; Domain=other.org");
  struct Case {
    const char* url;
    std::optional<std::string> header;
  };
  // Longer paths come first, so deep precedes session; equal ones keep the order of storing.
  // /accounting does not get session, because /account matches only whole path segments. Only wide
  // names a domain and reaches cdn; badexample.com merely ends in the same letters.
  for (auto [url, header] : {
           Case{"https://shop.example.com/account/login?x=1",
                "session=1; root=2; wide=4; locked=5"},
           {"https://shop.example.com/account/orders/7",
            "deep=3; session=1; root=2; wide=4; locked=5"},
           {"https://shop.example.com/accounting", "root=2; wide=4; locked=5"},
           {"http://shop.example.com/", "root=2; wide=4"},
           {"https://cdn.example.com/", "wide=4"},
           {"https://badexample.com/", std::nullopt},
           {"https://other.org/", std::nullopt},
       }) {
    EXPECT_EQ(jar.headerFor(url), header) << url;
  }
}

TEST(CookieJar, ReplacesAndExpiresCookies) {
  CookieJar jar;
  const std::string url = "https://example.com/";
  jar.store(url, "a=1");
  jar.store(url, "a=2");
  EXPECT_EQ(jar.headerFor(url), "a=2");
  for (auto gone : {"a=; Max-Age=0", "a=; Expires=Thu, 01 Jan 1970 00:00:01 GMT"}) {
    // Stored anew each round, so that there is something for the expired cookie to remove.
    jar.store(url, "a=3");
    jar.store(url, gone);
    EXPECT_EQ(jar.headerFor(url), std::nullopt) << gone;
  }
  // Max-Age wins over Expires, so the past date does not remove this cookie.
  jar.store(url, "b=1; Expires=Thu, 01 Jan 1970 00:00:01 GMT; Max-Age=3600");
  EXPECT_EQ(jar.headerFor(url), "b=1");
  jar.store(url, "no value pair");
  jar.clear();
  EXPECT_EQ(jar.headerFor(url), std::nullopt);
}

}  // namespace
}  // namespace sondrel::http
