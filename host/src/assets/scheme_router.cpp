/*
 * Answers a request URI from a table of Brotli-compressed files held in memory. serve hands the
 * URI to find_file, which reduces it to a decoded path and tries that path and its fallbacks as
 * table keys; the entry found is decompressed into the response body. with_loopback_ports stands
 * apart from that flow and edits page text given to it. No state is kept between calls.
 */
#include "assets/scheme_router.hpp"

#include <algorithm>
#include <array>
#include <brotli/decode.h>
#include <utility>

namespace cinavo::assets {
namespace {

constexpr std::string_view kIndex = "/index.html";

std::string_view path_of(std::string_view uri) {
    if (auto scheme_end = uri.find("://"); scheme_end != std::string_view::npos) {
        uri.remove_prefix(scheme_end + 3);
        auto path_start = uri.find_first_of("/?#");
        uri.remove_prefix(path_start == std::string_view::npos ? uri.size() : path_start);
    }
    return uri.substr(0, uri.find_first_of("?#"));
}

int hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Keys are compared decoded, so an encoded name finds its file; a decoded NUL can match nothing.
std::string decode_percent(std::string_view path) {
    std::string decoded;
    decoded.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        // The bound protects the two digits read ahead. An incomplete or non-hex escape such as
        // `%4` or `%zz` stays as literal text, while `%41` gives 4 * 16 + 1 = 65, `A`. Decoding
        // happens once, so `%2541` yields `%41`.
        if (path[i] == '%' && i + 2 < path.size()) {
            int high = hex_value(path[i + 1]);
            int low = hex_value(path[i + 2]);
            if (high >= 0 && low >= 0) {
                decoded.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        decoded.push_back(path[i]);
    }
    return decoded;
}

const EmbeddedFile* lookup(std::span<const EmbeddedFile> table, std::string_view key) {
    auto found = std::find_if(table.begin(), table.end(),
                              [key](const EmbeddedFile& file) { return file.path == key; });
    return found == table.end() ? nullptr : &*found;
}

bool ends_with_extension(std::string_view path, std::string_view extension) {
    return path.size() > extension.size() && path.ends_with(extension);
}

// Renames the whole origin `built` inside one attribute value of the page, found by what precedes
// it.
void rename_origin_in(std::string& page, std::string_view attribute, const std::string& built,
                      const std::string& named) {
    const auto start = page.find(attribute);
    if (start == std::string::npos)
        return;
    const auto content = start + attribute.size();
    const auto end = page.find('"', content);
    if (end == std::string::npos)
        return;
    // The edit is made on a copy, so `content` and `end` stay valid for the page until the value
    // goes back in one piece, even when the two ports differ in length.
    std::string value = page.substr(content, end - content);
    for (auto at = value.find(built); at != std::string::npos; at = value.find(built, at)) {
        const auto after = at + built.size();
        // Only a whole origin: port 80 must not rewrite the origin on port 8080.
        if (after < value.size() && value[after] != ' ' && value[after] != ';') {
            at = after;
            continue;
        }
        value.replace(at, built.size(), named);
        // Stepping past the inserted text keeps it from being searched again.
        at += named.size();
    }
    page.replace(content, end - content, value);
}

} // namespace

const EmbeddedFile* find_file(std::span<const EmbeddedFile> table, std::string_view uri_path) {
    std::string key = decode_percent(path_of(uri_path));
    if (key.empty() || key == "/")
        return lookup(table, kIndex);
    if (key.find('\0') == std::string::npos) {
        if (auto* file = lookup(table, key))
            return file;
        if (auto* file = lookup(table, key + ".html"))
            return file;
        // One trailing slash is dropped because kIndex begins with one: `/docs` and `/docs/` both
        // look for `/docs/index.html`.
        std::string directory = key.ends_with('/') ? key.substr(0, key.size() - 1) : key;
        if (auto* file = lookup(table, directory + std::string(kIndex)))
            return file;
    }
    return lookup(table, kIndex);
}

std::string_view content_type_for(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kTypes{{
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".json", "application/json"},
        {".png", "image/png"},
        {".ttf", "font/ttf"},
        {".ico", "image/x-icon"},
        {".css", "text/css; charset=utf-8"},
        {".svg", "image/svg+xml"},
        {".woff2", "font/woff2"},
        {".woff", "font/woff"},
        {".wasm", "application/wasm"},
    }};
    for (const auto& [extension, type] : kTypes) {
        if (ends_with_extension(path, extension))
            return type;
    }
    return "application/octet-stream";
}

SchemeResponse serve(std::span<const EmbeddedFile> table, std::string_view uri) {
    const EmbeddedFile* file = find_file(table, uri);
    // An unknown path gets the start page with status 200; null means that even `/index.html` is
    // not in the table.
    if (file == nullptr)
        return {404, "text/plain; charset=utf-8", "the interface is not embedded in this build"};

    std::string body(file->size, '\0');
    // Brotli reads the buffer's capacity from `decoded_size` and leaves the number of bytes
    // written there. A stream needing more than `file->size` bytes fails, and a shorter one is
    // caught by the size comparison, so a 200 body has exactly the recorded length.
    std::size_t decoded_size = body.size();
    auto status = BrotliDecoderDecompress(file->compressed.size(), file->compressed.data(),
                                          &decoded_size, reinterpret_cast<uint8_t*>(body.data()));
    if (status != BROTLI_DECODER_RESULT_SUCCESS || decoded_size != file->size)
        return {500, "text/plain; charset=utf-8", "an embedded file is damaged"};
    // The type follows the entry found, not the request: `/login` answered by `/login.html` is
    // still sent as HTML.
    return {200, content_type_for(file->path), std::move(body)};
}

std::string with_loopback_ports(std::string page, int built_port, int policy_port,
                                int service_port) {
    const auto origin = [](int port) { return "http://127.0.0.1:" + std::to_string(port); };
    if (policy_port != built_port)
        rename_origin_in(page, R"(http-equiv="Content-Security-Policy" content=")",
                         origin(built_port), origin(policy_port));
    if (service_port != built_port)
        rename_origin_in(page, R"(name="cinavo-service" content=")", origin(built_port),
                         origin(service_port));
    return page;
}

} // namespace cinavo::assets
