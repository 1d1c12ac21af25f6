/*
 * GTK and GIO implementations of the platform facilities. The save dialog appends the default
 * extension and asks again before replacing a file under the name that results. The URL opener
 * passes addresses to the default handler. Files are revealed through the FileManager1 D-Bus
 * interface, with opening the containing folder as the fallback. GError failures become Status
 * text through take_error, and the dialogs run modal loops of their own, so callers block until
 * the user decides.
 */
#include "host/gtk_platform.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <filesystem>

namespace bw {
namespace {

// Frees the error it is given, so the caller must not use it afterwards; a null error gives a
// generic text.
std::string take_error(GError* error) {
  std::string text = error != nullptr ? error->message : "unknown error";
  g_clear_error(&error);
  return text;
}

Status launch_default(const char* uri) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(uri, nullptr, &error)) return {};
  return Error{take_error(error)};
}

// The chooser once: the chosen path as typed, or nullopt when cancelled.
std::optional<std::string> run_chooser(const SaveDialogOptions& options, const std::string& folder,
                                       const std::string& name) {
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(nullptr, nullptr, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, options.filter_name.c_str());
  gtk_file_filter_add_pattern(filter, ("*." + options.extension).c_str());
  gtk_file_chooser_add_filter(chooser, filter);  // takes the filter
  // An empty folder leaves the chooser at its own starting folder; choose passes a folder only
  // when it reopens the chooser after a declined replace.
  if (!folder.empty()) gtk_file_chooser_set_current_folder(chooser, folder.c_str());
  gtk_file_chooser_set_current_name(chooser, name.c_str());
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  std::optional<std::string> path;
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    if (gchar* chosen = gtk_file_chooser_get_filename(chooser)) {
      path = chosen;
      g_free(chosen);
    }
  }
  g_object_unref(dialog);
  return path;
}

// The chooser asks before replacing the file as typed; this asks for the
// file that the added extension names.
bool confirm_replace(const std::filesystem::path& path) {
  GtkWidget* dialog = gtk_message_dialog_new(
      nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
      "A file named \u201c%s\u201d already exists. Do you want to replace it?",
      path.filename().c_str());
  gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Cancel", GTK_RESPONSE_CANCEL, "_Replace",
                         GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  bool replace = gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT;
  gtk_widget_destroy(dialog);
  return replace;
}

}  // namespace

std::string with_default_extension(const std::string& path, const std::string& extension) {
  // Only the last path component is checked. For example, /tmp/a.b/invoices with extension csv
  // becomes /tmp/a.b/invoices.csv, while invoices.v2 stays as it is because its name already
  // contains a dot.
  if (extension.empty() || std::filesystem::path(path).filename().string().find('.') !=
                               std::string::npos) {
    return path;
  }
  return path + "." + extension;
}

std::optional<std::string> GtkSaveDialog::choose(const SaveDialogOptions& options) {
  std::string folder, name = options.proposed_name;
  // Loops until a path is accepted or the chooser is cancelled; declining the replace question
  // reopens the chooser in the same folder, with the name as it was typed.
  for (;;) {
    std::optional<std::string> typed = run_chooser(options, folder, name);
    if (!typed) return std::nullopt;
    std::filesystem::path path = with_default_extension(*typed, options.extension);
    std::error_code ec;
    // The chooser's own overwrite question already covered the path as typed, so only a changed
    // path that exists is asked about; an error from exists counts as not existing.
    if (path == *typed || !std::filesystem::exists(path, ec) || confirm_replace(path)) {
      return path.string();
    }
    folder = path.parent_path().string();
    name = std::filesystem::path(*typed).filename().string();
  }
}

Status GioUrlOpener::open(const std::string& url) {
  // A NUL would cut the text short: what was asked is not what would open.
  if (url.find('\0') != std::string::npos) return Error{"the address contains a NUL character"};
  return launch_default(url.c_str());
}

// Uses the path itself when it has no parent, for example the root; only an existing directory is
// returned, and it is returned as a URI for launch_default.
Result<std::string> fallback_folder(const std::string& path) {
  GFile* file = g_file_new_for_path(path.c_str());
  GFile* parent = g_file_get_parent(file);
  GFile* folder = parent != nullptr ? parent : file;
  Result<std::string> result = Error{};
  // Launching anything else would open it with its own program (an editor,
  // a script's interpreter): the refused open_path by another door.
  if (g_file_query_file_type(folder, G_FILE_QUERY_INFO_NONE, nullptr) == G_FILE_TYPE_DIRECTORY) {
    gchar* uri = g_file_get_uri(folder);
    result = std::string(uri);
    g_free(uri);
  } else {
    gchar* name = g_file_get_parse_name(folder);
    result = Error{std::string("Not allowed to open path ") + name + ": not an existing folder"};
    g_free(name);
  }
  if (parent != nullptr) g_object_unref(parent);
  g_object_unref(file);
  return result;
}

namespace {

// Asks the desktop's file manager to show `paths` selected; false when none
// answers.
bool show_items_on_bus(const std::vector<std::string>& paths) {
  GVariantBuilder uris;
  g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
  for (const std::string& path : paths) {
    GFile* file = g_file_new_for_path(path.c_str());
    gchar* uri = g_file_get_uri(file);
    g_variant_builder_add(&uris, "s", uri);
    g_free(uri);
    g_object_unref(file);
  }
  // ShowItems takes the list of URIs and a startup id, which is left empty here.
  GVariant* args = g_variant_new("(ass)", &uris, "");
  g_variant_ref_sink(args);
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  GVariant* reply = nullptr;
  if (bus != nullptr) {
    // A missing file manager and a failure within the 3000 ms timeout both leave reply null, which
    // makes the caller fall back.
    reply = g_dbus_connection_call_sync(bus, "org.freedesktop.FileManager1",
                                        "/org/freedesktop/FileManager1",
                                        "org.freedesktop.FileManager1", "ShowItems", args, nullptr,
                                        G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, nullptr);
    g_object_unref(bus);
  }
  g_variant_unref(args);
  if (reply == nullptr) return false;
  g_variant_unref(reply);
  return true;
}

}  // namespace

Status reveal_in_file_manager(const std::vector<std::string>& paths) {
  if (paths.empty()) return Error{"no path to reveal"};
  for (const std::string& path : paths) {
    // A NUL would cut the path short: what was asked is not what would show.
    if (path.find('\0') != std::string::npos) return Error{"the path contains a NUL character"};
  }
  if (show_items_on_bus(paths)) return {};
  // When the bus call fails, only the first path's folder is opened.
  Result<std::string> folder = fallback_folder(paths.front());
  if (!folder) return folder.error();
  return launch_default(folder->c_str());
}

}  // namespace bw
