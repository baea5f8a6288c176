#include "egress/allow_list.hpp"

#include <gtest/gtest.h>

namespace cinavo::egress {
namespace {

TEST(AllowList, JudgesTheParsedUrl) {
    const AllowList list = build_allow_list("api.cinavo.example", 8080);
    struct Case {
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        {"https://api.cinavo.example/api/v1/movies?page=2&sort=new", true},
        {"https://api.cinavo.example", true},
        {"HTTPS://API.Cinavo.Example/api/v1", true},
        {"https://api.cinavo.example:443/api/v1", true},
        {"https://api.cinavo.example./api/v1", false},
        {"https://api.cinavo.example:8443/api/v1", false},
        {"http://api.cinavo.example/api/v1", false},
        {"https://api.cinavo.example.evil.example/", false},
        {"https://api.cinavo.example@evil.example/", false},
        {"https://user:secret@api.cinavo.example/", false},
        {"https://evil.example/?https://api.cinavo.example/", false},
        {"https://evil.example/#https://api.cinavo.example/", false},
        {"https://evil.example/api.cinavo.example", false},
        {"https://evil.example\\@api.cinavo.example/", false},
        {"http://127.0.0.1:8080/api/v1/auth/me", true},
        {"HTTP://127.0.0.1:8080/", true},
        {"http://localhost:8080/x", true},
        {"http://[::1]:8080/x", true},
        {"http://127.0.0.1:8081/", false},
        {"http://127.0.0.1/", false},
        {"http://127.0.0.1:80/", false},
        {"https://127.0.0.1:8080/", false},
        {"http://127.0.0.1:8080@evil.example/", false},
        {"http://evil.example:8080/", false},
        {"https://api.github.com/repos/dovrel-maker/cinavo-releases/releases", true},
        {"https://api.github.com/repos/dovrel-maker/cinavo-releases/releases?per_page=20", true},
        {"https://api.github.com/repos/dovrel-maker/cinavo-releases/releases/latest", true},
        {"https://api.github.com:443/repos/dovrel-maker/cinavo-releases/releases", true},
        {"https://api.github.com/repos/dovrel-maker/cinavo-releases", false},
        {"https://api.github.com/repos/dovrel-maker/other/releases", false},
        {"https://api.github.com/repos/dovrel-maker/cinavo-releases/releases/../../other", false},
        {"https://api.github.com/repos/dovrel-maker/cinavo-releases/releases/", true},
        {"https://api.github.com/repos/dovrel-maker/cinavo-releases/releases#notes", true},
        {"https://api.github.com/repos/dovrel-maker/cinavo-releases/releases/v1.0.4/assets", true},
        {"https://api.github.com/repos/dovrel-maker/cinavo-releases/releases/a%2Fb", true},
        {"https://api.github.com/repos/dovrel-maker/cinavo-releases/releases/.../x", true},
        // The prefix ends at a segment's end, and no reading of the path may climb out of it.
        {"https://api.github.com/repos/dovrel-maker/cinavo-releases/releases-other", false},
        {"https://api.github.com/repos/dovrel-maker/cinavo-releases/releasesx?per_page=20", false},
        {"https://api.github.com/repos/dovrel-maker/cinavo-releases/releases;x", false},
        {"https://api.github.com/repos/dovrel-maker/cinavo-releases/releases%2F..%2F..", false},
        {"https://api.github.com/repos/dovrel-maker/cinavo-releases/releases%2f..%2f..", false},
        {"https://api.github.com/repos/dovrel-maker/cinavo-releases/releases\\..\\..", false},
        {"https://api.github.com/repos/dovrel-maker/cinavo-releases/releases/%2E%2E/%2e%2e/x",
         false},
        {"https://api.github.com/repos/dovrel-maker/cinavo-releases/releases/.%2E/other", false},
        {"https://api.github.com/repos/dovrel-maker/cinavo-releases/releases/x%2F..%2F..%2F..",
         false},
        {"https://api.github.com/repos/dovrel-maker/cinavo-releases/releases/x%5C..%5c..", false},
        {"https://api.github.com/repos/dovrel-maker/cinavo-releases/releases/%2e", false},
        {"https://api.cinavo.example/api/v1/movies/a%2Fb", true},
        {"https://api.cinavo.example/api/v1/movies/%2e%2e/%2e%2e/admin", false},
        {"https://api.cinavo.example/api/v1/movies/a%2F..", false},
        {"http://127.0.0.1:8080/api/v1/movies/%2E", false},
        {"https://api.github.com/user", false},
        {"http://api.github.com/repos/dovrel-maker/cinavo-releases/releases", false},
        {"https://github.com/dovrel-maker/cinavo-releases/releases/download/v1/x.dmg", false},
        {"ftp://api.cinavo.example/", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"//api.cinavo.example/api", false},
        {"/api/v1/movies", false},
        {"api.cinavo.example/api", false},
        {"", false},
        {"not a url", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(list.allows(c.url), c.allowed) << c.url;
}

TEST(AllowList, AnEmbeddedNulCannotHideAHost) {
    const AllowList list = build_allow_list("api.cinavo.example", 8080);
    EXPECT_FALSE(list.allows(std::string_view("https://api.cinavo.example\0.evil.example/", 42)));
}

TEST(AllowList, TransfersReachTheServiceOriginsOnly) {
    const AllowList egress = build_allow_list("api.cinavo.example", 8080);
    const AllowList transfers = build_transfer_allow_list("api.cinavo.example", 8080);
    struct Case {
        const char* url;
        bool transfer;
    };
    const Case cases[] = {
        {"https://api.cinavo.example/media/files/a-1080p.mp4", true},
        {"https://api.cinavo.example/media/archive/a-480p.mp4?expires=1&signature=x", true},
        {"http://127.0.0.1:8080/media/files/a-1080p.mp4", true},
        {"http://localhost:8080/media/archive/a-480p.mp4", true},
        {"https://api.github.com/repos/dovrel-maker/cinavo-releases/releases", false},
        {"https://api.github.com/repos/dovrel-maker/cinavo-releases/releases/latest", false},
    };
    for (const auto& [url, transfer] : cases) {
        EXPECT_TRUE(egress.allows(url)) << url;
        EXPECT_EQ(transfers.allows(url), transfer) << url;
    }
    for (const char* url : {"http://127.0.0.1:8081/a.mp4", "https://evil.example/a.mp4",
                            "https://user@api.cinavo.example/a.mp4"})
        EXPECT_FALSE(transfers.allows(url)) << url;
}

TEST(AllowList, TheLoopbackPortIsTheBuildSetting) {
    const AllowList list = build_allow_list("api.cinavo.example", 18080);
    EXPECT_TRUE(list.allows("http://127.0.0.1:18080/"));
    EXPECT_FALSE(list.allows("http://127.0.0.1:8080/"));
}

} // namespace
} // namespace cinavo::egress
