#pragma once

#include "api.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <httplib.h>
#include <memory>
#include <string>
#include <thread>

namespace devapi::testing {

// One seeded devapi per test suite, on a free loopback port, with small stand-in media files.
class Service : public ::testing::Test {
public:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

protected:
    static httplib::Client client();
    static std::string origin();
    static std::string gateway_origin();
    static std::filesystem::path data_folder();
    // The bytes of the stand-in file behind every sample name.
    static std::string media_bytes(const std::string& sample);
    // The bytes of the stand-in for one segment of a live media loop.
    static std::string live_segment_bytes(const std::string& variant, int segment);
    static std::string sign_in(const std::string& email, const std::string& password);
    static httplib::Headers bearer(const std::string& token);
    static nlohmann::json body_of(const httplib::Result& result);
};

} // namespace devapi::testing
