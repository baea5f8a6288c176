/*
 * Checks how a request address is turned into an answer from a table of embedded,
 * Brotli-compressed files. The fixture compresses small bodies into such a table before each of
 * its tests. One test looks only at which entry an address selects, the next at the status,
 * content type and decompressed body served for it. The remaining tests need no fixture: they
 * cover the extension-to-type mapping, an empty table, undecodable bytes, and the rewriting of
 * loopback ports in the start page's HTML.
 */
#include "assets/scheme_router.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <list>
#include <string>
#include <vector>

namespace cinavo::assets {
namespace {

class SchemeRouterTest : public testing::Test {
protected:
    // Compresses one body and appends its table entry. The strings go into m_strings first,
    // because the entry is built from a pointer and length into that storage.
    void add(std::string path, const std::string& bytes) {
        std::string packed(BrotliEncoderMaxCompressedSize(bytes.size()) + 16, '\0');
        // In and out value: the encoder reads it as the buffer's capacity and overwrites it with
        // the length written, to which the buffer is then cut.
        std::size_t size = packed.size();
        ASSERT_TRUE(BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW,
                                          BROTLI_MODE_GENERIC, bytes.size(),
                                          reinterpret_cast<const uint8_t*>(bytes.data()), &size,
                                          reinterpret_cast<uint8_t*>(packed.data())));
        packed.resize(size);
        auto& stored_path = m_strings.emplace_back(std::move(path));
        auto& stored = m_strings.emplace_back(std::move(packed));
        // The last field is the size before compression, so 14 for "console.log(1)", whatever the
        // packed length is.
        m_table.push_back({stored_path,
                           {reinterpret_cast<const unsigned char*>(stored.data()), stored.size()},
                           bytes.size()});
    }

    void SetUp() override {
        add("/index.html", "<!doctype html>start");
        add("/assets/index-a1b2.js", "console.log(1)");
        add("/about.html", "about page");
        add("/docs/index.html", "docs index");
        // The explicit length matters: built from the bare literal, the string would end at its
        // first zero byte and be empty.
        add("/fonts/Vazirmatn-Regular.ttf", std::string("\0\1\0\0", 4));
        add("/name with space.json", "{}");
    }

