// Each C library's failures become an Error with a category and the text the page reads.
#include "egress/curl_handles.hpp"
#include "platform/linux/gobject_handles.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

namespace cinavo {
namespace {

TEST(CurlErrors, CarryTheCategoryAndTheSentenceOfTheCode) {
    const std::pair<CURLcode, ErrorCategory> cases[] = {
        {CURLE_COULDNT_CONNECT, ErrorCategory::Network},
        {CURLE_OPERATION_TIMEDOUT, ErrorCategory::Network},
        {CURLE_ABORTED_BY_CALLBACK, ErrorCategory::Cancelled},
        {CURLE_OUT_OF_MEMORY, ErrorCategory::Internal},
        {CURLE_BAD_FUNCTION_ARGUMENT, ErrorCategory::Internal},
    };
    for (const auto& [code, category] : cases) {
        Error error = egress::error_from(code);
        EXPECT_EQ(error.category, category) << code;
        EXPECT_EQ(error.message, std::string("error sending request: ") + curl_easy_strerror(code));
    }
    EXPECT_EQ(egress::error_from(CURLM_BAD_EASY_HANDLE).category, ErrorCategory::Internal);
}

TEST(EasyOptions, StopsAtTheFirstOptionLibcurlRefuses) {
    egress::EasyHandle easy(curl_easy_init());
    ASSERT_TRUE(easy);
    EXPECT_TRUE(egress::EasyOptions(easy.get())
                    .set(CURLOPT_NOSIGNAL, 1L)
                    .set(CURLOPT_PROTOCOLS_STR, "http,https")
                    .result());

    // The second option would fail differently if it were still applied.
    auto refused = egress::EasyOptions(easy.get())
                       .set(CURLOPT_MAXREDIRS, -5L)
                       .set(CURLOPT_PROTOCOLS_STR, "no-such-protocol")
                       .result();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().category, ErrorCategory::Internal);
    EXPECT_EQ(refused.error().message, std::string("error sending request: ") +
                                           curl_easy_strerror(CURLE_BAD_FUNCTION_ARGUMENT));
}

TEST(GlibErrors, KeepTheMessageAndReadTheCategoryFromDomainAndCode) {
    struct Case {
        GQuark domain;
        int code;
        ErrorCategory category;
    };
    const Case cases[] = {
        {G_IO_ERROR, G_IO_ERROR_CANCELLED, ErrorCategory::Cancelled},
        {G_IO_ERROR, G_IO_ERROR_NOT_FOUND, ErrorCategory::NotFound},
        {G_IO_ERROR, G_IO_ERROR_INVALID_ARGUMENT, ErrorCategory::InvalidArgument},
        {G_IO_ERROR, G_IO_ERROR_FAILED, ErrorCategory::Platform},
        {G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN, ErrorCategory::Platform},
    };
    for (const auto& item : cases) {
        platform::ErrorHandle error(
            g_error_new_literal(item.domain, item.code, "Cannot create an item in a locked"));
        Error adapted = platform::error_from(*error);
        EXPECT_EQ(adapted.category, item.category) << item.code;
        EXPECT_EQ(adapted.message, "Cannot create an item in a locked");
    }
}

} // namespace
} // namespace cinavo
