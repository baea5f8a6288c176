// The downloads folder's rules without a window or a network: which names reach the folder, the
// resume token, how an answer to a resumed request is used, and the scheme's ranged answers.
#include "files/download_answer.hpp"
#include "files/downloads_folder.hpp"
#include "files/resume_token.hpp"
#include "files/transfer_rules.hpp"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <glib.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace cinavo::files {
namespace {

namespace fs = std::filesystem;

class FolderTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "cinavo-files.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        m_folder = m_root / "Documents" / "Cinavo";
        m_outside = m_root / "outside.txt";
        write(m_outside, "secret");
    }
    void TearDown() override { fs::remove_all(m_root); }

    static void write(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static std::string read_all(int fd) {
        std::string bytes;
        char buffer[4096];
        for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, static_cast<std::size_t>(got));
        return bytes;
    }

    fs::path m_root;
    fs::path m_folder;
    fs::path m_outside;
};

TEST(FileNames, OnlyPlainVisibleNamesOfAtMost255BytesReachTheFolder) {
    struct Case {
        std::string name;
        bool plain;
    };
    const Case cases[] = {
        {"a.mp4", true},
        {"the-kid-S01E02-1080p-9f3a27c1.mkv", true},
        {"کودک-1080p-9f3a27c1.mp4", true},
        {"name with space.mp4", true},
        {std::string(255, 'a'), true},
        {std::string(256, 'a'), false},
        {"", false},
        {".", false},
        {"..", false},
        {"../x", false},
        {"a/b", false},
        {"/etc/passwd", false},
        {".hidden", false},
        {std::string("a\0b", 3), false},
    };
    for (const auto& [name, plain] : cases)
        EXPECT_EQ(is_plain_file_name(name), plain) << name;
}

TEST_F(FolderTest, OpeningCreatesTheFolderWithItsParentsAndAgainIsNoError) {
    auto first = DownloadsFolder::open(m_folder);
    ASSERT_TRUE(first);
    EXPECT_TRUE(fs::is_directory(m_folder));
    EXPECT_TRUE(DownloadsFolder::open(m_folder));
    EXPECT_EQ(first.value().uri(), "file://" + m_folder.string());
}

TEST_F(FolderTest, FilesAreFoundSizedAndDeletedByName) {
    auto opened = DownloadsFolder::open(m_folder);
    ASSERT_TRUE(opened);
    const DownloadsFolder& folder = opened.value();
    write(m_folder / "a.mp4", "12345");
    EXPECT_TRUE(folder.exists("a.mp4").value());
    EXPECT_EQ(folder.size("a.mp4").value(), 5u);
    EXPECT_FALSE(folder.exists("b.mp4").value());
    EXPECT_EQ(folder.size("b.mp4").value(), std::nullopt);
    EXPECT_TRUE(folder.remove("a.mp4"));
    EXPECT_FALSE(fs::exists(m_folder / "a.mp4"));
    EXPECT_TRUE(folder.remove("a.mp4")) << "a missing file is not an error";
    for (const char* name : {"../outside.txt", "..", "", ".hidden"}) {
        EXPECT_FALSE(folder.exists(name)) << name;
        EXPECT_FALSE(folder.size(name)) << name;
        EXPECT_FALSE(folder.remove(name)) << name;
        EXPECT_FALSE(folder.open_for_writing(name, WriteMode::Truncate)) << name;
        EXPECT_EQ(folder.exists(name).error().message, kInvalidName);
    }
    EXPECT_EQ(read(m_outside), "secret");
}

// A symbolic link is not followed, and a hard link shares its bytes with the file elsewhere:
// neither is read or written, and deleting either removes only the folder's name.
TEST_F(FolderTest, ALinkPlantedInTheFolderIsNeverFollowed) {
    auto opened = DownloadsFolder::open(m_folder);
    ASSERT_TRUE(opened);
    const DownloadsFolder& folder = opened.value();
    const std::pair<const char*, void (*)(const fs::path&, const fs::path&)> plants[] = {
        {"symbolic", [](const fs::path& to, const fs::path& at) { fs::create_symlink(to, at); }},
        {"hard", [](const fs::path& to, const fs::path& at) { fs::create_hard_link(to, at); }},
    };
    for (const auto& [kind, plant] : plants) {
        SCOPED_TRACE(std::string(kind) + " link");
        plant(m_outside, m_folder / "planted.mp4");
        EXPECT_FALSE(folder.exists("planted.mp4").value());
        EXPECT_EQ(folder.size("planted.mp4").value(), std::nullopt);
        EXPECT_FALSE(folder.open_for_reading("planted.mp4"));
        EXPECT_FALSE(folder.open_for_writing("planted.mp4", WriteMode::Truncate));
        EXPECT_FALSE(folder.open_for_writing("planted.mp4", WriteMode::Keep));
        EXPECT_EQ(read(m_outside), "secret");
        EXPECT_TRUE(folder.remove("planted.mp4"));
        EXPECT_FALSE(fs::exists(fs::symlink_status(m_folder / "planted.mp4")));
        EXPECT_EQ(read(m_outside), "secret") << "deleting the link leaves its target";
    }
}

