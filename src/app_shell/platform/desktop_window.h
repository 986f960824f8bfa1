#pragma once
// The one window: a GTK window holding a WebKitGTK web view on the bridge.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace sondrel::platform {

class DesktopWindow {
 public:
  // Opens the application's window on `url`. Main thread.
  DesktopWindow(GtkApplication* application, const std::string& url);
  GtkWindow* window() const { return GTK_WINDOW(window_); }
  // Set when the web view failed: the reason the app stops.
  const std::string& failure() const { return failure_; }

 private:
  static gboolean decidePolicy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType,
                               gpointer self);
  static void webProcessEnded(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
  static gboolean loadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError*, gpointer self);
  void fail(const std::string& description);

  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::string failure_;
};

}  // namespace sondrel::platform
