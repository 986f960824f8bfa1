#pragma once
// The core as the page sees it: the page API's commands over the core's
// services, the events that follow the core's stores, and the media tokens
// of local audio. Lives on the app thread for the whole process; the desktop
// window and the headless server differ only in `native`.

#include <functional>
#include <string>
#include <vector>

#include "core/app/app_updates.h"
#include "core/app/command_table.h"
#include "core/app/core.h"
#include "core/app/event_hub.h"
#include "core/app/hand_over.h"
#include "core/app/media_tokens.h"
#include "core/app/native_facilities.h"
#include "core/app/queue_events.h"
#include "core/app/self_test_request.h"

namespace sondrel::app {

class AppService {
 public:
  // `native` may be null (headless), `updates` too (a program that does not
  // update itself). All must outlive the service. Throws std::logic_error
  // when a declared command has no handler.
  AppService(Core& core, NativeFacilities* native, AppUpdates* updates = nullptr);
  ~AppService();
  AppService(const AppService&) = delete;
  AppService& operator=(const AppService&) = delete;

  Core& core() { return core_; }
  CommandTable& commands() { return commands_; }
  EventHub& events() { return events_; }
  MediaTokens& media() { return media_; }
  HandOver& handOver() { return handOver_; }
  SelfTestRequest& selfTest() { return selfTest_; }

  // The window's facilities; fails with "<command> needs the desktop app"
  // (code "desktop_only") when there is no window.
  NativeFacilities& native(const std::string& command);
  // Null when this program does not update itself.
  AppUpdates* updates() { return updates_; }

  // A short message for the user, shown as a toast.
  void notify(const std::string& message);

  // Registers the handler of a command of the page API; throws
  // std::logic_error for a name the API does not declare.
  void handle(const std::string& name, CommandTable::Handler handler);
  void handle(const std::string& name, CommandTable::TextHandler handler);

 private:
  void followStores();

  Core& core_;
  NativeFacilities* native_;
  AppUpdates* updates_;
  CommandTable commands_;
  EventHub events_;
  MediaTokens media_;
  HandOver handOver_{core_.host(), events_};
  QueueEvents queueEvents_{core_.queue(), events_};
  SelfTestRequest selfTest_{core_.host()};
  std::vector<std::function<void()>> unsubscribes_;
};

// The commands of each group, one file each.
void addCatalogueCommands(AppService& app);
void addQueueCommands(AppService& app);
void addSettingsCommands(AppService& app);
void addPlayerCommands(AppService& app);
void addRevealCommands(AppService& app);
void addNativeCommands(AppService& app);
void addAppCommands(AppService& app);
void addUpdateCommands(AppService& app);
void addSelfTestCommands(AppService& app);

}  // namespace sondrel::app
