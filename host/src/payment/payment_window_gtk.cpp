#include "payment/payment_window_gtk.hpp"

#include "app/build_config.hpp"
#include "payment/gateway_certificate.hpp"
#include "payment/payment_addresses.hpp"
#include "platform/linux/gobject_handles.hpp"

#include <functional>
#include <iostream>
#include <string>
#include <webkit2/webkit2.h>

namespace cinavo::payment {

using bridge::ArgType;
using bridge::Json;
using bridge::ReplyPtr;

namespace {

constexpr int kWidth = 500;
constexpr int kHeight = 650;
constexpr std::string_view kTitle = "پرداخت اشتراک";
constexpr const char* kLocalGatewayHost = "127.0.0.1";

// The local gateway page is served with a self-signed certificate; local and dev builds trust
// exactly that one for loopback, release builds never trust anything beyond the system's store.
void trust_local_gateway(WebKitWebContext* context) {
    if constexpr (build_config::kProfile == build_config::Profile::Release)
        return;
    std::string path = gateway_certificate_path();
    if (path.empty())
        return;
    GError* raw = nullptr;
    platform::ObjectHandle<GTlsCertificate> certificate(
        g_tls_certificate_new_from_file(path.c_str(), &raw));
    platform::ErrorHandle error(raw);
    if (!certificate) {
        std::cerr << "the local gateway certificate is not trusted: "
                  << (error ? error->message : path) << '\n';
        return;
    }
    webkit_web_context_allow_tls_certificate_for_host(context, certificate.get(),
                                                      kLocalGatewayHost);
}

} // namespace

// One gateway page in a window of its own: an ephemeral context without the app's scheme or
// storage, a view without the bridge, and a read-only line with the address shown.
class PaymentWindow {
public:
    using Finished = std::function<void(Json outcome)>;

    PaymentWindow(GtkWindow* parent, ReturnAddress return_address, const std::string& url,
                  Finished finished)
        : m_return(std::move(return_address)), m_finished(std::move(finished)) {
        platform::ObjectHandle<WebKitWebsiteDataManager> data(
            webkit_website_data_manager_new_ephemeral());
        m_context.reset(webkit_web_context_new_with_website_data_manager(data.get()));
        trust_local_gateway(m_context.get());

        platform::ObjectHandle<WebKitUserContentManager> content(webkit_user_content_manager_new());
        m_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", m_context.get(),
                                              "user-content-manager", content.get(), nullptr));

        m_window.reset(g_object_ref(gtk_window_new(GTK_WINDOW_TOPLEVEL)));
        GtkWindow* window = GTK_WINDOW(m_window.get());
        gtk_window_set_title(window, std::string(kTitle).c_str());
        gtk_window_set_default_size(window, kWidth, kHeight);
        gtk_window_set_resizable(window, TRUE);
        if (parent) {
            gtk_window_set_transient_for(window, parent);
            gtk_window_set_position(window, GTK_WIN_POS_CENTER_ON_PARENT);
        } else {
            gtk_window_set_position(window, GTK_WIN_POS_CENTER);
        }

        m_address = gtk_entry_new();
        gtk_editable_set_editable(GTK_EDITABLE(m_address), FALSE);
        gtk_entry_set_text(GTK_ENTRY(m_address), url.c_str());
        GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        gtk_box_pack_start(GTK_BOX(column), m_address, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(column), GTK_WIDGET(m_view), TRUE, TRUE, 0);
        gtk_container_add(GTK_CONTAINER(window), column);

        g_signal_connect(m_view, "decide-policy", G_CALLBACK(on_decide_policy), this);
        g_signal_connect(m_view, "notify::uri", G_CALLBACK(on_uri_changed), this);
        g_signal_connect(m_view, "close", G_CALLBACK(on_view_close), this);
        g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), this);

        webkit_web_view_load_uri(m_view, url.c_str());
        gtk_widget_show_all(m_window.get());
        gtk_window_present(window);
    }

    ~PaymentWindow() {
        g_signal_handlers_disconnect_by_data(m_view, this);
        g_signal_handlers_disconnect_by_data(m_window.get(), this);
        gtk_widget_destroy(m_window.get());
    }

    PaymentWindow(const PaymentWindow&) = delete;
    PaymentWindow& operator=(const PaymentWindow&) = delete;

    void present() { gtk_window_present(GTK_WINDOW(m_window.get())); }