    // A list, since its elements never move as it grows. In a vector, reallocation would move
    // short strings along with the characters stored inside them, leaving earlier table entries
    // pointing at freed memory.
    std::list<std::string> m_strings;
    std::vector<EmbeddedFile> m_table;
};

TEST_F(SchemeRouterTest, FindsEntriesAndFallsBackToTheStartPage) {
    struct Case {
        const char* uri;
        const char* expected_path;
    };
    // Query and fragment are ignored, percent escapes are decoded, and a path without an extension
    // may match a page or a folder's index. Whatever misses gets the start page, even a missing
    // script. In "/about%00" the decoded zero byte has to stay part of the path: cut there, it
    // would find /about.html.
    const Case cases[] = {
        {"cinavo://localhost", "/index.html"},
        {"cinavo://localhost/", "/index.html"},
        {"cinavo://localhost/index.html", "/index.html"},
        {"cinavo://localhost/assets/index-a1b2.js", "/assets/index-a1b2.js"},
        {"cinavo://localhost/assets/index-a1b2.js?v=3#top", "/assets/index-a1b2.js"},
        {"cinavo://localhost/about", "/about.html"},
        {"cinavo://localhost/docs", "/docs/index.html"},
        {"cinavo://localhost/docs/", "/docs/index.html"},
        {"cinavo://localhost/name%20with%20space.json", "/name with space.json"},
        {"cinavo://localhost/title/some-film", "/index.html"},
        {"cinavo://localhost/watch/x?episode=2", "/index.html"},
        {"cinavo://localhost/assets/missing.js", "/index.html"},
        // Hostile paths only ever reach the table, and miss it.
        {"cinavo://localhost/../../etc/passwd", "/index.html"},
        {"cinavo://localhost/%2e%2e/%2e%2e/etc/passwd", "/index.html"},
        {"cinavo://localhost/..%2f..%2fetc%2fpasswd", "/index.html"},
        {"cinavo://localhost/index.html%00.js", "/index.html"},
        {"cinavo://localhost/about%00", "/index.html"},
        {"cinavo://localhost/%", "/index.html"},
        {"cinavo://localhost/%zz", "/index.html"},
    };
    for (const auto& c : cases) {
        const EmbeddedFile* file = find_file(m_table, c.uri);
        ASSERT_NE(file, nullptr) << c.uri;
        EXPECT_EQ(file->path, c.expected_path) << c.uri;
    }
}

TEST_F(SchemeRouterTest, AnswersDecompressedBytesWithTheirContentType) {
    auto script = serve(m_table, "cinavo://localhost/assets/index-a1b2.js");
    EXPECT_EQ(script.status, 200);
    EXPECT_EQ(script.content_type, "text/javascript; charset=utf-8");
    EXPECT_EQ(script.body, "console.log(1)");

    auto font = serve(m_table, "cinavo://localhost/fonts/Vazirmatn-Regular.ttf");
    EXPECT_EQ(font.content_type, "font/ttf");
    EXPECT_EQ(font.body, std::string("\0\1\0\0", 4));

    // A route that exists only in the page still answers 200 with HTML, not 404.
    auto route = serve(m_table, "cinavo://localhost/title/x");
    EXPECT_EQ(route.status, 200);
    EXPECT_EQ(route.content_type, "text/html; charset=utf-8");
    EXPECT_EQ(route.body, "<!doctype html>start");
}

TEST(ContentType, FollowsTheExtension) {
    struct Case {
        const char* path;
        const char* type;
    };
    const Case cases[] = {
        {"/index.html", "text/html; charset=utf-8"},
        {"/a.js", "text/javascript; charset=utf-8"},
        {"/metadata.json", "application/json"},
        {"/brand.png", "image/png"},
        {"/f.ttf", "font/ttf"},
        {"/favicon.ico", "image/x-icon"},
        {"/s.css", "text/css; charset=utf-8"},
        {"/i.svg", "image/svg+xml"},
        {"/f.woff2", "font/woff2"},
        {"/unknown.bin", "application/octet-stream"},
        {"/js", "application/octet-stream"},
    };
    // "/js" has no dot, so its ending must not count as an extension.
    for (const auto& c : cases)
        EXPECT_EQ(content_type_for(c.path), c.type) << c.path;
}

TEST(SchemeRouter, AnEmptyTableAnswersNotFoundRatherThanNothing) {
    auto answer = serve({}, "cinavo://localhost/");
    EXPECT_EQ(answer.status, 404);
    EXPECT_FALSE(answer.body.empty());
}

TEST(SchemeRouter, ADamagedEntryIsAnErrorNotGarbage) {
    const unsigned char junk[] = {0xff, 0xff, 0xff, 0xff};
    // The path matches, so the lookup succeeds and the failure comes from unpacking: four junk
    // bytes declared as 100 bytes of content.
    std::vector<EmbeddedFile> table{{"/index.html", junk, 100}};
    EXPECT_EQ(serve(table, "cinavo://localhost/").status, 500);
}

TEST(StartPagePolicy, NamesTheLoopbackPortsTheHostAdmitsAndServes) {
    // Port 80 stands in both policy directives, the service tag and a script address. Port 8080
    // begins with the same digits, so a plain text replacement of ":80" would damage it.
    const std::string page =
        R"(<meta charset="utf-8" /><meta http-equiv="Content-Security-Policy" content="img-src )"
        R"('self' http://127.0.0.1:80; connect-src 'self' http://127.0.0.1:8080 )"
        R"(http://127.0.0.1:80" /><meta name="cinavo-service" content="http://127.0.0.1:80" />)"
        R"(<script src="http://127.0.0.1:80/x.js"></script>)";
    // Expected first half: both directives take the new port while 8080 stays.
    const auto policy = [](const std::string& port) {
        return R"(<meta charset="utf-8" /><meta http-equiv="Content-Security-Policy" content="img-src 'self' http://127.0.0.1:)" +
               port + R"(; connect-src 'self' http://127.0.0.1:8080 http://127.0.0.1:)" + port +
               R"(" />)";
    };
    // Expected second half: the service tag changes, the script address outside it keeps port 80.
    const auto rest = [](const std::string& port) {
        return R"(<meta name="cinavo-service" content="http://127.0.0.1:)" + port +
               R"(" /><script src="http://127.0.0.1:80/x.js"></script>)";
    };
    EXPECT_EQ(with_loopback_ports(page, 80, 80, 80), page);
    EXPECT_EQ(with_loopback_ports(page, 80, 4321, 4321), policy("4321") + rest("4321"));
    // Differing ports show which argument goes where: the third reaches the policy, the fourth the
    // service tag.
    EXPECT_EQ(with_loopback_ports(page, 80, 4321, 80), policy("4321") + rest("80"));
    EXPECT_EQ(with_loopback_ports(page, 80, 80, 4321), policy("80") + rest("4321"));
    // Pages to be returned untouched: no policy, a content attribute with no closing quote in
    // either tag, and a service port that merely starts with 80.
    for (const std::string other :
         {"<p>no policy</p>", R"(http-equiv="Content-Security-Policy" content="x)",
          R"(<meta name="cinavo-service" content="http://127.0.0.1:8080" />)",
          R"(<meta name="cinavo-service" content="http://127.0.0.1:80)"})
        EXPECT_EQ(with_loopback_ports(other, 80, 4321, 4321), other);
}

} // namespace
} // namespace cinavo::assets