TEST_F(FolderTest, ALinkInThePlaceOfTheFolderIsNotOpened) {
    const fs::path elsewhere = m_root / "elsewhere";
    fs::create_directories(elsewhere);
    fs::create_directories(m_folder.parent_path());
    fs::create_symlink(elsewhere, m_folder);
    EXPECT_FALSE(DownloadsFolder::open(m_folder));
    EXPECT_TRUE(fs::is_symlink(m_folder));
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST_F(FolderTest, WritingTruncatesOrKeepsTheBytesOnDisk) {
    auto opened = DownloadsFolder::open(m_folder);
    ASSERT_TRUE(opened);
    const DownloadsFolder& folder = opened.value();
    write(m_folder / "a.mp4", "12345");
    EXPECT_TRUE(folder.open_for_writing("a.mp4", WriteMode::Keep));
    EXPECT_EQ(read(m_folder / "a.mp4"), "12345");
    EXPECT_TRUE(folder.open_for_writing("a.mp4", WriteMode::Truncate));
    EXPECT_EQ(read(m_folder / "a.mp4"), "");
}

TEST(ResumeToken, RoundTripsAndStaysPlainText) {
    const ResumeToken token{"http://127.0.0.1:8080/media/a.mp4?x=1&y=\"", "کودک-a.mp4", 1u << 31,
                            "\"v1\""};
    const std::string text = encode_token(token);
    EXPECT_EQ(
        text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
        std::string::npos);
    auto back = decode_token(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back.value(), token);
}

TEST(ResumeToken, TamperedOrForeignTextIsRefused) {
    auto encoded = [](const std::string& json) {
        char* text = g_base64_encode(reinterpret_cast<const guchar*>(json.data()), json.size());
        std::string copy(text);
        g_free(text);
        return copy;
    };
    const std::string valid = R"({"v":1,"url":"u","name":"a.mp4","written":5,"validator":""})";
    ASSERT_TRUE(decode_token(encoded(valid)));
    const std::string refused[] = {
        "",
        "not base64!",
        "YWJj", // "abc"
        encoded("[1,2]"),
        encoded(R"({"v":2,"url":"u","name":"a.mp4","written":5,"validator":""})"),
        encoded(R"({"url":"u","name":"a.mp4","written":5,"validator":""})"),
        encoded(R"({"v":1,"url":"u","name":"../a.mp4","written":5,"validator":""})"),
        encoded(R"({"v":1,"url":"u","name":"a/b","written":5,"validator":""})"),
        encoded(R"({"v":1,"url":"u","name":"a.mp4","written":-5,"validator":""})"),
        encoded(R"({"v":1,"url":"u","name":"a.mp4","written":"5","validator":""})"),
        encoded(R"({"v":1,"url":"u","name":"a.mp4","written":5.5,"validator":""})"),
        encoded(R"({"v":1,"url":"u","name":"a.mp4","written":5,"validator":"x\r\nHost: y"})"),
        encoded(R"({"v":1,"url":7,"name":"a.mp4","written":5,"validator":""})"),
        encoded(std::string("{\"v\":1,\"url\":\"\xff\",\"name\":\"a.mp4\",\"written\":5,"
                            "\"validator\":\"\"}")),
        encoded(valid).substr(1),
        encoded(valid) + "=",
        std::string(20000, 'A'),
    };
    for (const auto& text : refused) {
        auto token = decode_token(text);
        ASSERT_FALSE(token) << text;
        EXPECT_EQ(token.error().message, kInvalidToken);
    }
}

TEST(TransferRules, AnAnswerToARangedRequestAppendsRestartsOrCompletes) {
    struct Case {
        long status;
        std::optional<std::string_view> content_range;
        std::uint64_t offset;
        AnswerUse use;
    };
    const Case cases[] = {
        {206, "bytes 100-199/200", 100, AnswerUse::Append},
        {206, "bytes 100-199/*", 100, AnswerUse::Append},
        {206, "bytes 0-199/200", 100, AnswerUse::Refetch},
        {206, "bytes 150-199/200", 100, AnswerUse::Refetch},
        {206, std::nullopt, 100, AnswerUse::Refetch},
        {206, "bytes 100-99/200", 100, AnswerUse::Refetch},
        {206, "bytes 100-250/200", 100, AnswerUse::Refetch},
        {206, "items 100-199/200", 100, AnswerUse::Refetch},
        {200, std::nullopt, 100, AnswerUse::Overwrite},
        {200, std::nullopt, 0, AnswerUse::Overwrite},
        {416, "bytes */200", 200, AnswerUse::Complete},
        {416, "BYTES  */200 ", 200, AnswerUse::Complete},
        {416, std::nullopt, 200, AnswerUse::Refetch},
        {416, "bytes */*", 200, AnswerUse::Refetch},
        {416, "bytes 0-199/200", 200, AnswerUse::Refetch},
        {416, "bytes */300", 200, AnswerUse::Refetch},
        {416, "bytes */100", 200, AnswerUse::Refetch},
        {416, "*/200", 200, AnswerUse::Refetch},
        {416, "bytes */0", 0, AnswerUse::Fail},
        {404, std::nullopt, 100, AnswerUse::Fail},
        {302, std::nullopt, 0, AnswerUse::Fail},
        {204, std::nullopt, 0, AnswerUse::Fail},
    };
    for (const auto& [status, range, offset, use] : cases)
        EXPECT_EQ(judge_answer(status, range, offset), use)
            << status << " " << range.value_or("-") << " at " << offset;
}

TEST(TransferRules, ABodyEndsWhereItsAnswerSaysElseAtTheListedSizeOrTheCeiling) {
    struct Case {
        AnswerUse use;
        std::optional<std::string_view> content_range;
        std::optional<std::uint64_t> content_length;
        std::optional<std::uint64_t> expected;
        std::uint64_t end;
        bool declared;
    };
    const Case cases[] = {
        {AnswerUse::Append, "bytes 0-99/100", 20u << 20, 5000, 100, true},
        {AnswerUse::Append, "bytes 100-199/*", std::nullopt, std::nullopt, 200, true},
        {AnswerUse::Append, "bytes 0-18446744073709551615/*", std::nullopt, std::nullopt,
         kMaxFileBytes, true},
        {AnswerUse::Overwrite, std::nullopt, 1000, 5000, 1000, true},
        {AnswerUse::Overwrite, std::nullopt, std::uint64_t{100} << 30, std::nullopt, kMaxFileBytes,
         true},
        {AnswerUse::Overwrite, std::nullopt, std::nullopt, 5000, 5000, false},
        {AnswerUse::Overwrite, std::nullopt, std::nullopt, std::nullopt, kMaxFileBytes, false},
        {AnswerUse::Overwrite, std::nullopt, std::nullopt, std::uint64_t{100} << 30, kMaxFileBytes,
         false},
    };
    for (const auto& [use, range, length, expected, end, declared] : cases) {
        BodyEnd found = body_end(use, range, length, expected);
        EXPECT_EQ(found.end, end) << range.value_or("-") << " " << length.value_or(0);
        EXPECT_EQ(found.declared, declared) << range.value_or("-") << " " << length.value_or(0);
    }
    EXPECT_EQ(bytes_within(0, 1000, 100), 100u);
    EXPECT_EQ(bytes_within(90, 5, 100), 5u);
    EXPECT_EQ(bytes_within(100, 5, 100), 0u);
    EXPECT_EQ(bytes_within(150, 5, 100), 0u);
}

TEST(TransferRules, IfRangeUsesAStrongETagElseTheDate) {
    const std::string date = "Tue, 15 Dec 2026 09:00:00 GMT";
    EXPECT_EQ(validator_of("\"abc\"", date), "\"abc\"");
    EXPECT_EQ(validator_of("W/\"abc\"", date), date);
    EXPECT_EQ(validator_of(std::nullopt, date), date);
    EXPECT_EQ(validator_of("W/\"abc\"", std::nullopt), "");
    EXPECT_EQ(validator_of(std::nullopt, std::nullopt), "");
}

TEST(TransferRules, ThePagesHeadersCannotReframeTheRequestOrSetTheRange) {
    auto kept = transfer_headers({{"Authorization", "Bearer t"},
                                  {"range", "bytes=0-"},
                                  {"If-Range", "x"},
                                  {"Host", "evil"},
                                  {"Accept", "*/*"}});
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept.value(), (egress::HeaderList{{"Authorization", "Bearer t"}, {"Accept", "*/*"}}));
    EXPECT_FALSE(transfer_headers({{"X", "a\r\nHost: evil"}}));
    EXPECT_FALSE(transfer_headers({{"Bad Name", "a"}}));
    EXPECT_FALSE(transfer_headers({{"", "a"}}));
}

