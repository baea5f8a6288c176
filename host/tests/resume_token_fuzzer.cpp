// Any text the page hands back as a resume token is refused with the one message, or reads as a
// token for a plain file name whose validator cannot break a header line, and that encodes back
// to a token reading the same.
#include "files/downloads_folder.hpp"
#include "files/resume_token.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace cinavo::files;
    auto token = decode_token(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!token) {
        if (token.error().message != kInvalidToken)
            std::abort();
        return 0;
    }
    const ResumeToken& read = token.value();
    if (!is_plain_file_name(read.name) ||
        read.validator.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
        std::abort();
    auto again = decode_token(encode_token(read));
    if (!again || !(again.value() == read))
        std::abort();
    return 0;
}
