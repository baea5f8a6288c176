// Every URL the allow-list admits has a path that stays inside its pattern however a server reads
// it: on the release listing's host, the listing's path or one below it, segment by segment; on
// any host, no segment that is "." or ".." once the escapes of a dot, a slash or a backslash are
// decoded and a backslash is taken for a slash. The second opinion is a few regular expressions,
// written apart from the checker they judge, over the path as libcurl reads it.
#include "egress/allow_list.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <curl/curl.h>
#include <memory>
#include <regex>
#include <string>

namespace {

const std::string kReleasesPath = "/repos/dovrel-maker/cinavo-releases/releases";

struct CurlUrlFree {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

struct CurlTextFree {
    void operator()(char* text) const { curl_free(text); }
};

std::string read_part(CURLU* url, CURLUPart part) {
    char* raw = nullptr;
    if (curl_url_get(url, part, &raw, 0) != CURLUE_OK)
        std::abort();
    std::unique_ptr<char, CurlTextFree> owned(raw);
    return owned.get();
}

bool stays_in_its_segments(std::string host, const std::string& path) {
    std::transform(host.begin(), host.end(), host.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static const std::regex dots("%2[eE]");
    static const std::regex slashes("%2[fF]|%5[cC]|\\\\");
    static const std::regex dot_segment("(^|/)\\.\\.?(/|$)");
    static const std::regex releases("^/repos/dovrel-maker/cinavo-releases/releases(/.*)?$");
    std::string read = std::regex_replace(std::regex_replace(path, slashes, "/"), dots, ".");
    if (std::regex_search(read, dot_segment))
        return false;
    return host != "api.github.com" || std::regex_match(path, releases);
}

} // namespace

// The first byte picks the origin the rest follows, or that the rest stands alone.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    static const cinavo::egress::AllowList list =
        cinavo::egress::build_allow_list("api.cinavo.example", 8080);
    static const std::string kBases[] = {"https://api.github.com" + kReleasesPath,
                                         "https://api.cinavo.example", "http://127.0.0.1:8080"};
    std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string url = data[0] % 4 == 3 ? rest : kBases[data[0] % 4] + rest;
    if (!list.allows(url))
        return 0;

    std::unique_ptr<CURLU, CurlUrlFree> parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        std::abort();
    if (!stays_in_its_segments(read_part(parsed.get(), CURLUPART_HOST),
                               read_part(parsed.get(), CURLUPART_PATH)))
        std::abort();
    return 0;
}
