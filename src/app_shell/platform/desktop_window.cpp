/*
 * Builds the window and its web view, loads the page, and answers the view's signals. Links bound
 * for elsewhere are taken out of the view and sent to the system's handler. A dead web process or
 * a failed load goes through fail(), which records the reason and destroys the window; an empty
 * failure() afterwards means the web view reported no such trouble. The signal handlers get `this`
 * as their data, so the object must stay at its address while the view can still emit.
 */
#include "app_shell/platform/desktop_window.h"

#include "app_shell/platform/gtk_native.h"
#include "app_shell/platform/rendering_policy.h"
#include "core/app/native_commands.h"
#include "core/runtime/app_identity.h"

namespace sondrel::platform {

namespace {
constexpr int kWidth = 1200, kHeight = 820, kMinWidth = 900, kMinHeight = 600;
// The page's dark background, shown from the first frame until it paints.
constexpr GdkRGBA kBackground{18 / 255.0, 20 / 255.0, 24 / 255.0, 1.0};
// The same colour as kBackground, written for CSS; change both together, or the window and the
// view will differ until the page paints.
constexpr const char* kWindowCss = "window { background-color: rgb(18, 20, 24); }";

void paintWindowBackground(GtkWidget* window) {
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, kWindowCss, -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The style context holds its own reference to the provider, so ours can go.
  g_object_unref(css);
}

WebKitWebView* createView() {
  // The player starts playback without a click; WebKitGTK needs the policy,
  // not only the setting.
  WebKitWebsitePolicies* policies =
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
  // The policies can only be given while the view is being constructed, hence g_object_new with
  // the property instead of a setter afterwards.
  auto* view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "website-policies", policies, nullptr));
  g_object_unref(policies);
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  applyRenderingPolicy(settings);
  webkit_web_view_set_background_color(view, &kBackground);
  return view;
}
}  // namespace

DesktopWindow::DesktopWindow(GtkApplication* application, const std::string& url) {
  // The application lives while its window does.
  window_ = gtk_application_window_new(application);
  gtk_window_set_title(GTK_WINDOW(window_), kAppName);
  gtk_window_set_default_size(GTK_WINDOW(window_), kWidth, kHeight);
  // Only the minimum fields are filled in, and GDK_HINT_MIN_SIZE tells GTK to read no others.
  GdkGeometry minimum{};
  minimum.min_width = kMinWidth;
  minimum.min_height = kMinHeight;
  gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &minimum, GDK_HINT_MIN_SIZE);
  paintWindowBackground(window_);

  view_ = createView();
  // Connected before the load starts, so that its first decisions and failures already reach the
  // handlers.
  g_signal_connect(view_, "decide-policy", G_CALLBACK(decidePolicy), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(webProcessEnded), this);
  g_signal_connect(view_, "load-failed", G_CALLBACK(loadFailed), this);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  webkit_web_view_load_uri(view_, url.c_str());
  gtk_widget_show_all(window_);
}

void DesktopWindow::fail(const std::string& description) {
  // The first reason is kept: a later one may be no more than a consequence of it.
  if (failure_.empty()) failure_ = description;
  gtk_widget_destroy(window_);
}

// Links meant for a new window, and clicks with Ctrl or Shift, on web, mail
// and phone addresses go to the system's handler instead of the web view.
gboolean DesktopWindow::decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer) {
  // FALSE leaves the decision to WebKit's default handling, here for response decisions.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
    return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  bool modified =
      webkit_navigation_action_get_modifiers(action) & (GDK_CONTROL_MASK | GDK_SHIFT_MASK);
  bool linkClick =
      webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
  // A plain click or a load started by the page stays in the view. A click with Ctrl goes on, as
  // does every request for a new window, with or without a modifier.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && !(linkClick && modified))
    return FALSE;
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // An address that is not external is launched nowhere, yet the decision is still ignored below,
  // so it opens no second window.
  if (uri && app::isExternalAddress(uri)) launchUri(uri);
  // Ignoring stops the view from following the link itself; TRUE then tells WebKit that the
  // decision has been made.
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void DesktopWindow::webProcessEnded(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                    gpointer self) {
  static_cast<DesktopWindow*>(self)->fail(reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
                                              ? "the web view ran out of memory"
                                              : "the web view stopped unexpectedly");
}

gboolean DesktopWindow::loadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error,
                                   gpointer self) {
  // A load the page itself replaced is not a failure.
  if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) return FALSE;
  // The message belongs to WebKit's error, so fail() stores a copy of it as a string.
  static_cast<DesktopWindow*>(self)->fail(error->message);
  // TRUE keeps WebKit from showing its own error page.
  return TRUE;
}

}  // namespace sondrel::platform
