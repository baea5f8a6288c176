// Any text the page can post is either refused or becomes a call that the host can copy, print and
// compare without running out of stack, and that reads back as itself; the dispatcher answers it
// exactly once.
#include "bridge/dispatcher.hpp"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace {

using cinavo::bridge::Json;

class CountingReply final : public cinavo::bridge::Reply {
public:
    explicit CountingReply(int& answers) : m_answers(answers) {}
    ~CountingReply() override { reject_if_unanswered(); }

protected:
    void send_value(const Json&) override { ++m_answers; }
    void send_error(const std::string&) override { ++m_answers; }

private:
    int& m_answers;
};

const cinavo::bridge::Dispatcher& dispatcher() {
    static const auto instance = [] {
        using namespace cinavo::bridge;
        auto made = std::make_unique<Dispatcher>();
        made->add("set_access_token", {{"token", ArgType::String}},
                  [](const Json& args, ReplyPtr reply) { reply->resolve(args["token"]); });
        made->add("http.fetch",
                  {{"method", ArgType::String},
                   {"url", ArgType::String},
                   {"headers", ArgType::Array, Presence::Optional}},
                  [](const Json& args, ReplyPtr reply) { reply->resolve(args.dump().size()); });
        made->add("app.version", {}, [](const Json&, ReplyPtr) {});
        return made;
    }();
    return *instance;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto call = cinavo::bridge::decode_message(text);
    if (call) {
        if (!call.value().args.is_object())
            std::abort();
        Json copy = call.value().args;
        Json message{{"name", call.value().name}, {"args", std::move(copy)}};
        auto again = cinavo::bridge::decode_message(message.dump());
        if (!again || again.value().name != call.value().name ||
            again.value().args != call.value().args)
            std::abort();
    } else if (call.error().message.empty()) {
        std::abort();
    }

    int answers = 0;
    dispatcher().dispatch(text, std::make_shared<CountingReply>(answers));
    if (answers != 1)
        std::abort();
    return 0;
}