TEST(DownloadAnswer, RangeHeadersAnswerThePartTheyName) {
    struct Case {
        std::optional<std::string_view> range;
        int status;
        std::uint64_t first;
        std::uint64_t length;
        std::string content_range;
    };
    const Case cases[] = {
        {std::nullopt, 200, 0, 1000, ""},
        {"bytes=0-", 206, 0, 1000, "bytes 0-999/1000"},
        {"bytes=100-", 206, 100, 900, "bytes 100-999/1000"},
        {"bytes=100-199", 206, 100, 100, "bytes 100-199/1000"},
        {"bytes=900-5000", 206, 900, 100, "bytes 900-999/1000"},
        {"bytes=-10", 206, 990, 10, "bytes 990-999/1000"},
        {"bytes=-5000", 206, 0, 1000, "bytes 0-999/1000"},
        {"bytes=1000-", 416, 0, 0, "bytes */1000"},
        {"bytes=-0", 416, 0, 0, "bytes */1000"},
        {"bytes=200-100", 200, 0, 1000, ""},
        {"bytes=0-1,5-6", 200, 0, 1000, ""},
        {"items=0-1", 200, 0, 1000, ""},
        {"bytes=x-", 200, 0, 1000, ""},
    };
    for (const auto& [range, status, first, length, content_range] : cases) {
        RangePlan plan = plan_range(range, 1000);
        EXPECT_EQ(plan.status, status) << range.value_or("-");
        EXPECT_EQ(plan.first, first) << range.value_or("-");
        EXPECT_EQ(plan.length, length) << range.value_or("-");
        EXPECT_EQ(plan.content_range, content_range) << range.value_or("-");
    }
}

