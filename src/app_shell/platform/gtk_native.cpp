/*
 * Carries out the page's native commands with GTK and GIO. Each command is a coroutine that passes
 * a lambda to onMainThread() and waits for its `done` callback, which takes an error or null and
 * an optional text. Quick commands call `done` before the lambda returns. Revealing a file,
 * choosing a folder and reading the clipboard answer later, so they move `done` to the heap and
 * pass it through the C callback's data pointer; the callback takes ownership back and frees it.
 */
#include "app_shell/platform/gtk_native.h"

#include "app_shell/platform/main_thread.h"

namespace sondrel::platform {

// Answers an empty string on success and the system's message otherwise. GLib sets `error`
// whenever the call returns FALSE, so it can be read without a check.
std::string launchUri(const std::string& uri) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) return {};
  std::string message = error->message;
  g_error_free(error);
  return message;
}

namespace {
// Translates launchUri()'s convention into the callback's: an empty string becomes a null error.
void finish(const Done& done, const std::string& failure) {
  if (failure.empty())
    done(nullptr, std::nullopt);
  else
    done(glibError(failure.c_str()), std::nullopt);
}

std::string fileUri(const std::string& path) {
  GFile* file = g_file_new_for_path(path.c_str());
  char* uri = g_file_get_uri(file);
  std::string out = uri;
  g_free(uri);
  g_object_unref(file);
  return out;
}

// Keeps the path as well as the callback, because the fallback needs the file's folder after the
// bus has answered.
struct RevealCall {
  std::string path;
  Done done;
};

// The file manager selects the file; without one on the bus its folder opens.
void revealAnswered(GObject* source, GAsyncResult* result, gpointer data) {
  // Owns the call from here on, so every return below frees it.
  std::unique_ptr<RevealCall> call(static_cast<RevealCall*>(data));
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (reply) {
    g_variant_unref(reply);
    return call->done(nullptr, std::nullopt);
  }
  // No reply means the call failed or timed out, and then `error` is set. It is dropped, since the
  // folder is tried next and only that outcome is reported.
  g_error_free(error);
  char* folder = g_path_get_dirname(call->path.c_str());
  finish(call->done, launchUri(fileUri(folder)));
  g_free(folder);
}

// Has two ways to the same fallback: without a session bus the folder opens right here, and with
// one revealAnswered() opens it if the call fails. `done` is called once on either way.
void reveal(const std::string& path, Done done) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  auto* call = new RevealCall{path, std::move(done)};
  if (!bus) {
    g_error_free(error);
    char* folder = g_path_get_dirname(path.c_str());
    finish(call->done, launchUri(fileUri(folder)));
    g_free(folder);
    delete call;
    return;
  }
  // The "^as" format reads a null-terminated array and copies its strings, so `uri` need not
  // outlive this function.
  const char* uris[] = {nullptr, nullptr};
  std::string uri = fileUri(path);
  uris[0] = uri.c_str();
  // Waits at most 5000 milliseconds for an answer. `call` now belongs to revealAnswered().
  g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1", "ShowItems",
                         g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
                         nullptr, revealAnswered, call);
  // The pending call keeps the connection alive by itself.
  g_object_unref(bus);
}

struct FolderCall {
  GtkFileChooserNative* dialog;
  Done done;
};

void folderChosen(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<FolderCall> call(static_cast<FolderCall*>(data));
  std::optional<std::string> chosen;
  // Any other response, such as cancelling, leaves `chosen` empty and is not reported as an error.
  if (response == GTK_RESPONSE_ACCEPT) {
    char* folder = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
    if (folder) chosen = folder;
    g_free(folder);
  }
  // A native chooser isn't owned by GTK as a widget window is, so the reference from its creation
  // is released here, after the file name has been read.
  g_object_unref(call->dialog);
  call->done(nullptr, chosen);
}

void clipboardAnswered(GtkClipboard*, const gchar* text, gpointer data) {
  // GTK passes null when the clipboard holds no text; the page then gets an empty string.
  std::unique_ptr<Done> done(static_cast<Done*>(data));
  (*done)(nullptr, std::string(text ? text : ""));
}
}  // namespace

Task<void> GtkNative::openUrl(std::string url) {
  co_await onMainThread([url](Done done) { finish(done, launchUri(url)); });
}

Task<void> GtkNative::openPath(std::string path) {
  co_await onMainThread([path](Done done) { finish(done, launchUri(fileUri(path))); });
}

Task<void> GtkNative::revealPath(std::string path) {
  co_await onMainThread([path](Done done) { reveal(path, std::move(done)); });
}

Task<std::optional<std::string>> GtkNative::chooseFolder(std::optional<std::string> start) {
  GtkWindow* window = window_;
  co_return co_await onMainThread([window, start](Done done) {
    auto* dialog = gtk_file_chooser_native_new(
        "Choose a folder", window, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Choose", "_Cancel");
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    // Without a start folder the chooser opens wherever GTK puts it.
    if (start) gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), start->c_str());
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    g_signal_connect(dialog, "response", G_CALLBACK(folderChosen),
                     (new FolderCall{dialog, std::move(done)}));
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  });
}

Task<std::string> GtkNative::clipboardText() {
  auto text = co_await onMainThread([](Done done) {
    // The callback outlives this lambda, so it moves to the heap, and clipboardAnswered() deletes
    // it.
    gtk_clipboard_request_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), clipboardAnswered,
                               new Done(std::move(done)));
  });
  co_return text.value_or("");
}

Task<void> GtkNative::setWindowTheme(std::string theme) {
  co_await onMainThread([theme](Done done) {
    // GTK 3 knows only "prefer dark"; light and the system's choice both mean no.
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
                 theme == "dark" ? TRUE : FALSE, nullptr);
    done(nullptr, std::nullopt);
  });
}

Task<std::string> GtkNative::windowTheme() {
  auto theme = co_await onMainThread([](Done done) {
    gboolean dark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    done(nullptr, std::string(dark ? "dark" : "light"));
  });
  co_return theme.value_or("light");
}

Task<void> GtkNative::setFullScreen(bool on) {
  GtkWindow* window = window_;
  co_await onMainThread([window, on](Done done) {
    // Without a window nothing changes, but `done` is still called so that the waiting command can
    // finish.
    if (window) on ? gtk_window_fullscreen(window) : gtk_window_unfullscreen(window);
    done(nullptr, std::nullopt);
  });
}

}  // namespace sondrel::platform
