#pragma once

#include "app/recovery_policy.hpp"
#include "platform/linux/gobject_handles.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <webkit2/webkit2.h>

namespace cinavo::app {

// Watches the main view's web process. When it crashes or is ended for its memory, or when the
// page has not answered for kUnresponsiveLimit (the process is then ended here), the interface is
// loaded again at the last page of the app it showed, which the interface's navigator keeps equal
// to the route on screen. The recovery policy keeps a page that fails again at once from looping.
class WebProcessWatch {
public:
    using Clock = std::chrono::steady_clock;
    // True for an address of the app's own pages.
    using AppPage = std::function<bool(const char* uri)>;

    static constexpr std::chrono::seconds kUnresponsiveLimit{10};
    // While a page loads, its main thread is busy by rights (the interface's scripts, a web
    // process still starting); on a loaded machine that took longer than ten seconds, and a page
    // brought back after a hang was taken for hung again.
    static constexpr std::chrono::seconds kLoadingLimit{30};
    static constexpr std::chrono::milliseconds kProbeInterval{1000};

    WebProcessWatch(WebKitWebView* view, std::string start_url, AppPage is_app_page);
    ~WebProcessWatch();
    WebProcessWatch(const WebProcessWatch&) = delete;
    WebProcessWatch& operator=(const WebProcessWatch&) = delete;

private:
    struct Probe;

    static void on_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer);
    static void on_uri_changed(GObject*, GParamSpec*, gpointer);
    static void on_responsive_changed(GObject*, GParamSpec*, gpointer);
    static gboolean on_tick(gpointer);
    static void on_probe_answered(GObject*, GAsyncResult*, gpointer);
    static gboolean on_delayed_load(gpointer);

    void remember(const char* uri);
    // Which sign of a hung page has lasted past its limit, if any.
    std::optional<std::string_view> hung(Clock::time_point now) const;
    void send_probe(Clock::time_point now);
    void recover(std::string_view cause);
    void load(const std::string& uri);

    platform::ObjectHandle<WebKitWebView> m_view;
    std::string m_start_url;
    AppPage m_is_app_page;
    RecoveryPolicy m_policy;
    // The last page of the app the view committed to, followed through the navigator's history
    // changes; empty until the first one.
    std::string m_route;
    std::string m_pending_uri;
    // A page is on screen (committed, or a failed load left the previous one); no new probe is
    // sent while a load is on its way, since its process may still be starting.
    bool m_page_shown = false;
    // From a load's start until it has finished or failed.
    bool m_loading = false;
    std::optional<Clock::time_point> m_probe_sent;
    std::optional<Clock::time_point> m_unresponsive_since;
    // Bumped on every recovery, so an answer from a process already ended counts for nothing.
    std::uint64_t m_generation = 0;
    platform::ObjectHandle<GCancellable> m_cancellable;
    platform::AttachedSourceHandle m_tick;
    platform::AttachedSourceHandle m_delayed_load;
};

} // namespace cinavo::app
