/*
 * Builds the main GTK window around one WebKit view, decides what that view may load and answers
 * the page's window requests. Requests arrive through the bridge at handlers in the dispatcher,
 * which read or change GTK state directly; in the other direction, deliver() sends the page events
 * it has subscribed to. Signal handlers and dispatcher handlers hold a plain pointer to the
 * MainWindow, so it must not move, and must outlive their use.
 */
#include "app/main_window_gtk.hpp"

#include "app/identity.hpp"
#include "assets/scheme_gtk.hpp"
#include "bridge/bridge_gtk.hpp"
#include "platform/linux/webkit_handles.hpp"

#include <algorithm>
#include <filesystem>

namespace cinavo::app {
namespace {

using bridge::ArgType;
using bridge::Json;
using bridge::ReplyPtr;

constexpr int kWidth = 1280;
constexpr int kHeight = 800;
constexpr int kMinWidth = 640;
constexpr int kMinHeight = 400;
// The same colour as #060810 in paint_background, as fractions of 255: hex 06, 08 and 10 are 6, 8
// and 16. Change both together.
constexpr GdkRGBA kBackground{6 / 255.0, 8 / 255.0, 16 / 255.0, 1.0};
constexpr std::string_view kResizedEvent = "window-resized";

// Keeps website data and cache in per-user folders named after the identifier, so they survive a
// restart. The context holds its own reference to the data manager, whose handle is released on
// return.
platform::ObjectHandle<WebKitWebContext> create_context(Automation automation) {
    std::string identifier(identity::kIdentifier);
    auto data_dir = std::filesystem::path(g_get_user_data_dir()) / identifier;
    auto cache_dir = std::filesystem::path(g_get_user_cache_dir()) / identifier;
    platform::ObjectHandle<WebKitWebsiteDataManager> data(
        webkit_website_data_manager_new("base-data-directory", data_dir.c_str(),
                                        "base-cache-directory", cache_dir.c_str(), nullptr));
    platform::ObjectHandle<WebKitWebContext> context(
        webkit_web_context_new_with_website_data_manager(data.get()));
    webkit_web_context_set_automation_allowed(context.get(), automation == Automation::Allowed);
    return context;
}

// The page's background must be dark before the first paint: the GTK window and the web view
// both carry the colour, since either alone still flashes white.
void paint_background(GtkWidget* window, WebKitWebView* view) {
    platform::ObjectHandle<GtkCssProvider> css(gtk_css_provider_new());
    gtk_css_provider_load_from_data(css.get(), "window { background-color: #060810; }", -1,
                                    nullptr);
    // The rule applies to the whole screen, so other windows of this process get the colour too.
    // The screen keeps its own reference to the provider.
    gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(window),
                                              GTK_STYLE_PROVIDER(css.get()),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    webkit_web_view_set_background_color(view, &kBackground);
}

Json size_json(int width, int height) {
    return {{"width", width}, {"height", height}};
}

} // namespace

MainWindow::MainWindow(WindowSettings settings, bridge::Dispatcher& dispatcher)
    : m_settings(std::move(settings)) {
    m_context = create_context(m_settings.automation);
    // Has to come before the first load, because the start page may use this scheme.
    assets::register_scheme(m_context.get());
    if (m_settings.automation == Automation::Allowed)
        g_signal_connect(m_context.get(), "automation-started", G_CALLBACK(on_automation_started),
                         this);

    platform::ObjectHandle<WebKitUserContentManager> content(webkit_user_content_manager_new());
    bridge::install_bridge(content.get(), dispatcher, m_settings.bridge_pages);
    platform::ObjectHandle<WebKitWebsitePolicies> policies(
        webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));
    // These properties can be set only during construction, hence g_object_new; the context,
    // content manager and policies must all be ready before it.
    m_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", m_context.get(),
                                          "user-content-manager", content.get(), "website-policies",
                                          policies.get(), "is-controlled-by-automation",
                                          m_settings.automation == Automation::Allowed, nullptr));

    // Under automation the page's console goes to the output, where a failed test shows it.
    if (m_settings.automation == Automation::Allowed)
        webkit_settings_set_enable_write_console_messages_to_stdout(
            webkit_web_view_get_settings(m_view), TRUE);

    m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(m_window), std::string(identity::kWindowTitle).c_str());
    gtk_window_set_role(GTK_WINDOW(m_window), std::string(identity::kWindowLabel).c_str());
    gtk_window_set_default_size(GTK_WINDOW(m_window), kWidth, kHeight);
    GdkGeometry minimum{};
    minimum.min_width = kMinWidth;
    minimum.min_height = kMinHeight;
    gtk_window_set_geometry_hints(GTK_WINDOW(m_window), nullptr, &minimum, GDK_HINT_MIN_SIZE);
    paint_background(m_window, m_view);
    // The new view has a floating reference, which the container takes over. From here the window
    // owns it and m_view merely points to it.
    gtk_container_add(GTK_CONTAINER(m_window), GTK_WIDGET(m_view));

    g_signal_connect(m_view, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(m_view, "size-allocate", G_CALLBACK(on_size_allocate), this);
    // Swapped, so that the window is passed to gtk_widget_destroy in place of the view. A page
    // that closes itself thus destroys the window, whose destroy signal in turn ends the main
    // loop.
    g_signal_connect_swapped(m_view, "close", G_CALLBACK(gtk_widget_destroy), m_window);
    g_signal_connect(m_window, "window-state-event", G_CALLBACK(on_window_state), this);
    g_signal_connect(m_window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

    // The filter is stricter than navigation_allowed: about:blank may load in the view, but is not
    // accepted here.
    m_watch =
        std::make_unique<WebProcessWatch>(m_view, m_settings.start_url, [this](const char* uri) {
            return std::string_view(uri) != "about:blank" && navigation_allowed(uri);
        });
}

// Loading starts here and not in the constructor, so operations added in between are ready for the
// page's first calls.
void MainWindow::show() {
    webkit_web_view_load_uri(m_view, m_settings.start_url.c_str());
    gtk_widget_show_all(m_window);
    gtk_window_present(GTK_WINDOW(m_window));
}

bool MainWindow::navigation_allowed(const char* uri) const {
    if (uri == nullptr)
        return false;
    if (std::string_view(uri) == "about:blank")
        return true;
    platform::GHandle<char> scheme;
    platform::GHandle<char> host;
    int port = -1;
    char* raw_scheme = nullptr;
    char* raw_host = nullptr;
    // Also fails for a URI without a host, such as a data: one, so the host is not null below.
    if (!g_uri_split_network(uri, G_URI_FLAGS_NONE, &raw_scheme, &raw_host, &port, nullptr))
        return false;
    scheme.reset(raw_scheme);
    host.reset(raw_host);
    std::string origin = std::string(scheme.get()) + "://" + host.get();
    if (port != -1)
        origin += ":" + std::to_string(port);
    return std::find(m_settings.allowed_origins.begin(), m_settings.allowed_origins.end(),
                     origin) != m_settings.allowed_origins.end();
}

// Any frame of the view can reach the raw message handler, so no foreign page may load in it,
// neither on top nor in a subframe; new windows are never opened.
gboolean MainWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                      WebKitPolicyDecisionType type, gpointer data) {
    auto& self = *static_cast<MainWindow*>(data);
    // FALSE leaves the decision to WebKit's default handling; TRUE says it was made here.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
        return FALSE;
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    // The cast is valid because the response and new-window types have already returned.
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (self.navigation_allowed(uri))
        return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

void MainWindow::on_size_allocate(GtkWidget*, GdkRectangle* area, gpointer data) {
    auto& self = *static_cast<MainWindow*>(data);
    // GTK can allocate the same size again, and the page should hear of real changes only.
    if (area->width == self.m_last_width && area->height == self.m_last_height)
        return;
    self.m_last_width = area->width;
    self.m_last_height = area->height;
    self.deliver(kResizedEvent, size_json(area->width, area->height));
}

void MainWindow::deliver(std::string_view event, const Json& payload) {
    // Several listeners for one event still cause a single delivery, and an event without
    // listeners is dropped rather than queued.
    bool subscribed = std::any_of(m_listeners.begin(), m_listeners.end(),
                                  [event](const auto& item) { return item.second == event; });
    if (subscribed)
        bridge::deliver_event(m_view, event, payload);
}

gboolean MainWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    auto& self = *static_cast<MainWindow*>(data);
    // GTK 3 has no getter for this state, so it is kept from the event for window.is_fullscreen to
    // read.
    self.m_fullscreen = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    return FALSE;
}

