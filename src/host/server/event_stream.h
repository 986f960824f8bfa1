#pragma once
// The server-sent event stream of one page connection.

#include <atomic>
#include <string>

#include "core/app/event_hub.h"

namespace httplib {
struct Response;
}

namespace sondrel::server {

// Formats one event in the server-sent-event wire form.
std::string formatEvent(const app::Event& event);

// Streams the hub's events into the answer: after `lastEventId` when the
// browser reconnects with one, else from now on. When the backlog no longer
// holds what the page missed, a "resync" event tells it to ask for snapshots.
void streamEvents(const app::EventHub& hub, const std::atomic<bool>& stopping,
                  const std::string& lastEventId, httplib::Response& res);

}  // namespace sondrel::server
