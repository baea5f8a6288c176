#pragma once

#include "assets/embedded_table.hpp"

#include <span>
#include <string>
#include <string_view>

namespace cinavo::assets {

inline constexpr std::string_view kScheme = "cinavo";
// Storage is bound to this origin, so it must never change between releases.
inline constexpr std::string_view kOrigin = "cinavo://localhost";
inline constexpr std::string_view kStartPage = "cinavo://localhost/index.html";

struct SchemeResponse {
    int status = 200;
    std::string_view content_type;
    std::string body;
};

// Finds the table entry for a request path: the path itself, then with ".html", then with
// "/index.html", and finally the start page, which answers every client-side route.
const EmbeddedFile* find_file(std::span<const EmbeddedFile> table, std::string_view uri_path);

std::string_view content_type_for(std::string_view path);

// Answers a request of the host's own scheme from the table alone; nothing touches the disk.
SchemeResponse serve(std::span<const EmbeddedFile> table, std::string_view uri);

// The start page's policy and its service address name the loopback API origin the interface was
// built with. A host whose allow-list admits another loopback port (a test build) names that port
// in the policy instead, so the page reaches exactly the loopback service the host admits, and
// names its service's port as the service. Nothing outside those two attributes changes.
std::string with_loopback_ports(std::string page, int built_port, int policy_port,
                                int service_port);

} // namespace cinavo::assets
