#include "files/resume_token.hpp"

#include "files/downloads_folder.hpp"
#include "platform/linux/gobject_handles.hpp"

#include <nlohmann/json.hpp>

namespace cinavo::files {
namespace {

using Json = nlohmann::json;

constexpr int kVersion = 1;
// Far above an address, a file name and a validator; the page cannot make the host decode more.
constexpr std::size_t kMaxTokenBytes = 16 * 1024;

Error invalid() {
    return Error{ErrorCategory::InvalidArgument, std::string(kInvalidToken)};
}

bool is_base64(std::string_view text) {
    static constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    auto padding = text.find('=');
    std::string_view body = text.substr(0, padding);
    std::string_view tail = padding == std::string_view::npos ? "" : text.substr(padding);
    return text.size() % 4 == 0 && body.find_first_not_of(kAlphabet) == std::string_view::npos &&
           (tail.empty() || tail == "=" || tail == "==");
}

const Json* member(const Json& object, const char* name, Json::value_t type) {
    auto found = object.find(name);
    if (found == object.end() || found->type() != type)
        return nullptr;
    return &*found;
}

} // namespace

std::string encode_token(const ResumeToken& token) {
    Json object{{"v", kVersion},
                {"url", token.url},
                {"name", token.name},
                {"written", token.written},
                {"validator", token.validator}};
    std::string text = object.dump(-1, ' ', false, Json::error_handler_t::replace);
    platform::GHandle<gchar> encoded(
        g_base64_encode(reinterpret_cast<const guchar*>(text.data()), text.size()));
    return std::string(encoded.get());
}

Result<ResumeToken> decode_token(std::string_view text) {
    if (text.empty() || text.size() > kMaxTokenBytes || !is_base64(text))
        return invalid();
    std::string owned(text);
    gsize size = 0;
    platform::GHandle<guchar> decoded(g_base64_decode(owned.c_str(), &size));
    Json object = Json::parse(reinterpret_cast<const char*>(decoded.get()),
                              reinterpret_cast<const char*>(decoded.get()) + size, nullptr, false);
    if (!object.is_object())
        return invalid();
    const Json* version = member(object, "v", Json::value_t::number_unsigned);
    const Json* url = member(object, "url", Json::value_t::string);
    const Json* name = member(object, "name", Json::value_t::string);
    const Json* validator = member(object, "validator", Json::value_t::string);
    auto written = object.find("written");
    if (!version || version->get<std::uint64_t>() != kVersion || !url || !name || !validator ||
        written == object.end() || !written->is_number_unsigned())
        return invalid();
    ResumeToken token{url->get<std::string>(), name->get<std::string>(),
                      written->get<std::uint64_t>(), validator->get<std::string>()};
    // The validator goes into a request header and the name into the folder.
    if (!is_plain_file_name(token.name) ||
        token.validator.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
        return invalid();
    return token;
}

} // namespace cinavo::files
