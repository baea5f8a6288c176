#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace cinavo::assets {

// One file of the interface's build output, Brotli-compressed at build time.
struct EmbeddedFile {
    std::string_view path; // absolute, begins with "/"
    std::span<const unsigned char> compressed;
    std::size_t size; // decompressed length
};

// The table the build compiles into the executable.
std::span<const EmbeddedFile> embedded_files();

} // namespace cinavo::assets
