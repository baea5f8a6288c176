#include "app/web_process_watch_gtk.hpp"

#include <iostream>
#include <memory>

namespace cinavo::app {
namespace {

platform::AttachedSourceHandle start_timer(std::chrono::milliseconds interval, GSourceFunc callback,
                                           gpointer data) {
    platform::AttachedSourceHandle source(
        g_timeout_source_new(static_cast<guint>(interval.count())));
    g_source_set_callback(source.get(), callback, data, nullptr);
    g_source_attach(source.get(), nullptr);
    return source;
}

} // namespace

// What an answer to a probe needs to know once it arrives: whom it is for, and for which process.
struct WebProcessWatch::Probe {
    WebProcessWatch* watch;
    std::uint64_t generation;
};

WebProcessWatch::WebProcessWatch(WebKitWebView* view, std::string start_url, AppPage is_app_page)
    : m_view(WEBKIT_WEB_VIEW(g_object_ref(view))), m_start_url(std::move(start_url)),
      m_is_app_page(std::move(is_app_page)), m_cancellable(g_cancellable_new()) {
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_terminated), this);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(view, "notify::uri", G_CALLBACK(on_uri_changed), this);
    g_signal_connect(view, "notify::is-web-process-responsive", G_CALLBACK(on_responsive_changed),
                     this);
    m_tick = start_timer(kProbeInterval, on_tick, this);
}

WebProcessWatch::~WebProcessWatch() {
    // A probe still on its way is answered after this; cancelled, its answer touches nothing.
    g_cancellable_cancel(m_cancellable.get());
    g_signal_handlers_disconnect_by_data(m_view.get(), this);
}

void WebProcessWatch::on_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                    gpointer data) {
    auto& self = *static_cast<WebProcessWatch*>(data);
    switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
        self.recover("crashed");
        break;
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
        self.recover("exceeded its memory limit");
        break;
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
        // Only this watch ends the process, and it recovers by itself.
        break;
    }
}

void WebProcessWatch::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto& self = *static_cast<WebProcessWatch*>(data);
    switch (event) {
    case WEBKIT_LOAD_STARTED:
        // A probe already sent still counts: a hung page may hold up the load as well.
        self.m_page_shown = false;
        self.m_loading = true;
        self.m_delayed_load.reset();
        break;
    case WEBKIT_LOAD_COMMITTED:
        self.m_page_shown = true;
        self.remember(webkit_web_view_get_uri(view));
        break;
    case WEBKIT_LOAD_FINISHED:
        self.m_page_shown = true;
        self.m_loading = false;
        break;
    case WEBKIT_LOAD_REDIRECTED:
        break;
    }
}

// The navigator replaces the history entry on every move, which changes the view's address
// without a load.
void WebProcessWatch::on_uri_changed(GObject*, GParamSpec*, gpointer data) {
    auto& self = *static_cast<WebProcessWatch*>(data);
    if (self.m_page_shown)
        self.remember(webkit_web_view_get_uri(self.m_view.get()));
}

// WebKit judges responsiveness only while it waits for the page to take in input or a
// navigation; the probes below cover a page that nobody touches.
void WebProcessWatch::on_responsive_changed(GObject*, GParamSpec*, gpointer data) {
    auto& self = *static_cast<WebProcessWatch*>(data);
    if (webkit_web_view_get_is_web_process_responsive(self.m_view.get()))
        self.m_unresponsive_since.reset();
    else if (!self.m_unresponsive_since)
        self.m_unresponsive_since = Clock::now();
}

void WebProcessWatch::remember(const char* uri) {
    if (uri && m_is_app_page(uri))
        m_route = uri;
}

std::optional<std::string_view> WebProcessWatch::hung(Clock::time_point now) const {
    const auto limit = m_loading ? kLoadingLimit : kUnresponsiveLimit;
    auto past_limit = [now, limit](const std::optional<Clock::time_point>& since) {
        return since && now - *since >= limit;
    };
    if (past_limit(m_probe_sent))
        return "left a script unanswered";
    if (past_limit(m_unresponsive_since))
        return "was found unresponsive by WebKit";
    return std::nullopt;
}

gboolean WebProcessWatch::on_tick(gpointer data) {
    auto& self = *static_cast<WebProcessWatch*>(data);
    auto now = Clock::now();
    if (auto sign = self.hung(now)) {
        std::cerr << "cinavo: the page's web process " << *sign << '\n';
        webkit_web_view_terminate_web_process(self.m_view.get());
        self.recover("stopped answering");
    } else if (self.m_page_shown && !self.m_probe_sent) {
        self.send_probe(now);
    }
    return G_SOURCE_CONTINUE;
}

// A script the page's main thread has to run: it answers only when that thread is free.
void WebProcessWatch::send_probe(Clock::time_point now) {
    m_probe_sent = now;
    auto probe = std::make_unique<Probe>(Probe{this, m_generation});
    webkit_web_view_evaluate_javascript(m_view.get(), "0", -1, nullptr, nullptr,
                                        m_cancellable.get(), on_probe_answered, probe.release());
}

void WebProcessWatch::on_probe_answered(GObject* view, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Probe> probe(static_cast<Probe*>(data));
    GError* raw = nullptr;
    platform::ObjectHandle<JSCValue> value(
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &raw));
    platform::ErrorHandle error(raw);
    // An error other than the cancellation is an answer too: the process ran the script or is gone,
    // which the termination signal reports.
    if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED))
        return;
    WebProcessWatch& self = *probe->watch;
    if (probe->generation == self.m_generation)
        self.m_probe_sent.reset();
}

void WebProcessWatch::recover(std::string_view cause) {
    m_page_shown = false;
    m_loading = false;
    m_probe_sent.reset();
    m_unresponsive_since.reset();
    ++m_generation;
    RecoveryStep step = m_policy.after_failure(Clock::now());
    std::string uri =
        step.target == RecoveryTarget::LastRoute && !m_route.empty() ? m_route : m_start_url;
    std::cerr << "cinavo: the page's web process " << cause << "; loading " << uri << " again";
    if (step.delay.count() > 0)
        std::cerr << " in " << step.delay.count() << " ms";
    std::cerr << '\n';
    if (step.delay.count() == 0) {
        load(uri);
        return;
    }
    m_pending_uri = std::move(uri);
    m_delayed_load = start_timer(step.delay, on_delayed_load, this);
}

gboolean WebProcessWatch::on_delayed_load(gpointer data) {
    auto& self = *static_cast<WebProcessWatch*>(data);
    self.load(self.m_pending_uri);
    return G_SOURCE_REMOVE;
}

void WebProcessWatch::load(const std::string& uri) {
    // Destroying the source from its own callback is allowed; GLib holds it until it returns.
    m_delayed_load.reset();
    webkit_web_view_load_uri(m_view.get(), uri.c_str());
}

} // namespace cinavo::app
