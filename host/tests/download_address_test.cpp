/*
 * Checks with fixed examples how an installer is named, what counts as a release version, and
 * which whole addresses are accepted for a given prefix and platform. The installer names are
 * compared with literal strings first, because the platform test builds its addresses through the
 * same naming function and would follow a wrong spelling without failing. The refusal lists are
 * mostly near misses, a valid value with a small change. The prefix is an argument of the checker,
 * so the same cases can be tried against a release prefix and a loopback one. The tests share
 * constants only and need no order.
 */
#include "commands/download_address.hpp"

#include <array>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace cinavo::commands {
namespace {

// Ends with the letter v of the tag, so a version is appended directly: the prefix and 1.0.3 give
// v1.0.3. The checker gets this same text as its second argument.
const std::string kReleasePrefix =
    "https://github.com/dovrel-maker/cinavo-releases/releases/download/v";
// Has the same path as the release prefix and differs in scheme, host and port, so a test that
// mixes the two varies nothing but the origin.
const std::string kLocalPrefix =
    "http://127.0.0.1:8080/dovrel-maker/cinavo-releases/releases/download/v";
// Drives both loops of the platform test. A platform left out here would go untested there without
// any failure.
constexpr std::array kPlatforms = {DesktopPlatform::MacOS, DesktopPlatform::Windows,
                                   DesktopPlatform::Linux};

// Puts the version in twice, once as the folder and once inside the file name, so the two agree.
// The version is not checked here, and the file name comes from the code under test.
std::string release_url(const std::string& version, DesktopPlatform platform) {
    return kReleasePrefix + version + "/" + installer_name(version, platform);
}

TEST(InstallerName, EachPlatformHasItsOwnPackage) {
    // The ending carries the architecture as well as the extension, and the whole name is
    // compared, so a change to either part fails here.
    EXPECT_EQ(installer_name("1.0.3", DesktopPlatform::MacOS), "Cinavo_1.0.3_universal.dmg");
    EXPECT_EQ(installer_name("1.0.3", DesktopPlatform::Windows), "Cinavo_1.0.3_x64.exe");
    EXPECT_EQ(installer_name("1.0.3", DesktopPlatform::Linux), "Cinavo_1.0.3_amd64.deb");
}

TEST(ReleaseVersion, ThreeComponentsOfUpToSixDigitsWithoutLeadingZeros) {
    // These sit on the limits: a lone zero is a valid component, six digits is the longest one,
    // and the zeros in 100000 do not lead.
    for (auto version : {"0.0.0", "1.0.3", "10.20.30", "999999.999999.999999", "100000.0.9"})
        EXPECT_TRUE(is_release_version(version)) << version;
    // The last two entries pass their length explicitly. Built from the literal alone, the first
    // of them would stop at its zero byte and become 1.0.3, which is valid, so the refusal would
    // test nothing. The entry with escaped bytes puts a character outside ASCII where a digit
    // belongs, and the signed ones would get through a lenient number parser.
    const std::vector<std::string> refused = {"1.0",
                                              "1.0.3.4",
                                              "01.0.3",
                                              "1.00.3",
                                              "1.0.03",
                                              "00.0.0",
                                              "1234567.0.0",
                                              "1.0.1234567",
                                              "1.0.a",
                                              "v1.0.3",
                                              "1.0.3-rc1",
                                              "1.0.3+build",
                                              "1.0.3.",
                                              ".1.0.3",
                                              "1..3",
                                              "..",
                                              "",
                                              "1",
                                              " 1.0.3",
                                              "1.0.3 ",
                                              "1.0.+3",
                                              "1.0.-3",
                                              "1,0,3",
                                              "\xef\xbc\x91.0.3",
                                              std::string("1.0.3\0", 6),
                                              std::string("1.0\0.3", 6)};
    for (const auto& version : refused)
        EXPECT_FALSE(is_release_version(version)) << version;
}

// Every platform's host accepts its own installer for every valid version and nothing else.
TEST(ReleaseDownloadUrl, OnlyThePlatformsOwnInstallerIsAccepted) {
    // Gives nine combinations a version, of which three must be accepted. With 1.0.3 on Linux, the
    // address ending in amd64.deb passes and the ones ending in universal.dmg and x64.exe do not.
    for (auto version : {"1.0.3", "0.0.0", "999999.999999.999999"}) {
        for (auto platform : kPlatforms) {
            for (auto built_for : kPlatforms) {
                // The expected value is itself the comparison of the two platforms, so one
                // assertion covers both acceptance and refusal.
                EXPECT_EQ(is_release_download_url(release_url(version, built_for), kReleasePrefix,
                                                  platform),
                          built_for == platform)
                    << release_url(version, built_for) << " on platform "
                    << static_cast<int>(platform);
            }
        }
    }
}

TEST(ReleaseDownloadUrl, RefusesEveryOtherShape) {
    const std::string file = "Cinavo_1.0.3_amd64.deb";
    const std::string good = kReleasePrefix + "1.0.3/" + file;
    // Proves that the address the cases are derived from is accepted. Without this, a mistake in
    // the shared prefix or file name would make every refusal below pass for the wrong reason, so
    // the test stops here if it fails.
    ASSERT_TRUE(is_release_download_url(good, kReleasePrefix, DesktopPlatform::Linux));
    // Every case is judged for Linux against the release prefix. The single zero byte is added
    // with an explicit length, since a plain literal would add nothing and leave the good address
    // unchanged. The last case drops one character, so the name ends in .de.
    for (const std::string& url : std::vector<std::string>{
             // Versions the file name agrees with, but that are not release versions.
             kReleasePrefix + "1.0/Cinavo_1.0_amd64.deb",
             kReleasePrefix + "1.0.3.4/Cinavo_1.0.3.4_amd64.deb",
             kReleasePrefix + "01.0.3/Cinavo_01.0.3_amd64.deb",
             kReleasePrefix + "1.00.3/Cinavo_1.00.3_amd64.deb",
             kReleasePrefix + "1234567.0.0/Cinavo_1234567.0.0_amd64.deb",
             kReleasePrefix + "1.0.a/Cinavo_1.0.a_amd64.deb",
             kReleasePrefix + "v1.0.3/Cinavo_v1.0.3_amd64.deb",
             kReleasePrefix + "1.0.3./Cinavo_1.0.3._amd64.deb",
             kReleasePrefix + "/Cinavo__amd64.deb",
             // The file name of another version, another platform or another spelling.
             kReleasePrefix + "1.0.3/Cinavo_1.0.4_amd64.deb",
             kReleasePrefix + "1.0.3/Cinavo_1.0.3_universal.dmg",
             kReleasePrefix + "1.0.3/Cinavo_1.0.3_x64.exe",
             kReleasePrefix + "1.0.3/cinavo_1.0.3_amd64.deb",
             kReleasePrefix + "1.0.3/Cinavo_1.0.3_AMD64.deb",
             kReleasePrefix + "1.0.3/Cinavo_1.0.3_amd64.deb.exe",
             kReleasePrefix + "1.0.3/x" + file,
             kReleasePrefix + "1.0.3/",
             // Anything after the file name, or pieces other than exactly two.
             good + "/",
             good + "?x=1",
             good + "?",
             good + "#top",
             good + "/extra",
             good + std::string("\0", 1),
             kReleasePrefix + "1.0.3//" + file,
             kReleasePrefix + "1.0.3/../1.0.3/" + file,
             kReleasePrefix + "1.0.3%2F" + file,
             kReleasePrefix + "1.0.3",
             kReleasePrefix,
             "",
             // The same path on another scheme, host, port, repository or spelling.
             "http://github.com/dovrel-maker/cinavo-releases/releases/download/v1.0.3/" + file,
             "HTTPS://github.com/dovrel-maker/cinavo-releases/releases/download/v1.0.3/" + file,
             "https://GitHub.com/dovrel-maker/cinavo-releases/releases/download/v1.0.3/" + file,
             "https://github.com:443/dovrel-maker/cinavo-releases/releases/download/v1.0.3/" + file,
             "https://github.com.evil.example/dovrel-maker/cinavo-releases/releases/download/"
             "v1.0.3/" +
                 file,
             "https://evil.example/dovrel-maker/cinavo-releases/releases/download/v1.0.3/" + file,
             "https://user@github.com/dovrel-maker/cinavo-releases/releases/download/v1.0.3/" +
                 file,
             "https://github.com/dovrel-maker/other/releases/download/v1.0.3/" + file,
             "https://github.com/dovrel-maker/cinavo-releases/releases/download/1.0.3/" + file,
             "https://github.com/dovrel-maker/cinavo-releases/releases/download/vv1.0.3/" + file,
             " " + good,
             good.substr(0, good.size() - 1),
         })
        EXPECT_FALSE(is_release_download_url(url, kReleasePrefix, DesktopPlatform::Linux)) << url;
}

// Local builds serve the downloads from the devapi; its address and GitHub's never stand in for
// each other.
TEST(ReleaseDownloadUrl, TheLocalProfileAcceptsItsDevapiOnly) {
    const std::string path = "1.0.3/Cinavo_1.0.3_amd64.deb";
    // Shows that the path itself is valid under the local prefix, so the refusals that follow can
    // only come from the origin.
    EXPECT_TRUE(is_release_download_url(kLocalPrefix + path, kLocalPrefix, DesktopPlatform::Linux));
    EXPECT_FALSE(
        is_release_download_url(kReleasePrefix + path, kLocalPrefix, DesktopPlatform::Linux));
    EXPECT_FALSE(
        is_release_download_url(kLocalPrefix + path, kReleasePrefix, DesktopPlatform::Linux));
    // Each origin changes one thing about the local one: the host's spelling, the port, the
    // scheme, or the port left out. A name that may lead to the same machine is still refused,
    // because the address has to match the prefix as text.
    for (std::string origin : {"http://localhost:8080", "http://127.0.0.1:8081",
                               "https://127.0.0.1:8080", "http://127.0.0.1"})
        EXPECT_FALSE(is_release_download_url(
            origin + "/dovrel-maker/cinavo-releases/releases/download/v" + path, kLocalPrefix,
            DesktopPlatform::Linux))
            << origin;
}

} // namespace
} // namespace cinavo::commands
