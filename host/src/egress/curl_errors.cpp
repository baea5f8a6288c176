#include "egress/curl_handles.hpp"

#include <string>

namespace cinavo::egress {

Error error_from(CURLcode code) {
    ErrorCategory category = ErrorCategory::Network;
    switch (code) {
    case CURLE_OUT_OF_MEMORY:
    case CURLE_UNKNOWN_OPTION:
    case CURLE_BAD_FUNCTION_ARGUMENT:
    case CURLE_NOT_BUILT_IN:
    case CURLE_FAILED_INIT:
        category = ErrorCategory::Internal;
        break;
    case CURLE_ABORTED_BY_CALLBACK:
        category = ErrorCategory::Cancelled;
        break;
    default:
        break;
    }
    return Error{category, std::string("error sending request: ") + curl_easy_strerror(code)};
}

Error error_from(CURLMcode code) {
    return Error{ErrorCategory::Internal,
                 std::string("error sending request: ") + curl_multi_strerror(code)};
}

} // namespace cinavo::egress
