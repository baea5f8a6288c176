// Any query text either parses into a filter whose placeholders and values agree, or is refused
// with an ApiError; nothing else may happen.
#include "api.hpp"
#include "catalog_query.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    try {
        auto filter = devapi::build_filter(devapi::parse_catalog_query(devapi::decode_query(text)));
        auto placeholders = std::count(filter.where.begin(), filter.where.end(), '?');
        if (static_cast<std::size_t>(placeholders) != filter.values.size() ||
            filter.order_by.empty()) {
            std::abort();
        }
    } catch (const devapi::ApiError& error) {
        if (error.status != 422) {
            std::abort();
        }
    }
    return 0;
}
