/*
 * Shows a GTK folder chooser for each `files.choose_directory` call and answers once the user
 * responds. The call itself does not wait: the reply is boxed on the heap, handed to the dialog's
 * response handler, and freed together with that handler.
 */
#include "files/directory_picker_gtk.hpp"

#include "platform/linux/gobject_handles.hpp"

#include <memory>

namespace cinavo::files {
namespace {

using bridge::Json;
using bridge::ReplyPtr;

// Runs when the handler goes with the dialog: a dialog destroyed with its parent never answers,
// and the reply then rejects itself as it is freed.
void release_reply(gpointer data, GClosure*) {
    std::unique_ptr<ReplyPtr> reply(static_cast<ReplyPtr*>(data));
}

void on_response(GtkDialog* dialog, int response, gpointer data) {
    // A separate copy, so the reply does not depend on handler data that goes with the dialog
    // destroyed below.
    ReplyPtr reply = *static_cast<ReplyPtr*>(data);
    Json answer = nullptr;
    if (response == GTK_RESPONSE_ACCEPT) {
        // Must be read before the dialog is destroyed. Without a URI the answer stays null, as it
        // does when the dialog is closed.
        platform::GHandle<char> uri(gtk_file_chooser_get_uri(GTK_FILE_CHOOSER(dialog)));
        if (uri)
            answer = Json{{"uri", uri.get()}};
    }
    gtk_widget_destroy(GTK_WIDGET(dialog));
    reply->resolve(std::move(answer));
}

} // namespace

void add_directory_picker(bridge::Dispatcher& dispatcher, GtkWindow* parent) {
    dispatcher.add("files.choose_directory", {}, [parent](const Json&, ReplyPtr reply) {
        GtkWidget* dialog = gtk_file_chooser_dialog_new(
            "انتخاب پوشه", parent, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "انصراف",
            GTK_RESPONSE_CANCEL, "انتخاب", GTK_RESPONSE_ACCEPT, nullptr);
        gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
        gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
        auto owned = std::make_unique<ReplyPtr>(std::move(reply));
        // From `release()` on, the handler owns the box and `release_reply` deletes it.
        g_signal_connect_data(dialog, "response", G_CALLBACK(on_response), owned.release(),
                              release_reply, GConnectFlags(0));
        gtk_widget_show(dialog);
    });
}

} // namespace cinavo::files
