// The lower bound for the desktop app's start: a GTK window whose web view
// shows a static page with nothing but the home view's search field, set up
// as the app sets up its own view. scripts/measure-start --bare times it
// the same way it times the app.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "app_shell/platform/rendering_policy.h"

namespace {
constexpr const char* kPage =
    "<html><body style='margin:0;background:#121418'>"
    "<div style='margin:340px 180px 0;height:56px;border-radius:12px;background:#1e2127'></div>"
    "</body></html>";
}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 820);
  GtkWidget* view = webkit_web_view_new();
  sondrel::platform::applyRenderingPolicy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)));
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), kPage, "http://127.0.0.1/");
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
}
