/*
 * Builds the core's services and brings them up in two stages, each run once: open() loads
 * endpoints and settings, start() adds the queue on top.
 */
#include "core/app/core.h"

#include "core/runtime/endpoints.h"

namespace sondrel::app {

// Members are built in the order the class declares them, so lyrics_, not listed here, exists
// before playCache_ needs it.
Core::Core(Host& host, ServicesFactory services)
    : host_(host),
      client_(host),
      settings_(host),
      engines_(client_),
      encoder_(host),
      playCache_(client_, services(engines_, client_, lyrics_, settings_)),
      queue_(client_, settings_, encoder_, playCache_, services(engines_, client_, lyrics_, settings_)),
      findSource_(services(engines_, client_, lyrics_, settings_).findSource) {}

Task<void> Core::open() {
  if (opened_) co_return;
  // Set before the first await, so an overlapping call does not load everything twice.
  opened_ = true;
  Endpoints::global().loadFrom((co_await host_.dirs()).data);
  co_await settings_.loadSettings();
}

Task<void> Core::start() {
  co_await open();
  if (started_) co_return;
  started_ = true;
  // Settings first: the queue starts its workers as soon as it is restored.
  co_await queue_.restore();
}

Task<void> Core::flush() {
  co_await settings_.flush();
  co_await queue_.flush();
}

}  // namespace sondrel::app
