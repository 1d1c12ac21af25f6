// The bare reference for start-up and memory figures: one GTK window with
// one WebKitGTK view loading a one-line page from a custom scheme. The page
// sends one message through a reply handler, as the program's bridge does,
// so the same answer marker (answer_marker.cc) times both.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace {

constexpr char kPage[] =
    "<!doctype html><p>ready</p><script>"
    "window.webkit.messageHandlers.ref.postMessage('ready')</script>";

void serve(WebKitURISchemeRequest* request, gpointer) {
  GInputStream* body = g_memory_input_stream_new_from_data(kPage, sizeof kPage - 1, nullptr);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(body, sizeof kPage - 1);
  webkit_uri_scheme_response_set_content_type(response, "text/html");
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(body);
}

gboolean answer(WebKitUserContentManager*, JSCValue* value,
                WebKitScriptMessageReply* reply, gpointer) {
  JSCValue* result = jsc_value_new_null(jsc_value_get_context(value));
  webkit_script_message_reply_return_value(reply, result);
  g_object_unref(result);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, "ref", serve, nullptr, nullptr);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "ref", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::ref", G_CALLBACK(answer), nullptr);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager",
                                            content, nullptr));
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "ref://localhost/index.html");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
