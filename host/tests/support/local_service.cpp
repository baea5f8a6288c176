#include "support/local_service.hpp"

namespace cinavo::testing_support {

std::unique_ptr<DevApi> devapi_unless_running(SampleMedia media) {
    if (something_listens_on(kLocalServicePort))
        return nullptr;
    if (media == SampleMedia::none)
        return std::make_unique<DevApi>(kLocalServicePort);
    return std::make_unique<DevApi>(kLocalServicePort, media_folder());
}

std::unique_ptr<DevApi> LocalServiceTest::local_service(std::chrono::seconds wait) {
    auto skip = [](const std::string& reason) { GTEST_SKIP() << reason; };
    if (devapi_binary().empty()) {
        skip("this build has no devapi");
        return nullptr;
    }
    // Without the sample media the devapi answers every media address with 404.
    auto service = devapi_on_port(kLocalServicePort, media_folder(), wait);
    if (!service)
        skip("port " + std::to_string(kLocalServicePort) + " is taken by another service");
    return service;
}

void LocalServiceTest::start_service_and_host(const std::string& host_binary) {
    m_service = local_service(std::chrono::minutes(5));
    if (!m_service)
        return;
    m_host = std::make_unique<HostSession>(host_binary);
    m_host->navigate("cinavo://localhost/");
}

} // namespace cinavo::testing_support