TEST(DownloadAnswer, AddressesEscapeTheNameAndReadBackToIt) {
    const std::string name = "کودک 1080p #1.mkv";
    const std::string address = download_address(name);
    ASSERT_TRUE(address.starts_with("cinavo://localhost/__downloads/"));
    const std::string path = address.substr(std::string("cinavo://localhost").size());
    EXPECT_EQ(path.find_first_of(" #?"), std::string::npos);
    EXPECT_EQ(download_name_of(path), name);
    EXPECT_EQ(media_type_of(name), "video/x-matroska");
    EXPECT_EQ(media_type_of("a.WEBM"), "video/webm");
    EXPECT_EQ(media_type_of("a.mp4"), "video/mp4");
    EXPECT_EQ(media_type_of("mkv"), "video/mp4");
}

TEST_F(FolderTest, TheSchemeAnswersARangeOfAFileAndNothingOutsideTheFolder) {
    std::string bytes;
    for (int i = 0; i < 5000; ++i)
        bytes.push_back(static_cast<char>(i * 31 + 7));
    ASSERT_TRUE(DownloadsFolder::open(m_folder));
    write(m_folder / "a b.mp4", bytes);
    write(m_root / "Documents" / "beside.mp4", bytes);
    fs::create_symlink(m_outside, m_folder / "planted.mp4");
    fs::create_hard_link(m_outside, m_folder / "hard.mp4");

    DownloadAnswer answer = answer_download(m_folder, "/__downloads/a%20b.mp4", "bytes=1000-1999");
    EXPECT_EQ(answer.plan.status, 206);
    EXPECT_EQ(answer.plan.content_range, "bytes 1000-1999/5000");
    EXPECT_EQ(answer.content_type, "video/mp4");
    ASSERT_TRUE(answer.file);
    ASSERT_EQ(::lseek(answer.file.get(), static_cast<off_t>(answer.plan.first), SEEK_SET), 1000);
    EXPECT_EQ(read_all(answer.file.get()).substr(0, answer.plan.length), bytes.substr(1000, 1000));

    EXPECT_EQ(answer_download(m_folder, "/__downloads/a%20b.mp4", "bytes=9000-").plan.status, 416);
    for (const char* path :
         {"/__downloads/../beside.mp4", "/__downloads/%2E%2E%2Fbeside.mp4", "/__downloads/..",
          "/__downloads/x/a%20b.mp4", "/__downloads/a%2Fb.mp4", "/__downloads/a%00b.mp4",
          "/__downloads/", "/__downloads/planted.mp4", "/__downloads/hard.mp4",
          "/__downloads/missing.mp4", "/__downloads/%2E%2E%2Foutside.txt"}) {
        DownloadAnswer refused = answer_download(m_folder, path, std::nullopt);
        EXPECT_EQ(refused.plan.status, 404) << path;
        EXPECT_FALSE(refused.file) << path;
    }
}

} // namespace
} // namespace cinavo::files
