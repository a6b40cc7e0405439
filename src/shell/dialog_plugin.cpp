/*
 * Answers the page's folder-choice request with a modal native GTK chooser. invoke checks the
 * options, shows the dialog and returns at once. The response handler replies later through a heap
 * copy of the reply channel, then releases the dialog.
 */
#include <gtk/gtk.h>

#include "shell/bridge.hpp"
#include "shell/glib_handles.hpp"
#include "shell/plugins.hpp"
#include "shell/shell_window.hpp"
#include "utils/unicode.hpp"

namespace qh {

namespace {

void on_folder_chosen(GtkNativeDialog* dialog, gint response, gpointer data) {
  const ReplyChannel& reply = *static_cast<ReplyChannel*>(data);
  // Any response other than accept, including closing the dialog, answers null rather than an
  // error.
  if (response != GTK_RESPONSE_ACCEPT) {
    reply(success_reply("null"));  // cancelled: nothing chosen
  } else {
    const GCharPtr folder(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)));
    if (!folder) {
      reply(success_reply("null"));
    } else if (!is_valid_utf8(folder.get())) {
      reply(error_reply("the chosen folder's name is not valid UTF-8"));
    } else {
      reply(string_reply(folder.get()));
    }
  }
  g_object_unref(dialog);  // also frees the reply channel (the handler's data)
}

class DialogPlugin final : public Plugin {
 public:
  std::string_view family() const override { return "plugin:dialog"; }

  bool invoke(const HostCall& call) override {
    // Returning false without replying leaves operations this plugin lacks to the caller.
    if (call.operation != "open") return false;
    // The options may come wrapped in `options` or as the arguments themselves.
    const auto wrapped = call.arguments.find("options");
    const Json& options =
        wrapped != call.arguments.end() && wrapped->is_object() ? *wrapped : call.arguments;
    const auto directory = options.find("directory");
    // Only a JSON true selects the folder choice; a missing key or the string "true" gets the
    // error reply.
    if (directory == options.end() || *directory != true) {
      call.reply(
          error_reply("plugin:dialog|open supports only the folder choice (directory: true)"));
      return true;
    }
    const auto title = options.find("title");
    const std::string title_text =
        title != options.end() && title->is_string() ? title->get<std::string>() : "";
    // An empty or non-string title passes null, so the chooser keeps its default title.
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        title_text.empty() ? nullptr : title_text.c_str(), call.window.gtk_window(),
        GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, nullptr, nullptr);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    // The heap copy keeps the channel alive after invoke returns, and the destroy notify deletes
    // it when the handler is disconnected.
    g_signal_connect_data(
        dialog, "response", G_CALLBACK(on_folder_chosen), new ReplyChannel(call.reply),
        [](gpointer data, GClosure*) { delete static_cast<ReplyChannel*>(data); },
        G_CONNECT_DEFAULT);
    // The page waits for the answer; other requests are served meanwhile.
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
    return true;
  }
};

}  // namespace

std::unique_ptr<Plugin> make_dialog_plugin() { return std::make_unique<DialogPlugin>(); }

}  // namespace qh
