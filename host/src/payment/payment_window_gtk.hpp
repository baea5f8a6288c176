#pragma once

#include "bridge/dispatcher.hpp"

#include <gtk/gtk.h>
#include <memory>
#include <vector>

namespace cinavo::payment {

class PaymentWindow;

// The `payment_window.open` operation: at most one payment window at a time, over the main
// window, each on a fresh ephemeral web context of its own.
class PaymentWindows {
public:
    explicit PaymentWindows(GtkWindow* parent);
    ~PaymentWindows();
    PaymentWindows(const PaymentWindows&) = delete;
    PaymentWindows& operator=(const PaymentWindows&) = delete;

    void add_operation(bridge::Dispatcher& dispatcher);

private:
    void open(const bridge::Json& args, bridge::ReplyPtr reply);
    void finish(bridge::Json outcome);
    static gboolean on_idle_release(gpointer);

    GtkWindow* m_parent;
    std::unique_ptr<PaymentWindow> m_open;
    bridge::ReplyPtr m_reply;
    // Windows that have answered; they are destroyed once their own signal handlers returned.
    std::vector<std::unique_ptr<PaymentWindow>> m_finished;
    guint m_release_source = 0;
};

} // namespace cinavo::payment
