#include "app_shell/platform/rendering_policy.h"

#include <filesystem>

namespace sondrel::platform {

namespace {
// A GPU usable without a display server shows up as a DRM render node.
bool hasRenderNode() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error))
    if (entry.path().filename().string().starts_with("renderD")) return true;
  return false;
}
}  // namespace

void applyRenderingPolicy(WebKitSettings* settings) {
  if (!hasRenderNode())
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

}  // namespace sondrel::platform
