#pragma once
// The headless server's whole run: the core and the bridge on the data
// folder, the page's address printed on one line, serving until SIGINT or
// SIGTERM. `withLoop` sees the app loop before the core starts on it.

#include <functional>

#include "core/runtime/app_loop.h"

namespace sondrel::server {

int serveHeadless(const std::function<void(AppLoop&)>& withLoop = {});

}  // namespace sondrel::server
