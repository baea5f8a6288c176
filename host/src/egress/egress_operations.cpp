/*
 * Connects the HTTP egress to the bridge as five operations. `http.fetch` turns its JSON arguments
 * into a RequestSpec, opens it and answers with an id; `http.fetch_send` trades that id for the
 * response head, and `http.fetch_read_body` then hands out the body chunk by chunk under the same
 * id. Both cancel operations take the id too. Where a helper or the egress returns an error, the
 * reply is rejected with its message alone; the category is not passed on.
 */
#include "egress/egress_operations.hpp"

#include "platform/linux/gobject_handles.hpp"

#include <limits>

namespace cinavo::egress {
namespace {

using bridge::ArgSpec;
using bridge::ArgType;
using bridge::Json;
using bridge::Presence;
using bridge::ReplyPtr;

// Written straight into the answer's string: a body's chunk is large, and a copy of it costs.
std::string encode_base64(const std::string& bytes) {
    // GLib writes through the raw pointer without knowing its length, so the worst case is
    // reserved first. For 5 bytes that is (5 / 3 + 1) * 4 + 4 = 12 characters; the step writes 4,
    // the close 4 more, and the resize cuts the text to 8.
    std::string text((bytes.size() / 3 + 1) * 4 + 4, '\0');
    gint state = 0;
    gint save = 0;
    gsize size = g_base64_encode_step(reinterpret_cast<const guchar*>(bytes.data()), bytes.size(),
                                      FALSE, text.data(), &state, &save);
    // The step holds back up to two leftover bytes in `state` and `save`; the close writes them
    // out with their `=` padding.
    size += g_base64_encode_close(FALSE, text.data() + size, &state, &save);
    text.resize(size);
    return text;
}

// Checks the text before decoding, because g_base64_decode reports no error and skips characters
// it does not know. Line breaks and the URL-safe `-` and `_` are refused, and unpadded text such
// as `aGk` fails on its length of 3. Empty text passes and gives an empty string.
Result<std::string> decode_base64(const std::string& text) {
    static constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";
    if (text.size() % 4 != 0 || text.find_first_not_of(kAlphabet) != std::string::npos)
        return Error{ErrorCategory::InvalidArgument, "the request body must be base64 text"};
    gsize size = 0;
    platform::GHandle<guchar> decoded(g_base64_decode(text.c_str(), &size));
    // The explicit size keeps NUL bytes inside a binary body.
    return std::string(reinterpret_cast<const char*>(decoded.get()), size);
}

Result<std::uint64_t> read_id(const Json& args) {
    const Json& id = args["rid"];
    if (!id.is_number_unsigned())
        return Error{ErrorCategory::InvalidArgument, "argument `rid` must be a request id"};
    return id.get<std::uint64_t>();
}

// A list of pairs rather than an object, so that repeated names such as `set-cookie` and their
// order survive.
Json headers_json(const HeaderList& headers) {
    Json list = Json::array();
    for (const auto& [name, value] : headers)
        list.push_back(Json::array({name, value}));
    return list;
}

// An absent, null or non-numeric value gives nullopt, which stays distinct from 0. Negatives
// become 0, fractions are cut (2.9 gives 2), and large values are clamped to the int maximum
// before the cast, since casting a double outside the range of long is undefined.
std::optional<long> read_limit(const Json& args, const char* name) {
    auto found = args.find(name);
    if (found == args.end() || !found->is_number())
        return std::nullopt;
    double value = found->get<double>();
    if (value < 0)
        return 0;
    return static_cast<long>(std::min<double>(value, std::numeric_limits<int>::max()));
}

} // namespace

// Expects `method` and `url` to be present as strings, which is how `http.fetch` declares them;
// the optional arguments may be absent or null.
Result<RequestSpec> read_request_spec(const Json& args) {
    RequestSpec spec;
    spec.method = args["method"].get<std::string>();
    spec.url = args["url"].get<std::string>();
    if (auto headers = args.find("headers"); headers != args.end() && !headers->is_null()) {
        for (const auto& pair : *headers) {
            if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() ||
                !pair[1].is_string())
                return Error{ErrorCategory::InvalidArgument,
                             "argument `headers` must be a list of [name, value] texts"};
            spec.headers.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
        }
    }
    if (auto data = args.find("body"); data != args.end() && !data->is_null()) {
        auto bytes = decode_base64(data->get<std::string>());
        if (!bytes)
            return bytes.error();
        // An empty `body` text therefore counts as no body at all.
        if (!bytes.value().empty())
            spec.body = std::move(bytes.value());
    }
    spec.max_redirections = read_limit(args, "maxRedirections");
    spec.connect_timeout_ms = read_limit(args, "connectTimeout");
    return spec;
}

// The handlers keep a reference to `egress`, so it must outlive their use by the dispatcher.
void add_egress_operations(bridge::Dispatcher& dispatcher, Egress& egress) {
    dispatcher.add("http.fetch",
                   {{"method", ArgType::String},
                    {"url", ArgType::String},
                    {"headers", ArgType::Array, Presence::Optional},
                    {"body", ArgType::String, Presence::Optional},
                    {"maxRedirections", ArgType::Number, Presence::Optional},
                    {"connectTimeout", ArgType::Number, Presence::Optional}},
                   [&egress](const Json& args, ReplyPtr reply) {
                       auto spec = read_request_spec(args);
                       if (!spec)
                           return reply->reject(spec.error().message);
                       auto id = egress.open(std::move(spec.value()));
                       if (!id)
                           return reply->reject(id.error().message);
                       reply->resolve(id.value());
                   });
    dispatcher.add(
        "http.fetch_send", {{"rid", ArgType::Number}}, [&egress](const Json& args, ReplyPtr reply) {
            auto id = read_id(args);
            if (!id)
                return reply->reject(id.error().message);
            // The callback holds its own `reply`, so the answer can come after this handler has
            // returned. The head repeats `rid` as the id for reading the body.
            egress.send(id.value(), [reply, rid = id.value()](Result<ResponseHead> head) {
                if (!head)
                    return reply->reject(head.error().message);
                reply->resolve({{"status", head.value().status},
                                {"statusText", head.value().status_text},
                                {"url", head.value().url},
                                {"headers", headers_json(head.value().headers)},
                                {"rid", rid}});
            });
        });
    dispatcher.add("http.fetch_read_body", {{"rid", ArgType::Number}},
                   [&egress](const Json& args, ReplyPtr reply) {
                       auto id = read_id(args);
                       if (!id)
                           return reply->reject(id.error().message);
                       egress.read_body(id.value(), [reply](Result<std::string> chunk) {
                           if (!chunk)
                               return reply->reject(chunk.error().message);
                           // The trailing flag byte is encoded along with the data: `hi` with more
                           // to come is sent as `aGkA`, and as `aGkB` when the body has ended.
                           reply->resolve(encode_base64(chunk.value()));
                       });
                   });
    dispatcher.add("http.fetch_cancel", {{"rid", ArgType::Number}},
                   [&egress](const Json& args, ReplyPtr reply) {
                       auto id = read_id(args);
                       if (!id)
                           return reply->reject(id.error().message);
                       egress.cancel(id.value());
                       reply->resolve(nullptr);
                   });
    dispatcher.add("http.fetch_cancel_body", {{"rid", ArgType::Number}},
                   [&egress](const Json& args, ReplyPtr reply) {
                       auto id = read_id(args);
                       if (!id)
                           return reply->reject(id.error().message);
                       egress.cancel_body(id.value());
                       reply->resolve(nullptr);
                   });
}

} // namespace cinavo::egress
