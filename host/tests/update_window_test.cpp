// The update strip of the real host against the devapi's release listing: the test host's page
// asks the test's own devapi for releases, and the host hands the installer address to a
// recorder script standing in for the system's URL opener.
#include "support/local_service.hpp"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>

namespace cinavo {
namespace {

using namespace std::chrono_literals;
using namespace testing_support;

const std::string kDownloadPath = "/dovrel-maker/cinavo-releases/releases/download/v";

const std::string kCaption = "سیناوو 1.0.2";
const std::string kNewer = "نسخهٔ جدید 1.0.3 آماده است";
const std::string kDownload = "دانلود نسخهٔ جدید";
const std::string kLater = "بعداً";
const std::string kCheck = "بررسی به‌روزرسانی";
const std::string kUpToDate = "نسخهٔ شما به‌روز است.";

// The listing the test's own devapi serves, set to a named fixture.
class ReleaseListing {
public:
    ReleaseListing() : m_service(own_devapi(SampleMedia::none)) {}

    void use(const std::string& fixture) {
        std::string answer = command_output("curl -sS -X POST " + m_service->origin() +
                                            "/__dev/releases/fixture/" + fixture);
        ASSERT_NE(answer.find("\"success\":true"), std::string::npos)
            << "the devapi refused the release fixture " << fixture << ": " << answer;
    }
    const DevApi& service() const { return *m_service; }

private:
    std::unique_ptr<DevApi> m_service;
};

// A stand-in for the system's URL opener that writes down each call's arguments and succeeds.
class RecordingOpener {
public:
    RecordingOpener() : m_dir("cinavo-update-opener") {
        std::ofstream(path()) << "#!/bin/sh\nprintf '%s|' \"$@\" >> '" << calls().string()
                              << "'\necho >> '" << calls().string() << "'\n";
        std::filesystem::permissions(path(), std::filesystem::perms::owner_all);
    }

    std::filesystem::path path() const { return m_dir.path() / "opener"; }

    // Waits a while for at least one call; answers every call so far, one line each. The opener
    // writes its line in steps, so a call is there once its line has ended, not once the file is.
    std::string calls_after_waiting() const {
        std::string text;
        for (int attempt = 0; attempt < 600; ++attempt) {
            std::ifstream file(calls());
            text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
            if (!text.empty() && text.back() == '\n')
                break;
            std::this_thread::sleep_for(100ms);
        }
        return text;
    }

private:
    std::filesystem::path calls() const { return m_dir.path() / "calls"; }

    testing_support::TempDir m_dir;
};

// Waits inside the page until its visible text holds the given text (or no longer does).
bool page_shows(HostSession& host, const std::string& text, bool shown = true) {
    return host.execute_async(R"js(
        const [text, shown] = arguments;
        const done = arguments[arguments.length - 1];
        const started = Date.now();
        (function look() {
            if (document.body.innerText.includes(text) === shown) return done(true);
            if (Date.now() - started > 90000) return done(false);
            setTimeout(look, 100);
        })();)js",
                              {text, shown}) == true;
}

// Clicks through WebDriver, as a pointer would, the button whose text is the given label.
void press(HostSession& host, const std::string& label) {
    const Json found = host.command(
        "POST", "/element",
        {{"using", "xpath"}, {"value", "//button[normalize-space(.)='" + label + "']"}});
    ASSERT_TRUE(found.is_object() && found.size() == 1) << "no button " << label << ": " << found;
    host.command("POST", "/element/" + found.begin().value().get<std::string>() + "/click",
                 Json::object());
}

class UpdateStrip : public testing::Test {
protected:
    HostSession start_host() {
        return HostSession(CINAVO_TEST_HOST_BINARY,
                           pointed_at(m_listing.service(),
                                      {{"CINAVO_TEST_URL_OPENER", m_opener.path().string()}}));
    }

    ReleaseListing m_listing;
    RecordingOpener m_opener;
};

TEST_F(UpdateStrip, AnnouncesANewerReleaseHandsItsInstallerOverAndHidesItUntilACheck) {
    m_listing.use("newer");
    HostSession host = start_host();
    ASSERT_TRUE(page_shows(host, kCaption));
    ASSERT_TRUE(page_shows(host, kNewer));

    press(host, kDownload);
    EXPECT_EQ(m_opener.calls_after_waiting(),
              m_listing.service().origin() + kDownloadPath + "1.0.3/Cinavo_1.0.3_amd64.deb|\n");
    EXPECT_TRUE(page_shows(host, kDownload));

    press(host, kLater);
    EXPECT_TRUE(page_shows(host, kNewer, false));
    EXPECT_TRUE(page_shows(host, kCaption));

    press(host, kCheck);
    EXPECT_TRUE(page_shows(host, kNewer));
}

TEST_F(UpdateStrip, AManualCheckSaysTheRunningVersionIsCurrent) {
    m_listing.use("current");
    HostSession host = start_host();
    // The label reads so only once the check of the start has ended.
    ASSERT_TRUE(page_shows(host, kCheck));
    EXPECT_FALSE(
        host.execute("return document.body.innerText.includes(arguments[0])", {kUpToDate}));

    press(host, kCheck);
    EXPECT_TRUE(page_shows(host, kUpToDate));
    EXPECT_FALSE(host.execute("return document.body.innerText.includes(arguments[0])", {kNewer}));
}

} // namespace
} // namespace cinavo
