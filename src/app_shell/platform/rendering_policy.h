#pragma once

#include <webkit2/webkit2.h>

namespace sondrel::platform {

// Without a GPU, WebKit's compositing runs GL in software on the CPU, which
// costs more than drawing the page directly: the window's first paint comes
// about a fifth sooner with compositing off. With a GPU, WebKit decides.
void applyRenderingPolicy(WebKitSettings* settings);

}  // namespace sondrel::platform