void MainWindow::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                       gpointer data) {
    platform::ApplicationInfoHandle info(webkit_application_info_new());
    webkit_application_info_set_name(info.get(), std::string(identity::kProductName).c_str());
    webkit_automation_session_set_application_info(session, info.get());
    // The session asks for a view through this signal; passing data on lets the handler find the
    // window.
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_view), data);
}

// Hands the session the existing view instead of a new one, so tests drive the real page. The view
// was built with is-controlled-by-automation for this.
WebKitWebView* MainWindow::on_automation_view(WebKitAutomationSession*, gpointer data) {
    return static_cast<MainWindow*>(data)->m_view;
}

void MainWindow::add_window_operations(bridge::Dispatcher& dispatcher) {
    // Registers an operation without arguments that replies with whatever read returns. The value
    // is computed at each call, so replies reflect the current state.
    auto query = [this, &dispatcher](std::string name, auto read) {
        dispatcher.add(std::move(name), {},
                       [this, read](const Json&, ReplyPtr reply) { reply->resolve(read(*this)); });
    };
    auto* window = GTK_WINDOW(m_window);
    query("window.title", [window](MainWindow&) { return Json(gtk_window_get_title(window)); });
    // GTK sizes are in logical pixels: at a scale factor of 2, a width of 1280 covers 2560 device
    // pixels.
    query("window.inner_size", [](MainWindow& self) {
        GtkWidget* view = GTK_WIDGET(self.m_view);
        return size_json(gtk_widget_get_allocated_width(view),
                         gtk_widget_get_allocated_height(view));
    });
    query("window.outer_size", [](MainWindow& self) {
        // There is no native window until the widget is realized; the zeroed frame is then the
        // answer. The extents include the window manager's decorations.
        GdkWindow* native = gtk_widget_get_window(self.m_window);
        GdkRectangle frame{};
        if (native)
            gdk_window_get_frame_extents(native, &frame);
        return size_json(frame.width, frame.height);
    });
    // Measures the native window of the view, not of the toplevel, so the position is that of the
    // page area on the screen.
    query("window.inner_position", [](MainWindow& self) {
        GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(self.m_view));
        int x = 0;
        int y = 0;
        if (native)
            gdk_window_get_origin(native, &x, &y);
        return Json{{"x", x}, {"y", y}};
    });
    query("window.outer_position", [](MainWindow& self) {
        GdkWindow* native = gtk_widget_get_window(self.m_window);
        GdkRectangle frame{};
        if (native)
            gdk_window_get_frame_extents(native, &frame);
        return Json{{"x", frame.x}, {"y", frame.y}};
    });
    query("window.scale_factor",
          [](MainWindow& self) { return Json(gtk_widget_get_scale_factor(self.m_window)); });
    query("window.is_fullscreen", [](MainWindow& self) { return Json(self.m_fullscreen); });
    query("window.is_focused",
          [window](MainWindow&) { return Json(gtk_window_is_active(window) != 0); });
    query("window.is_visible",
          [](MainWindow& self) { return Json(gtk_widget_get_visible(self.m_window) != 0); });
    query("window.is_maximized",
          [window](MainWindow&) { return Json(gtk_window_is_maximized(window) != 0); });
    query("window.is_minimized", [](MainWindow& self) {
        GdkWindow* native = gtk_widget_get_window(self.m_window);
        return Json(native && (gdk_window_get_state(native) & GDK_WINDOW_STATE_ICONIFIED) != 0);
    });
    query("window.is_resizable",
          [window](MainWindow&) { return Json(gtk_window_get_resizable(window) != 0); });
    query("window.is_decorated",
          [window](MainWindow&) { return Json(gtk_window_get_decorated(window) != 0); });

    // Only asks the window manager for the change. The reply does not wait for it, so
    // window.is_fullscreen can still give the old value right afterwards.
    dispatcher.add("window.set_fullscreen", {{"fullscreen", ArgType::Boolean}},
                   [window](const Json& args, ReplyPtr reply) {
                       if (args["fullscreen"].get<bool>())
                           gtk_window_fullscreen(window);
                       else
                           gtk_window_unfullscreen(window);
                       reply->resolve(nullptr);
                   });
    // Chooses by the state GTK knows at this moment; a second call made before the window manager
    // has acted may repeat the first request.
    dispatcher.add("window.toggle_maximize", {}, [window](const Json&, ReplyPtr reply) {
        if (gtk_window_is_maximized(window))
            gtk_window_unmaximize(window);
        else
            gtk_window_maximize(window);
        reply->resolve(nullptr);
    });
    // The returned id stands for one subscription, and event.unlisten needs it. Listening twice to
    // one name gives two ids, and events continue until both are removed.
    dispatcher.add("event.listen", {{"event", ArgType::String}},
                   [this](const Json& args, ReplyPtr reply) {
                       std::uint64_t id = m_next_listener++;
                       m_listeners[id] = args["event"].get<std::string>();
                       reply->resolve(id);
                   });
    dispatcher.add("event.unlisten", {{"id", ArgType::Number}},
                   [this](const Json& args, ReplyPtr reply) {
                       // Number also admits negatives and fractions, and converting 1.5 would give
                       // 1 and remove another listener. Such ids are ignored, as are unknown ones,
                       // and the reply is still null.
                       if (args["id"].is_number_unsigned())
                           m_listeners.erase(args["id"].get<std::uint64_t>());
                       reply->resolve(nullptr);
                   });
}

} // namespace cinavo::app
