#pragma once

#include "result.hpp"
#include "unique_handle.hpp"

#include <curl/curl.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cinavo::egress {

using EasyHandle = UniqueHandle<CURL, curl_easy_cleanup>;
using MultiHandle = UniqueHandle<CURLM, curl_multi_cleanup>;
using SlistHandle = UniqueHandle<curl_slist, curl_slist_free_all>;
using CurlUrlHandle = UniqueHandle<CURLU, curl_url_cleanup>;
using CurlString = UniqueHandle<char, curl_free>;

// A request's header lines as libcurl takes them. A header with an empty value is one libcurl
// would add by itself and must not send; nothing when memory ran out.
inline std::optional<SlistHandle>
header_lines(const std::vector<std::pair<std::string, std::string>>& headers) {
    SlistHandle list;
    for (const auto& [name, value] : headers) {
        std::string line = value.empty() ? name + ":" : name + ": " + value;
        curl_slist* appended = curl_slist_append(list.get(), line.c_str());
        if (!appended)
            return std::nullopt;
        list.release();
        list.reset(appended);
    }
    return list;
}

// The error a failed transfer or easy-handle call reported, as the page reads it.
Error error_from(CURLcode code);
// The error a failed call on the multi handle reported.
Error error_from(CURLMcode code);

// Applies options to an easy handle in order and skips every one after the first that libcurl
// refuses, so a whole list can be set and checked once.
class EasyOptions {
public:
    explicit EasyOptions(CURL* easy) : m_easy(easy) {}

    template <class Value> EasyOptions& set(CURLoption option, Value value) {
        if (m_code == CURLE_OK)
            m_code = curl_easy_setopt(m_easy, option, value);
        return *this;
    }

    // The first refusal, if any.
    Result<void> result() const {
        if (m_code == CURLE_OK)
            return {};
        return error_from(m_code);
    }

private:
    CURL* m_easy;
    CURLcode m_code = CURLE_OK;
};

} // namespace cinavo::egress
