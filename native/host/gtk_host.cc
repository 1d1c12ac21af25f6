#include "host/gtk_host.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "base/json_writer.h"
#include "core/build_info.h"
#include "core/state_registry.h"
#include "host/asset_scheme.h"
#include "host/bridge_channel.h"
#include "host/command_key.h"
#include "host/gtk_platform.h"
#include "host/origin.h"

namespace bw {
namespace {

class GtkHost final : public Host, public HostFacilities {
 public:
  GtkHost(Builder builder, AppContext context, std::string key, bool automation)
      : builder_(std::move(builder)),
        context_(std::move(context)),
        key_(std::move(key)),
        automation_(automation),
        app_{context_.config.identifier, state_, save_dialog_, url_opener_},
        receiver_([this](std::string_view text, BridgeReply reply) {
          receive(text, std::move(reply));
        }) {}

  ~GtkHost() override {
    if (window_ != nullptr) {
      g_signal_handlers_disconnect_by_data(window_, this);
      gtk_widget_destroy(window_);
    }
  }

  Status run() override {
    g_idle_add_full(G_PRIORITY_HIGH, on_ready, this, nullptr);
    gtk_main();
    return failure_;
  }

  std::string window_title() override {
    const char* title = window_ != nullptr ? gtk_window_get_title(GTK_WINDOW(window_)) : nullptr;
    return title != nullptr ? title : "";
  }

  Status reveal_items(const std::vector<std::string>& paths) override {
    return reveal_in_file_manager(paths);
  }

 private:
  static gboolean on_ready(gpointer self) {
    static_cast<GtkHost*>(self)->ready();
    return G_SOURCE_REMOVE;
  }

  // The loop's first event: the window (its page starts loading), the
  // assets' set-up, then the start-up hook, once. Calls of the page are
  // served on this thread, so none runs before the hook has returned.
  void ready() {
    for (const WindowConfig& window : context_.config.windows) {
      if (window.create_at_startup) {
        create_window(window);
        break;  // this host shows one window
      }
    }
    context_.assets.setup();
    SetupHook hook = std::move(builder_.setup);
    Status set_up = hook ? hook(app_) : Status();
    if (!set_up) {
      failure_ = Error{"error encountered during setup hook: " + set_up.error_text()};
      gtk_main_quit();
    }
  }

  void create_window(const WindowConfig& config) {
    label_ = config.label;
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(window_);
    gtk_window_set_title(window, config.title.c_str());
    gtk_window_set_default_size(window, config.width, config.height);
    GdkGeometry hints{};
    hints.min_width = config.min_width;
    hints.min_height = config.min_height;
    gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    gtk_window_set_resizable(window, config.resizable);
    gtk_window_set_decorated(window, config.decorations);
    gtk_window_set_deletable(window, config.closable);
    gtk_window_set_keep_above(window, config.always_on_top);
    gtk_window_set_skip_taskbar_hint(window, config.skip_taskbar);
    if (config.centered) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    if (config.maximized) gtk_window_maximize(window);
    if (config.fullscreen) gtk_window_fullscreen(window);
    set_icon(window);
    g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);

    create_view(config);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    std::string start = std::string(kOrigin) + "/" + config.start_page;
    webkit_web_view_load_uri(view_, start.c_str());
    if (config.visible) gtk_widget_show_all(window_);
    if (config.focused) gtk_widget_grab_focus(GTK_WIDGET(view_));
  }

  void set_icon(GtkWindow* window) {
    const Icon& icon = context_.default_window_icon;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                 icon.width, icon.height, icon.width * 4,
                                                 nullptr, nullptr);
    gtk_window_set_icon(window, pixbuf);
    g_object_unref(pixbuf);
  }

