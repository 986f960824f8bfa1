#include "core/app/app_service.h"

#include "core/app/native_commands.h"

namespace sondrel::app {

AppService::AppService(Host& host, NativeFacilities* native) : host_(host) {
  addNativeCommands(commands_, native);
  addCoreCommands(*this);
  addHandOverCommands(commands_, handOver_);
}

void AppService::notify(const std::string& message) {
  events_.publish("notice", Json{{"message", message}});
}

}  // namespace sondrel::app
