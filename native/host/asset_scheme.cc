/*
 * Serves embedded assets for the program's scheme. on_request copies the asset table and the
 * request URI into a Job and hands it to a GTask, whose worker looks the asset up off the event
 * loop. respond then answers the WebKit request on the loop thread, with the bytes and headers or
 * with a not-found error. The request reference taken in on_request is released once in respond on
 * either path, and the Job is freed with the task.
 */
#include "host/asset_scheme.h"

#include <optional>
#include <string>

#include "host/origin.h"

namespace bw {
namespace {

// Per-request state carried by the task; each request holds its own copy of the table, so the
// worker touches nothing shared with other requests.
struct Job {
  AssetTable assets;
  std::string uri;
  std::optional<Asset> asset;
};

void resolve_in_worker(GTask* task, gpointer, gpointer data, GCancellable*) {
  auto* job = static_cast<Job*>(data);
  // The path is taken relative to kOrigin; when lookup_asset finds no match, asset stays empty and
  // respond turns that into a not-found error.
  job->asset = lookup_asset(job->assets, request_path(job->uri, kOrigin));
  g_task_return_boolean(task, TRUE);
}

void respond(GObject*, GAsyncResult* result, gpointer data) {
  auto* request = static_cast<WebKitURISchemeRequest*>(data);
  auto* job = static_cast<Job*>(g_task_get_task_data(G_TASK(result)));
  if (!job->asset) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such file");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    g_object_unref(request);
    return;
  }
  Asset& asset = *job->asset;
  // The body moves onto the heap so that GBytes can borrow its buffer without a copy; the free
  // function deletes the string when the last GBytes reference is dropped.
  auto* body = new std::string(std::move(asset.bytes));
  gsize size = body->size();
  GBytes* bytes = g_bytes_new_with_free_func(body->data(), size, [](gpointer p) {
    delete static_cast<std::string*>(p);
  }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, asset.mime_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  std::string origin(kOrigin);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", origin.c_str());
  // fetch() sees no type unless it is among the explicit headers too.
  soup_message_headers_append(headers, "Content-Type", asset.mime_type.c_str());
  if (asset.csp) soup_message_headers_append(headers, "Content-Security-Policy", asset.csp->c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
  g_object_unref(request);
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* assets = static_cast<const AssetTable*>(data);
  auto* job = new Job{*assets, webkit_uri_scheme_request_get_uri(request), std::nullopt};
  GTask* task = g_task_new(nullptr, nullptr, respond, g_object_ref(request));
  g_task_set_task_data(task, job, [](gpointer p) { delete static_cast<Job*>(p); });
  g_task_run_in_thread(task, resolve_in_worker);
  g_object_unref(task);
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, const AssetTable& assets) {
  std::string scheme(kScheme);
  webkit_web_context_register_uri_scheme(
      context, scheme.c_str(), on_request, new AssetTable(assets),
      [](gpointer p) { delete static_cast<AssetTable*>(p); });
}

}  // namespace bw
