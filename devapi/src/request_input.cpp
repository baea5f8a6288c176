/*
 * Checks raw request text before it is used: JSON bodies, UTF-8 strings and ids taken from paths.
 * The JSON function refuses by throwing an ApiError, while the others return a bool, a count or an
 * empty optional and leave the answer to the caller. utf8_length() does not validate, so its count
 * means something only for text that is_valid_utf8() accepts.
 */
#include "request_input.hpp"

#include <charconv>

namespace devapi {

json parse_json_text(std::string_view text) {
    bool too_deep = false;
    // The callback hears of each container before its contents; declining it makes the parser
    // skip what is inside, so a refused document never grows into a deep tree.
    auto limit_depth = [&too_deep](int depth, json::parse_event_t event, json&) {
        bool opens =
            event == json::parse_event_t::object_start || event == json::parse_event_t::array_start;
        // The outermost container arrives with depth 0, so 64 nested brackets pass (depths 0 to
        // 63) and the 65th is declined.
        if (opens && depth >= max_json_depth) {
            too_deep = true;
            return false;
        }
        return true;
    };
    json value = json::parse(text, limit_depth, false);
    // Tested apart from the discarded check because a declined container is merely left out, and
    // the rest would pass as a complete value.
    if (too_deep) {
        throw ApiError{422, texts::invalid_input, "too_deep",
                       json{{"body", {"nested deeper than " + std::to_string(max_json_depth)}}}};
    }
    if (value.is_discarded()) {
        throw ApiError{400, texts::bad_json, "invalid_json"};
    }
    return value;
}

std::size_t utf8_length(std::string_view text) {
    std::size_t count = 0;
    for (unsigned char c : text) {
        // Continuation bytes have the form 10xxxxxx and add nothing, so C3 A9 counts as one
        // character.
        count += (c & 0xC0) != 0x80 ? 1 : 0;
    }
    return count;
}

bool is_valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        char32_t code = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
        } else {
            return false;
        }
        // i is below text.size() here, so the subtraction cannot wrap.
        if (text.size() - i < length) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            code = (code << 6) | (next & 0x3F);
        }
        // Indexed by sequence length: E0 80 AF decodes to 0x2F, below the 0x800 minimum for three
        // bytes, and is refused.
        constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

std::optional<std::int64_t> parse_path_id(std::string_view text) {
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars accepts a minus sign and stops quietly at the first non-digit, so "-5" and "12a"
    // need their own tests. Emptiness comes first because front() needs a character.
    if (text.empty() || text.front() == '-' || ec != std::errc{} ||
        end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace devapi
