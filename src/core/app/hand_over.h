#pragma once
// Text handed to the running app from outside: SONDREL_OPEN at start, or the
// link a later launch (`sondrel <link>`) passed on. It waits here until the
// page takes it, so text that arrives before the page listens is not lost;
// the `open-text` event tells a listening page to come and take it.

#include <optional>
#include <string>

#include "core/app/event_hub.h"
#include "host/host.h"

namespace sondrel::app {

class HandOver {
 public:
  HandOver(Host& host, EventHub& events) : host_(host), events_(events) {}

  // Replaces any text not taken yet. App thread.
  void give(std::string text);
  // The waiting text, once; SONDREL_OPEN counts as given at start unless
  // something else was given before the first take.
  Task<std::optional<std::string>> take();

 private:
  Host& host_;
  EventHub& events_;
  std::optional<std::string> waiting_;
  bool startTextRead_ = false;
};

}  // namespace sondrel::app
