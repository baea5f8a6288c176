#pragma once

#include "result.hpp"

#include <string>
#include <string_view>

namespace cinavo::payment {

// The texts the main window shows under the gateway list when the payment window cannot open.
inline constexpr std::string_view kNotAGatewayAddress = "آدرس درگاه پرداخت معتبر نیست.";
inline constexpr std::string_view kNotAReturnAddress = "آدرس بازگشت از پرداخت معتبر نیست.";
inline constexpr std::string_view kAlreadyOpen = "پنجره پرداخت دیگری باز است.";

// Only a gateway page over TLS is opened: the page takes card details.
Result<void> check_gateway_address(std::string_view url);

// The address the gateway sends the user back to. An address reaches it when scheme, user info,
// host, port and path are the same; query and fragment may differ (they carry the outcome).
class ReturnAddress {
public:
    static Result<ReturnAddress> parse(std::string_view url);
    bool reached_by(std::string_view url) const;

private:
    struct Parts {
        std::string scheme;
        std::string user_info;
        std::string host;
        int port = -1;
        std::string path;
    };
    explicit ReturnAddress(Parts parts) : m_parts(std::move(parts)) {}
    static bool read(std::string_view url, Parts& parts);

    Parts m_parts;
};

enum class Navigation { Follow, Complete, Refuse };

// What the payment window does with a navigation of any of its frames (the toolkit does not say
// which frame asks). Only web pages load in it; the return address ends it.
Navigation judge_navigation(const ReturnAddress& return_address, std::string_view url);

} // namespace cinavo::payment