private:
    // Answers once; the window disappears at once and is destroyed after its handlers returned.
    void end(Json outcome) {
        if (m_ended)
            return;
        m_ended = true;
        webkit_web_view_stop_loading(m_view);
        gtk_widget_hide(m_window.get());
        m_finished(std::move(outcome));
    }

    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer data) {
        auto& self = *static_cast<PaymentWindow*>(data);
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
            // A gateway has nothing to save on the user's disk.
            if (webkit_response_policy_decision_is_mime_type_supported(
                    WEBKIT_RESPONSE_POLICY_DECISION(decision)))
                return FALSE;
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION || self.m_ended) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        std::string address = uri ? uri : "";
        switch (judge_navigation(self.m_return, address)) {
        case Navigation::Follow:
            return FALSE;
        case Navigation::Complete:
            webkit_policy_decision_ignore(decision);
            self.end({{"outcome", "completed"}, {"url", address}});
            return TRUE;
        case Navigation::Refuse:
            break;
        }
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }

    static void on_uri_changed(WebKitWebView* view, GParamSpec*, gpointer data) {
        const char* uri = webkit_web_view_get_uri(view);
        gtk_entry_set_text(GTK_ENTRY(static_cast<PaymentWindow*>(data)->m_address), uri ? uri : "");
    }

    // The page itself may close the window (window.close()); that is the user leaving it too.
    static void on_view_close(WebKitWebView*, gpointer data) {
        static_cast<PaymentWindow*>(data)->end({{"outcome", "dismissed"}});
    }

    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
        static_cast<PaymentWindow*>(data)->end({{"outcome", "dismissed"}});
        return TRUE;
    }

    ReturnAddress m_return;
    Finished m_finished;
    platform::ObjectHandle<WebKitWebContext> m_context;
    platform::ObjectHandle<GtkWidget> m_window;
    GtkWidget* m_address = nullptr;
    WebKitWebView* m_view = nullptr;
    bool m_ended = false;
};

PaymentWindows::PaymentWindows(GtkWindow* parent) : m_parent(parent) {}

PaymentWindows::~PaymentWindows() {
    if (m_release_source)
        g_source_remove(m_release_source);
}

void PaymentWindows::add_operation(bridge::Dispatcher& dispatcher) {
    dispatcher.add("payment_window.open",
                   {{"url", ArgType::String}, {"return_url", ArgType::String}},
                   [this](const Json& args, ReplyPtr reply) { open(args, std::move(reply)); });
}

// A second open while one is showing brings that one forward and is refused: replacing it could
// drop a gateway page the user is half-way through paying on, and answer the first caller
// "dismissed" although the user never closed anything.
void PaymentWindows::open(const Json& args, ReplyPtr reply) {
    const std::string url = args["url"].get<std::string>();
    if (auto checked = check_gateway_address(url); !checked)
        return reply->reject(checked.error().message);
    auto return_address = ReturnAddress::parse(args["return_url"].get<std::string>());
    if (!return_address)
        return reply->reject(return_address.error().message);
    if (m_open) {
        m_open->present();
        return reply->reject(std::string(kAlreadyOpen));
    }
    m_reply = std::move(reply);
    m_open = std::make_unique<PaymentWindow>(m_parent, std::move(return_address.value()), url,
                                             [this](Json outcome) { finish(std::move(outcome)); });
}

void PaymentWindows::finish(Json outcome) {
    m_finished.push_back(std::move(m_open));
    if (m_release_source == 0)
        m_release_source = g_idle_add(on_idle_release, this);
    ReplyPtr reply = std::move(m_reply);
    reply->resolve(std::move(outcome));
}

gboolean PaymentWindows::on_idle_release(gpointer data) {
    auto& self = *static_cast<PaymentWindows*>(data);
    self.m_release_source = 0;
    self.m_finished.clear();
    return G_SOURCE_REMOVE;
}

} // namespace cinavo::payment
