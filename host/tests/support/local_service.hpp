#pragma once

#include "support/processes.hpp"
#include "support/webdriver.hpp"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace cinavo::testing_support {

enum class SampleMedia { none, generated };

// A devapi of the test's own on a free port, with or without the generated media. A build
// without a devapi cannot run these tests, so starting one fails the test rather than skipping it.
std::unique_ptr<DevApi> own_devapi(SampleMedia media);

// The environment that points the test host at a devapi: its allow-list admits that port and its
// start page names that origin to the interface. `extra` is added as it is.
Environment pointed_at(const DevApi& service, Environment extra = {});

// For suites whose every test needs the service and the test host pointed at it.
class LocalServiceTest : public testing::Test {
protected:
    // The devapi with the generated media, and the test host on the interface's first page.
    void start_service_and_host(const std::string& test_host_binary);

    std::unique_ptr<DevApi> m_service;
    std::unique_ptr<HostSession> m_host;
};

} // namespace cinavo::testing_support
