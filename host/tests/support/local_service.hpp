#pragma once

#include "support/processes.hpp"
#include "support/webdriver.hpp"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace cinavo::testing_support {

// The local build's interface talks to the service on this loopback port.
inline constexpr int kLocalServicePort = 8080;
inline const std::string kLocalServiceOrigin = "http://127.0.0.1:8080";

enum class SampleMedia { none, generated };

// A devapi on the local service port unless something already listens there, which is then used
// as it is (and null answered).
std::unique_ptr<DevApi> devapi_unless_running(SampleMedia media);

// For suites whose tests need a devapi of their own on the local service port.
class LocalServiceTest : public testing::Test {
protected:
    // The devapi with the generated media, started once the port is free (tried at least once,
    // then again until the wait is over); null when the build has none or the port stays taken,
    // and the test is then skipped. The skip leaves only this function: callers check.
    std::unique_ptr<DevApi> local_service(std::chrono::seconds wait);

    // The devapi as above, waiting long enough for another suite to finish with the port, and the
    // host on the interface's first page.
    void start_service_and_host(const std::string& host_binary);

    std::unique_ptr<DevApi> m_service;
    std::unique_ptr<HostSession> m_host;
};

} // namespace cinavo::testing_support
