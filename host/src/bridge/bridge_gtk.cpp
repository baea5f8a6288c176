/*
 * Connects the page's bridge object to the dispatcher through WebKitGTK. install_bridge injects
 * the script and registers the message handler; on_message then wraps each posted message in a
 * ScriptReply and passes its text to the dispatcher, whose handler may answer at once or later.
 * Answers travel back as JSON text in a JavaScript string, while deliver_event pushes events the
 * other way by evaluating a script.
 */
#include "bridge/bridge_gtk.hpp"

#include "bridge/bridge_script.hpp"
#include "platform/linux/webkit_handles.hpp"

#include <algorithm>
#include <memory>
#include <string>

namespace cinavo::bridge {
namespace {

std::string to_json_text(const Json& value) {
    // The `replace` handler turns invalid UTF-8 into U+FFFD; the default one would throw.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A string of printable ASCII without quotes or backslashes reads the same inside JSON quotes.
// Large answers are such strings (base64 chunks of a body), and the library's writer checks and
// copies them byte by byte, which cost more than the rest of their way to the page.
bool needs_no_escaping(std::string_view text) {
    // Bytes from 0x80 up fail this test whether `char` is signed or not: they are either negative
    // or above 0x7f. Empty text passes and becomes `""`.
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c >= 0x20 && c < 0x7f && c != '"' && c != '\\'; });
}

std::string reply_text(const Json& value) {
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (needs_no_escaping(text)) {
            std::string quoted;
            quoted.reserve(text.size() + 2);
            quoted.push_back('"');
            quoted.append(text);
            quoted.push_back('"');
            return quoted;
        }
    }
    return to_json_text(value);
}

// Answers one `postMessage` promise of the page.
class ScriptReply final : public Reply {
public:
    ScriptReply(WebKitScriptMessageReply* reply, JSCContext* context)
        : m_reply(webkit_script_message_reply_ref(reply)),
          m_context(JSC_CONTEXT(g_object_ref(context))) {}

    ~ScriptReply() override { reject_if_unanswered(); }

protected:
    void send_value(const Json& value) override {
        platform::ObjectHandle<JSCValue> text(
            jsc_value_new_string(m_context.get(), reply_text(value).c_str()));
        webkit_script_message_reply_return_value(m_reply.get(), text.get());
    }

    void send_error(const std::string& message) override {
        webkit_script_message_reply_return_error_message(m_reply.get(), message.c_str());
    }

private:
    platform::ScriptMessageReplyHandle m_reply;
    platform::ObjectHandle<JSCContext> m_context;
};

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer data) {
    const auto& dispatcher = *static_cast<const Dispatcher*>(data);
    // ScriptReply takes its own references to the reply and the context, so a handler can keep it
    // and answer after this callback has returned.
    auto answer = std::make_shared<ScriptReply>(reply, jsc_value_get_context(message));
    if (!jsc_value_is_string(message)) {
        answer->reject("malformed bridge call");
        return TRUE;
    }
    platform::GHandle<char> text(jsc_value_to_string(message));
    dispatcher.dispatch(text.get(), std::move(answer));
    return TRUE;
}

} // namespace

void install_bridge(WebKitUserContentManager* manager, const Dispatcher& dispatcher,
                    const std::vector<std::string>& page_patterns) {
    std::vector<const char*> allow_list;
    for (const auto& pattern : page_patterns)
        allow_list.push_back(pattern.c_str());
    // WebKit finds the end of the pattern list by its null entry.
    allow_list.push_back(nullptr);

    std::string source(kBridgeScript);
    platform::UserScriptHandle script(webkit_user_script_new(
        source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list.data(), nullptr));
    webkit_user_content_manager_add_script(manager, script.get());

    std::string signal = "script-message-with-reply-received::" + std::string(kHandlerName);
    // Only the dispatcher's address is stored, so it must stay valid for as long as the manager
    // can emit this signal. Connecting before the handler is registered means no message arrives
    // without a receiver.
    g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_message),
                     const_cast<Dispatcher*>(&dispatcher));
    webkit_user_content_manager_register_script_message_handler_with_reply(
        manager, std::string(kHandlerName).c_str(), nullptr);
}

// Both values are written as JSON, which is also valid JavaScript, so quotes in the event name or
// payload cannot break the call. The `&&` makes it do nothing in a page without the bridge object,
// and no result is awaited.
void deliver_event(WebKitWebView* view, std::string_view event, const Json& payload) {
    std::string script = "window.__CINAVO_HOST__ && window.__CINAVO_HOST__.deliver(" +
                         to_json_text(Json(event)) + ", " + to_json_text(payload) + ");";
    webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
}

} // namespace cinavo::bridge
