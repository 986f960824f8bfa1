/*
 * Joins the page's commands and the core's stores. The constructor lets each group register its
 * handlers, checks the result against the list of declared commands, and only then subscribes to
 * the stores. From there on, store changes and save failures flow out through the event hub as
 * events for the page. The destructor takes the subscriptions back.
 */
#include "core/app/app_service.h"

#include <stdexcept>

namespace sondrel::app {

AppService::AppService(Core& core, NativeFacilities* native, AppUpdates* updates)
    : core_(core), native_(native), updates_(updates) {
  addCatalogueCommands(*this);
  addQueueCommands(*this);
  addSettingsCommands(*this);
  addPlayerCommands(*this);
  addRevealCommands(*this);
  addNativeCommands(*this);
  addAppCommands(*this);
  addUpdateCommands(*this);
  addSelfTestCommands(*this);
  std::string missing;
  // Gathers the names before throwing, so one failed start lists every command that lacks a
  // handler.
  for (const auto& command : pageCommands())
    if (!commands_.has(command.name)) missing += " " + command.name;
  if (!missing.empty()) throw std::logic_error("page commands without a handler:" + missing);
  // Comes last because a constructor that throws never runs the destructor: had the check above
  // failed after subscribing, the stores would keep callbacks to a dead object.
  followStores();
}

AppService::~AppService() {
  // Runs while the members still exist. The callbacks capture this object and use events_ and
  // queueEvents_, so they must be gone before those are destroyed.
  for (auto& unsubscribe : unsubscribes_) unsubscribe();
}

NativeFacilities& AppService::native(const std::string& command) {
  if (!native_) throw CommandError(command + " needs the desktop app", "desktop_only");
  return *native_;
}

void AppService::notify(const std::string& message) {
  events_.publish("notice", Json{{"message", message}});
}

namespace {
const CommandDecl& declared(const std::string& name) {
  const CommandDecl* declaration = findPageCommand(name);
  if (!declaration) throw std::logic_error("not a page command: " + name);
  return *declaration;
}
}  // namespace

void AppService::handle(const std::string& name, CommandTable::Handler handler) {
  // declared() throws for an unknown name before add() is entered, which leaves the table as it
  // was.
  commands_.add(declared(name), std::move(handler));
}

void AppService::handle(const std::string& name, CommandTable::TextHandler handler) {
  commands_.add(declared(name), std::move(handler));
}

void AppService::followStores() {
  // Saving goes on trying; the user learns that it fails once per run of failures.
  core_.queue().onSaveFailed([this](const std::string& message) { notify(message); });
  core_.settings().onSaveFailed([this](const std::string& message) { notify(message); });
  // These two callbacks are taken back by setting them to null, wrapped here so that the
  // destructor can treat them like the other subscriptions.
  unsubscribes_.push_back([this] {
    core_.queue().onSaveFailed(nullptr);
    core_.settings().onSaveFailed(nullptr);
  });
  unsubscribes_.push_back(
      core_.queue().subscribe([this](const pipeline::QueueChange& change, std::uint64_t version) {
        queueEvents_.changed(change, version);
      }));
  unsubscribes_.push_back(publishStore(events_, "settings", core_.settings().store(),
                                       [](const pipeline::Settings& value) { return value; }));
  unsubscribes_.push_back(
      publishStore(events_, "engine", core_.engines().store(),
                   [](const pipeline::EngineState& value) { return value.toJson(); }));
}

}  // namespace sondrel::app
