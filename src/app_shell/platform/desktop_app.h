#pragma once
// The desktop app as one instance per session: the first launch runs the core
// and the window; a later launch (from the launcher or `sondrel <link>`)
// reaches it through GtkApplication over D-Bus, which raises the window and
// hands the link to the page, and then ends. Main thread.

#include <gtk/gtk.h>

#include <memory>
#include <string>

namespace sondrel::platform {

class DesktopApp {
 public:
  DesktopApp();
  ~DesktopApp();
  // Runs until the window closes (first launch) or the running instance has
  // taken the command line (later launch); answers the exit status.
  int run(int argc, char** argv);

 private:
  struct Running;
  static int onCommandLine(GApplication*, GApplicationCommandLine* commandLine, gpointer self);
  int start(const std::string& text);
  void handOver(const std::string& text);

  GtkApplication* application_ = nullptr;
  std::unique_ptr<Running> running_;
};

// What a command line asks to open: its arguments after the program name,
// joined by spaces (a search may come unquoted).
std::string launchText(GApplicationCommandLine* commandLine);

}  // namespace sondrel::platform
