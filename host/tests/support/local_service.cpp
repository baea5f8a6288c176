/*
 * Gives a test a devapi of its own and a test host that talks to it. The port the devapi reports
 * is passed on through the environment, so the service has to be running before the host is
 * launched.
 */
#include "support/local_service.hpp"

#include <stdexcept>

namespace cinavo::testing_support {

std::unique_ptr<DevApi> own_devapi(SampleMedia media) {
    // Checked before media_folder() is called, so a build without a devapi fails without running
    // the media script.
    if (devapi_binary().empty())
        throw std::runtime_error("this build has no devapi for the test to start");
    // Without the sample media the devapi answers every media address with 404.
    return std::make_unique<DevApi>(0, media == SampleMedia::generated ? media_folder()
                                                                       : std::filesystem::path{});
}

Environment pointed_at(const DevApi& service, Environment extra) {
    const std::string port = std::to_string(service.port());
    extra.emplace_back("CINAVO_TEST_LOOPBACK_API_PORT", port);
    extra.emplace_back("CINAVO_TEST_PAGE_SERVICE_PORT", port);
    return extra;
}

void LocalServiceTest::start_service_and_host(const std::string& test_host_binary) {
    m_service = own_devapi(SampleMedia::generated);
    m_host = std::make_unique<HostSession>(test_host_binary, pointed_at(*m_service));
    m_host->navigate("cinavo://localhost/");
}

} // namespace cinavo::testing_support