  // The engine's own site data and cache, kept out of the books' private
  // folder: the engine would name its folders after the program id, which
  // is the data folder's name, and create that folder open to all first.
  static WebKitWebContext* new_web_context() {
    gchar* data = g_build_filename(g_get_user_data_dir(), build_info::kProgramName, nullptr);
    gchar* cache = g_build_filename(g_get_user_cache_dir(), build_info::kProgramName, nullptr);
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
        "base-data-directory", data, "base-cache-directory", cache, nullptr);
    g_free(data);
    g_free(cache);
    WebKitWebContext* web_context = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
    return web_context;
  }

  void create_view(const WindowConfig& config) {
    WebKitWebContext* web_context = new_web_context();
    if (automation_) {
      webkit_web_context_set_automation_allowed(web_context, TRUE);
      g_signal_connect(web_context, "automation-started", G_CALLBACK(on_automation_started), this);
    }
    register_asset_scheme(web_context, context_.assets);
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    connect_bridge(content, &receiver_);
    if (context_.config.global_scripts) add_global_scripts(content);
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context,
                                         "user-content-manager", content,
                                         "is-controlled-by-automation", automation_, nullptr));
    g_object_unref(content);
    g_object_unref(web_context);
    webkit_settings_set_enable_javascript(webkit_web_view_get_settings(view_),
                                          config.scripts_enabled);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    g_signal_connect(view_, "print", G_CALLBACK(on_print), nullptr);
    if (automation_) g_signal_connect(view_, "close", G_CALLBACK(on_view_close), this);
  }

  void add_global_scripts(WebKitUserContentManager* content) {
    std::string pattern = std::string(kOrigin) + "/*";
    const char* allow[] = {pattern.c_str(), nullptr};
    for (std::string_view script : context_.global_scripts) {
      std::string text = std::string(script) + "(\"" + key_ + "\");";
      WebKitUserScript* user_script = webkit_user_script_new(
          text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
      webkit_user_content_manager_add_script(content, user_script);
      webkit_user_script_unref(user_script);
    }
  }

  // One posted call: the key first, then where the view is, then the
  // permission test and the call's own handler.
  void receive(std::string_view text, BridgeReply reply) {
    std::optional<BridgeMessage> message = parse_bridge_message(text);
    if (!message) return reply(false, json_string("invalid bridge message"));
    if (!same_key(key_, message->key)) return reply(false, json_string("invalid command key"));
    const char* uri = view_ != nullptr ? webkit_web_view_get_uri(view_) : nullptr;
    CallSource source{label_, uri != nullptr && is_own_address(uri)};
    InvokeCall call{message->command, message->args_json, false, app_, std::move(reply)};
    route_call(context_, *this, builder_.handler, source, call);
  }

  // No page of another origin ever loads, in the top frame or a subframe,
  // and no page opens a window.
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri != nullptr &&
        is_own_address(uri)) {
      return FALSE;
    }
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }

  // WebKit ignores the page's @page margins: the printed invoice's 14 mm on
  // every side goes through the print operation's page setup instead.
  static gboolean on_print(WebKitWebView*, WebKitPrintOperation* operation, gpointer) {
    constexpr double kMarginMm = 14;
    GtkPageSetup* setup = gtk_page_setup_new();
    gtk_page_setup_set_top_margin(setup, kMarginMm, GTK_UNIT_MM);
    gtk_page_setup_set_bottom_margin(setup, kMarginMm, GTK_UNIT_MM);
    gtk_page_setup_set_left_margin(setup, kMarginMm, GTK_UNIT_MM);
    gtk_page_setup_set_right_margin(setup, kMarginMm, GTK_UNIT_MM);
    webkit_print_operation_set_page_setup(operation, setup);
    g_object_unref(setup);
    return FALSE;
  }

  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                    gpointer self) {
    auto* host = static_cast<GtkHost*>(self);
    const PackageInfo& package = host->context_.package;
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, package.product_name.c_str());
    webkit_application_info_set_version(info, package.version.major, package.version.minor,
                                        package.version.patch);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), self);
  }

  static WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer self) {
    return static_cast<GtkHost*>(self)->view_;
  }

  // The automation session closes the view when it ends: the run ends too.
  static void on_view_close(WebKitWebView*, gpointer self) {
    auto* host = static_cast<GtkHost*>(self);
    if (host->window_ != nullptr) gtk_widget_destroy(host->window_);
  }

  static void on_destroy(GtkWidget*, gpointer self) {
    auto* host = static_cast<GtkHost*>(self);
    host->window_ = nullptr;
    host->view_ = nullptr;
    gtk_main_quit();
  }

  Builder builder_;
  AppContext context_;
  std::string key_;
  bool automation_;
  StateRegistry state_;
  GtkSaveDialog save_dialog_;
  GioUrlOpener url_opener_;
  AppHandle app_;
  BridgeReceiver receiver_;
  std::string label_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  Status failure_;
};

class GtkBackend final : public HostBackend {
 public:
  Result<std::unique_ptr<Host>> build(Builder builder, AppContext context) override {
    // The one facility this host carries: the URL opener, whose injected
    // script always routes link clicks.
    for (const FacilitySpec& facility : builder.facilities) {
      if (facility.name != "opener" || !facility.link_click_routing) {
        return Error{"no facility " + facility.name + " of that kind"};
      }
    }
    // The toolkit's application id and the window's class name the desktop
    // entry, so the desktop shows that entry's name and icon for the window.
    g_set_prgname(context.config.identifier.c_str());
    g_set_application_name(context.package.product_name.c_str());
    if (!gtk_init_check(nullptr, nullptr)) return Error{"cannot open the display"};
    gdk_set_program_class(context.config.identifier.c_str());  // gtk_init resets it
    Result<std::string> key = new_command_key();
    if (!key) return Error{"cannot read the system's random source: " + key.error_text()};
    // WebKitWebDriver sets this when it starts the program.
    bool automation = g_getenv("WEBKIT_INSPECTOR_SERVER") != nullptr;
    return std::unique_ptr<Host>(std::make_unique<GtkHost>(
        std::move(builder), std::move(context), std::move(*key), automation));
  }

  // An error box with a loop of its own: no window is left by now. Its text
  // can be selected, so that the reason can be copied into a report.
  void report_failure(const std::string& text) override {
    if (!gtk_init_check(nullptr, nullptr)) return;  // no display: standard error only
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                               GTK_BUTTONS_CLOSE, "%s", text.c_str());
    GtkWindow* window = GTK_WINDOW(dialog);
    gtk_window_set_title(window, build_info::kProductName);
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog));
    gtk_container_foreach(
        GTK_CONTAINER(area),
        [](GtkWidget* child, gpointer) {
          if (GTK_IS_LABEL(child)) gtk_label_set_selectable(GTK_LABEL(child), TRUE);
        },
        nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CLOSE);
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
  }
};

}  // namespace

HostBackend& gtk_host_backend() {
  static GtkBackend backend;
  return backend;
}

}  // namespace bw
