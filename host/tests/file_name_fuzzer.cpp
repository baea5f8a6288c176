// Every name the downloads folder accepts is one visible file name of at most 255 bytes, with no
// "/" and no NUL, and every such name is accepted; a downloads address reads back to exactly the
// name it was made from, and any path the scheme is asked for yields such a name or none. The
// rule is stated again here, apart from the checker it judges.
#include "assets/scheme_router.hpp"
#include "files/download_answer.hpp"
#include "files/downloads_folder.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool plain_by_rule(std::string_view name) {
    if (name.empty() || name.size() > 255 || name.front() == '.')
        return false;
    for (char c : name) {
        if (c == '/' || c == '\0')
            return false;
    }
    return true;
}

} // namespace

// The first byte picks whether the rest is a file name or the escaped tail of a downloads path.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace cinavo::files;
    if (size == 0)
        return 0;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1) {
        auto name = download_name_of(std::string(kDownloadsPathPrefix) + rest);
        if (name && !plain_by_rule(*name))
            std::abort();
        return 0;
    }
    const bool accepted = is_plain_file_name(rest);
    if (accepted != plain_by_rule(rest))
        std::abort();
    if (accepted && (rest == "." || rest == ".." || rest.find('/') != std::string::npos))
        std::abort();
    if (accepted) {
        const std::string address = download_address(rest);
        const std::string_view origin = cinavo::assets::kOrigin;
        if (!address.starts_with(origin))
            std::abort();
        auto back = download_name_of(std::string_view(address).substr(origin.size()));
        if (!back || *back != rest)
            std::abort();
    }
    return 0;
}
