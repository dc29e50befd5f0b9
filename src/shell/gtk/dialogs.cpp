// The save dialog and the message boxes that stand in for the page's alert and confirm; both
// answer from their response signal, never from a nested loop.
#include <memory>
#include <optional>
#include <string>

#include "shell/gtk/parts.hpp"

namespace velmar::shell::gtk {

void show_save_dialog(GtkWindow* parent, const SaveDialogOptions& options,
                      WindowHost::SaveAnswer answer) {
    // An empty title is passed as NULL; NULL button labels leave GTK's default accept and cancel
    // labels.
    GtkFileChooserNative* dialog =
        gtk_file_chooser_native_new(options.title.empty() ? nullptr : options.title.c_str(), parent,
                                    GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    // Asks before replacing an existing file, so the path handed back may be overwritten.
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    if (!options.default_path.empty()) {
        gchar* base = g_path_get_basename(options.default_path.c_str());
        // A bare name such as "report.csv" only fills the name field; "docs/report.csv" also opens
        // folder "docs" and names the file "report.csv".
        if (options.default_path.find('/') != std::string::npos) {
            gchar* folder = g_path_get_dirname(options.default_path.c_str());
            gtk_file_chooser_set_current_folder(chooser, folder);
            g_free(folder);
        }
        gtk_file_chooser_set_current_name(chooser, base);
        g_free(base);
    }
    for (const FileFilter& f : options.filters) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, f.name.c_str());
        for (const auto& ext : f.extensions)
            gtk_file_filter_add_pattern(filter, ("*." + ext).c_str());
        gtk_file_chooser_add_filter(chooser, filter);
    }
    // Kept on the heap until the response arrives; the handler takes it over.
    auto* pending = new WindowHost::SaveAnswer(std::move(answer));
    g_signal_connect(dialog, "response",
                     G_CALLBACK(+[](GtkNativeDialog* d, gint response, gpointer data) {
                         // Takes ownership of the pending answer; it is deleted when the handler
                         // returns.
                         std::unique_ptr<WindowHost::SaveAnswer> answer(
                             static_cast<WindowHost::SaveAnswer*>(data));
                         std::optional<std::string> path;
                         // Cancel, closing the dialog or a missing filename leave path empty,
                         // which still reaches the caller as a successful answer, only without a
                         // path.
                         if (response == GTK_RESPONSE_ACCEPT) {
                             if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(d))) {
                                 path = name;
                                 g_free(name);
                             }
                         }
                         // Releases the reference from gtk_file_chooser_native_new before the
                         // answer runs.
                         g_object_unref(d);
                         (*answer)(Outcome<std::optional<std::string>>::ok(std::move(path)));
                     }),
                     pending);
    // Show returns at once; the answer comes only from the response signal.
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void show_message_dialog(GtkWindow* parent, const MessageOptions& options,
                         std::function<void(bool)> answer) {
    GtkWidget* box = gtk_message_dialog_new(
        parent, GTK_DIALOG_DESTROY_WITH_PARENT,
        options.ok_cancel ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO,
        options.ok_cancel ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK, "%s", options.message.c_str());
    // Without a title of its own the box takes the parent window's title.
    gtk_window_set_title(GTK_WINDOW(box), options.title.empty() ? gtk_window_get_title(parent)
                                                                : options.title.c_str());
    // Freed by the destroy notify of this handler, not inside it.
    auto* pending = new std::function<void(bool)>(std::move(answer));
    g_signal_connect_data(
        box, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
            auto* answer = static_cast<std::function<void(bool)>*>(data);
            // Answers once: the functor is cleared after its first call, so a later response only
            // destroys the box; any response but OK, closing included, answers false.
            if (*answer) {
                (*answer)(response == GTK_RESPONSE_OK);
                *answer = nullptr;
            }
            gtk_widget_destroy(GTK_WIDGET(d));
        }),
        pending,
        [](gpointer data, GClosure*) { delete static_cast<std::function<void(bool)>*>(data); },
        GConnectFlags(0));
    gtk_widget_show(box);
}

}  // namespace velmar::shell::gtk
