#pragma once

#include "app/web_process_watch_gtk.hpp"
#include "bridge/dispatcher.hpp"
#include "platform/linux/gobject_handles.hpp"

#include <map>
#include <memory>
#include <string>
#include <vector>
#include <webkit2/webkit2.h>

namespace cinavo::app {

enum class Automation { Refused, Allowed };

struct WindowSettings {
    std::string start_url;
    // Top-level and frame navigations allowed in the main view; everything else is refused.
    std::vector<std::string> allowed_origins;
    // URL patterns of pages that receive the bridge object.
    std::vector<std::string> bridge_pages;
    Automation automation = Automation::Refused;
};

// The one main window: GTK window, web view on a persistent context, the bridge and the
// window operations of the grant. Closing it quits the main loop.
class MainWindow {
public:
    MainWindow(WindowSettings settings, bridge::Dispatcher& dispatcher);
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    void show();
    void add_window_operations(bridge::Dispatcher& dispatcher);
    // Hands an event to the page when it listens for it.
    void deliver(std::string_view event, const bridge::Json& payload);
    // The native window, as the parent of the payment window.
    GtkWindow* native() const { return GTK_WINDOW(m_window); }

private:
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*,
                                     WebKitPolicyDecisionType, gpointer);
    static void on_size_allocate(GtkWidget*, GdkRectangle*, gpointer);
    static gboolean on_window_state(GtkWidget*, GdkEventWindowState*, gpointer);
    static void on_automation_started(WebKitWebContext*, WebKitAutomationSession*, gpointer);
    static WebKitWebView* on_automation_view(WebKitAutomationSession*, gpointer);
    bool navigation_allowed(const char* uri) const;

    WindowSettings m_settings;
    platform::ObjectHandle<WebKitWebContext> m_context;
    GtkWidget* m_window = nullptr;
    WebKitWebView* m_view = nullptr;
    bool m_fullscreen = false;
    int m_last_width = 0;
    int m_last_height = 0;
    std::map<std::uint64_t, std::string> m_listeners;
    std::uint64_t m_next_listener = 1;
    std::unique_ptr<WebProcessWatch> m_watch;
};

} // namespace cinavo::app
