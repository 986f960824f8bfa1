#pragma once
// The core as the page sees it: the command table, the event stream and the
// media tokens, over one host. Lives on the app thread for the whole process;
// the desktop window and the headless server differ only in `native`.

#include "core/app/command_table.h"
#include "core/app/event_hub.h"
#include "core/app/hand_over.h"
#include "core/app/media_tokens.h"
#include "core/app/native_facilities.h"
#include "host/host.h"

namespace sondrel::app {

class AppService {
 public:
  // `native` may be null (headless). Both must outlive the service.
  AppService(Host& host, NativeFacilities* native);

  Host& host() { return host_; }
  CommandTable& commands() { return commands_; }
  EventHub& events() { return events_; }
  MediaTokens& media() { return media_; }
  HandOver& handOver() { return handOver_; }

  // A short message for the user, shown as a toast.
  void notify(const std::string& message);

 private:
  Host& host_;
  CommandTable commands_;
  EventHub events_;
  MediaTokens media_;
  HandOver handOver_{host_, events_};
};

// The core's operations as commands; one line each in core_commands.cpp.
void addCoreCommands(AppService& app);

}  // namespace sondrel::app
