/*
 * Drives the development service over HTTP and checks that its control endpoints under /__dev
 * change what the ordinary endpoints answer. A test usually posts a setting (a fault, a release
 * listing, the free access switch, a comment approval), then requests an ordinary path and
 * compares status, headers and body with fixed values or with bytes read through media_bytes.
 * Settings live in the service and outlast the request that made them, so the order of calls
 * within a test matters. Faults and release listings are cleared after each test; other changes
 * stay as the test left them.
 */
#include "service_fixture.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace devapi::testing {
namespace {

using nlohmann::json;

class Control : public Service {
protected:
    // Registers one fault and fails if the service refuses it. ASSERT_EQ returns only from this
    // helper, so the calling test goes on after a refused fault, with the failure already
    // recorded.
    static void inject(const json& fault) {
        auto result = client().Post("/__dev/faults", fault.dump(), "application/json");
        ASSERT_EQ(result->status, 200) << result->body;
    }
    // Runs even when an ASSERT ended the test early, so a fault cannot leak into the next one. The
    // free access switch and posted comments are not reset here.
    void TearDown() override {
        client().Delete("/__dev/faults");
        client().Delete("/__dev/releases");
    }
};

TEST_F(Control, FreeAccessSwitchesThePolicy) {
    auto c = client();
    // The flag has to be a JSON boolean; the string "yes" is refused, not read as true.
    EXPECT_EQ(c.Post("/__dev/free-access", R"({"enabled": "yes"})", "application/json")->status,
              422);
    c.Post("/__dev/free-access", R"({"enabled": true})", "application/json");
    EXPECT_EQ(body_of(c.Get("/api/v1/access-policy"))["data"]["is_free_access_enabled"], true);
    // Ends with the switch off, because TearDown does not reset it.
    c.Post("/__dev/free-access", R"({"enabled": false})", "application/json");
    EXPECT_EQ(body_of(c.Get("/api/v1/access-policy"))["data"]["is_free_access_enabled"], false);
}

TEST_F(Control, FaultsDelayFailOrCutAnswers) {
    auto c = client();
    // A fault with only a delay holds the answer back but leaves it as it was, so the status is
    // still 200.
    inject({{"path", "/api/v1/categories"}, {"delay_ms", 300}});
    // The clock starts after the fault is set, so only the GET is timed. Only a lower bound is
    // checked, since a busy machine may take longer than 300 ms.
    auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(c.Get("/api/v1/categories")->status, 200);
    EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(300));

    // The fault names the path without a query, yet it must also catch the request for page 2.
    inject({{"path", "/api/v1/movies"}, {"status", 502}, {"html", "<html>bad gateway</html>"}});
    auto html = c.Get("/api/v1/movies?page=2");
    EXPECT_EQ(html->status, 502);
    EXPECT_EQ(html->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(html->body, "<html>bad gateway</html>");

    // The "json" value becomes the whole answer, which is why the envelope's four members are
    // written out around the empty list.
    inject(
        {{"path", "/api/v1/homepage-slides"},
         {"json",
          {{"success", true}, {"data", json::array()}, {"meta", nullptr}, {"errors", nullptr}}}});
    EXPECT_EQ(body_of(c.Get("/api/v1/homepage-slides"))["data"], json::array());

    // Five bytes are too few for the whole body. httplib gives no response object for an answer
    // that breaks off, so the result itself is tested; reading cut->status here would dereference
    // null.
    inject({{"path", "/api/v1/access-policy"}, {"drop_after_bytes", 5}});
    auto cut = c.Get("/api/v1/access-policy");
    EXPECT_FALSE(cut) << "the answer should end in the middle of its body";

    // Paths under /__dev cannot be given a fault. Otherwise a fault on the fault endpoint could
    // block the DELETE that lifts it.
    EXPECT_EQ(
        c.Post("/__dev/faults", R"({"path": "/__dev/ping", "status": 500})", "application/json")
            ->status,
        422);
    // One DELETE lifts all the faults set above, so the path that was cut after five bytes answers
    // in full again.
    c.Delete("/__dev/faults");
    EXPECT_EQ(c.Get("/api/v1/access-policy")->status, 200);
}

// A live stream's segment names change with the clock, so a test breaks them all by prefix.
TEST_F(Control, APrefixFaultCoversEveryPathUnderItAndAnExactFaultComesFirst) {
    auto c = client();
    const std::string segments = "/api/v1/live-streams/101/segments/";
    // Three faults overlap on purpose: a short prefix, a longer prefix inside it, and an exact
    // path that also starts with the short one.
    inject({{"path", segments}, {"prefix", true}, {"status", 404}});
    inject({{"path", segments + "12"}, {"prefix", true}, {"status", 503}});
    inject({{"path", segments + "7.ts"}, {"status", 500}});
    struct Case {
        std::string path;
        int status;
    };
    // Prefixes compare text, not whole path parts: 123.ts and 12.ts both start with "12" and get
    // 503 from the longer prefix, while 345.ts matches only the shorter one and gets 404. 7.ts
    // also matches the shorter prefix, but its exact fault wins with 500.
    for (const auto& [path, status] : std::vector<Case>{
             {segments + "0.ts", 404},
             {segments + "345.ts", 404},
             {segments + "123.ts", 503},
             {segments + "12.ts", 503},
             {segments + "7.ts", 500},
             // Only the one stream: its playlist and the next stream's segments still answer.
             {"/api/v1/live-streams/101/proxy", 200},
             {"/api/v1/live-streams/102/segments/0.ts", 200},
         }) {
        EXPECT_EQ(c.Get(path)->status, status) << path;
    }
    // Without the flag the same path is an exact one, which the segments do not match.
    c.Delete("/__dev/faults");
    inject({{"path", segments}, {"status", 404}});
    EXPECT_EQ(c.Get(segments + "0.ts")->status, 200);
    // The prefix flag must be a boolean as well; "yes" is refused.
    EXPECT_EQ(c.Post("/__dev/faults", json{{"path", segments}, {"prefix", "yes"}}.dump(),
                     "application/json")
                  ->status,
              422);
}

TEST_F(Control, APlaylistWindowFaultLengthensTheLivePlaylist) {
    const std::string proxy = "/api/v1/live-streams/101/proxy";
    // Counts how often a piece of text occurs, anywhere and not only as a full line. Each search
    // resumes one character after the last hit, so the loop always moves forward and ends at npos.
    auto count = [](const std::string& text, const std::string& line) {
        std::size_t found = 0;
        for (auto at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) {
            ++found;
        }
        return found;
    };
    // The baseline without a fault: a live playlist lists five segments.
    EXPECT_EQ(count(client().Get(proxy)->body, "#EXTINF:"), 5u);
    inject({{"path", proxy}, {"playlist_window", 100000}});
    auto answer = client().Get(proxy);
    ASSERT_EQ(answer->status, 200);
    // The window is filled exactly. For the check below, 100000 segments are 12500 turns of the
    // 8-segment loop, which have 12499 joins between them when the window starts on a turn. The
    // newline in the searched text keeps the longer #EXT-X-DISCONTINUITY-SEQUENCE tag from being
    // counted.
    EXPECT_EQ(count(answer->body, "#EXTINF:"), 100000u);
    // The loop of 8 segments starts its timestamps again at every turn.
    EXPECT_GE(count(answer->body, "#EXT-X-DISCONTINUITY\n"), 12499u);
    // Zero, a count above the accepted range and a value that is not a number are each refused
    // when the fault is set, not when the playlist is requested.
    for (const json& window : {json(0), json(200001), json("many")}) {
        EXPECT_EQ(client()
                      .Post("/__dev/faults",
                            json{{"path", proxy}, {"playlist_window", window}}.dump(),
                            "application/json")
                      ->status,
                  422)
            << window;
    }
}

TEST_F(Control, AThrottledMediaAnswerTricklesOutWholeAndRanged) {
    const std::string file = "/media/files/the-silent-river/dubbed-720p.mkv";
    auto token = sign_in("vip@cinavo.test", "cinavo-vip-1");
    // A rate of zero would never finish sending, so it is refused.
    EXPECT_EQ(client()
                  .Post("/__dev/faults", json{{"path", file}, {"bytes_per_second", 0}}.dump(),
                        "application/json")
                  ->status,
              422);
    inject({{"path", file}, {"bytes_per_second", 100000}});
    auto headers = bearer(token);
    // Both ends of a byte range are included, so this asks for 30000 bytes. At 100000 bytes per
    // second they take about 300 ms; the 250 ms bound below leaves some slack.
    headers.emplace("Range", "bytes=1000-30999");
    auto begin = std::chrono::steady_clock::now();
    auto ranged = client().Get(file, headers);
    EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(250));
    EXPECT_EQ(ranged->status, 206);
    // Throttling may change the pace but not the content: the range still starts at offset 1000 of
    // the real file and has its full length.
    EXPECT_EQ(ranged->body, media_bytes("h264-aac-2audio.mkv").substr(1000, 30000));
}

// A reader that resumes a cut media answer must find the file's own bytes before the cut.
TEST_F(Control, ACutMediaAnswerSendsTheFilesOwnBytesUpToTheCut) {
    const std::string file = "/media/files/the-silent-river/dubbed-720p.mkv";
    const std::string bytes = media_bytes("h264-aac-2audio.mkv");
    auto token = sign_in("vip@cinavo.test", "cinavo-vip-1");
    inject({{"path", file}, {"drop_after_bytes", 70000}});
    // The cut counts bytes sent, not the position in the file. Starting at 1000, the answer holds
    // bytes 1000 to 70999; starting at 150000 it still delivers 70000 bytes, so the media file
    // must be longer than 220000 bytes for that answer to be cut at all.
    for (std::size_t from : {std::size_t{0}, std::size_t{1000}, std::size_t{150000}}) {
        // Built anew on each turn, because httplib headers are a multimap and a second emplace
        // would add another Range instead of replacing the first.
        auto headers = bearer(token);
        headers.emplace("Range", "bytes=" + std::to_string(from) + "-");
        std::string received;
        // A failed request leaves no response to read a body from, so the bytes are collected as
        // they arrive. The receiver has to return true: false would cancel the transfer and make
        // the result fail for the wrong reason.
        auto cut = client().Get(file, headers, [&](const char* data, std::size_t length) {
            received.append(data, length);
            return true;
        });
        EXPECT_FALSE(cut) << "the answer from " << from << " should end in the middle of its body";
        EXPECT_EQ(received, bytes.substr(from, 70000)) << from;
    }
}

// A player handed a broken file or playlist reads it the way it reads the real one: whole, or by
// range, with the type the fault names.
TEST_F(Control, ABodyFaultAnswersItsBytesInPlaceOfThePathsOwn) {
    const std::string file = "/media/files/the-silent-river/dubbed-720p.mkv";
    const std::string playlist = "/api/v1/live-streams/1/proxy";
    // A null range sends no Range header and a null content_range leaves that header unchecked;
    // "what" labels a failure.
    struct Case {
        const char* what;
        std::string path;
        json fault;
        const char* range;
        int status;
        // Unchecked when absent: an error status without a body of its own gets the envelope.
        std::optional<std::string> body;
        const char* content_range;
    };
    // {n} is replaced by the repeat's index from zero, so three repeats give segments 0, 1 and 2.
    // In the base64 case the parts hold six bytes and four times one byte, ten in all; range 2-7
    // takes the last four of the first part and two repeats. The expected string is given its
    // length because it contains a zero byte, which would end a plain literal. An empty body is a
    // valid 200, but no range of it can be satisfied. With an error status the Range header is
    // ignored and the body comes whole.
    const Case cases[] = {
        {"a numbered repeated line",
         playlist,
         {{"body",
           {{{"text", "#EXTM3U\n"}},
            {{"text", "#EXTINF:2.0,\nsegments/{n}.ts\n"}, {"times", 3}},
            {{"text", "#EXT-X-ENDLIST\n"}}}},
          {"content_type", "application/vnd.apple.mpegurl"}},
         nullptr,
         200,
         "#EXTM3U\n#EXTINF:2.0,\nsegments/0.ts\n#EXTINF:2.0,\nsegments/1.ts\n#EXTINF:2.0,\n"
         "segments/2.ts\n#EXT-X-ENDLIST\n",
         nullptr},
        {"bytes by range, no token asked",
         file,
         {{"body", {{{"base64", "GkXfo0AA"}}, {{"base64", "/w=="}, {"times", 4}}}}},
         "bytes=2-7",
         206,
         std::string("\xDF\xA3\x40\x00\xFF\xFF", 6),
         "bytes 2-7/10"},
        {"nothing at all", file, {{"body", json::array()}}, nullptr, 200, "", nullptr},
        {"a range of nothing",
         file,
         {{"body", json::array()}},
         "bytes=0-",
         416,
         std::nullopt,
         "bytes */0"},
        {"an error status with its body",
         playlist,
         {{"body", {{{"text", "gone"}}}}, {"status", 404}, {"content_type", "text/plain"}},
         "bytes=0-1",
         404,
         "gone",
         nullptr},
    };
    for (const auto& c : cases) {
        // Copied because the table is const and the path still has to be added.
        json fault = c.fault;
        fault["path"] = c.path;
        // Nothing is deleted between cases, so a new fault on the same path must take the place of
        // the earlier one, as happens with the media file.
        inject(fault);
        httplib::Headers headers;
        if (c.range) {
            headers.emplace("Range", c.range);
        }
        auto answer = client().Get(c.path, headers);
        // Stops before the checks below dereference a missing response.
        ASSERT_TRUE(answer) << c.what;
        EXPECT_EQ(answer->status, c.status) << c.what;
        if (c.body) {
            EXPECT_EQ(answer->body, *c.body) << c.what;
        }
        if (c.content_range) {
            EXPECT_EQ(answer->get_header_value("Content-Range"), c.content_range) << c.what;
        }
        // Looks at the type only for cases whose fault names one.
        if (c.fault.contains("content_type")) {
            EXPECT_EQ(answer->get_header_value("Content-Type"), c.fault["content_type"]) << c.what;
        }
    }
}

// A file cut short: its header still promises two minutes, but every answer, whole or ranged,
// says the file ends at the cut and sends nothing past it.
TEST_F(Control, ATruncatedMediaFileEndsAtTheCutInEveryAnswer) {
    const std::string file = "/media/files/the-silent-river/dubbed-720p.mkv";
    const std::string bytes = media_bytes("h264-aac-2audio.mkv");
    auto token = sign_in("vip@cinavo.test", "cinavo-vip-1");
    // A file cannot end before its first byte, so a negative length is refused.
    EXPECT_EQ(client()
                  .Post("/__dev/faults", json{{"path", file}, {"truncate_at_bytes", -1}}.dump(),
                        "application/json")
                  ->status,
              422);
    inject({{"path", file}, {"truncate_at_bytes", 100000}});

    // Unlike drop_after_bytes, this answer is complete: the request succeeds and the body is
    // simply the first 100000 bytes.
    auto whole = client().Get(file, bearer(token));
    EXPECT_EQ(whole->status, 200);
    EXPECT_EQ(whole->body, bytes.substr(0, 100000));

    struct Case {
        const char* range;
        int status;
        std::string content_range;
        // None for a refused range, whose body is the service's error envelope.
        std::optional<std::string> body;
    };
    // The last valid offset is 99999. The open range from 99000 therefore gives 1000 bytes, an end
    // of 200000 is pulled back to 99999 and gives 10, and a start at 100000 is already past the
    // end, so it gets 416 with the shortened size.
    for (const Case& wanted : {
             Case{"bytes=99000-", 206, "bytes 99000-99999/100000", bytes.substr(99000, 1000)},
             Case{"bytes=99990-200000", 206, "bytes 99990-99999/100000", bytes.substr(99990, 10)},
             Case{"bytes=100000-", 416, "bytes */100000", std::nullopt},
         }) {
        auto headers = bearer(token);
        headers.emplace("Range", wanted.range);
        auto answer = client().Get(file, headers);
        EXPECT_EQ(answer->status, wanted.status) << wanted.range;
        EXPECT_EQ(answer->get_header_value("Content-Range"), wanted.content_range) << wanted.range;
        if (wanted.body) {
            EXPECT_EQ(answer->body, *wanted.body) << wanted.range;
        }
    }
}

TEST_F(Control, ABodyFaultRefusesMalformedParts) {
    // A part needs exactly one of "text" and "base64": both together, or neither, is refused. A
    // repeat count starts at 1. The large case is 16 bytes times 4194305, which is 64 MiB plus 16
    // bytes, a single repeat too many. The line break in the last content type would start a
    // header of its own if it were sent.
    const json refused[] = {
        {{"body", "just text"}},
        {{"body", {{{"text", "a"}, {"base64", "YQ=="}}}}},
        {{"body", {json::object()}}},
        {{"body", {{{"base64", "not base64!"}}}}},
        {{"body", {{{"text", 5}}}}},
        {{"body", {{{"text", "a"}, {"times", 0}}}}},
        {{"body", {{{"text", "a"}, {"times", -1}}}}},
        // Over the 64 MiB a fault may hold, from a few bytes of request.
        {{"body", {{{"text", "0123456789abcdef"}, {"times", 4 * 1024 * 1024 + 1}}}}},
        {{"body", json::array()}, {"content_type", "text/plain\r\nX-Injected: 1"}},
    };
    for (auto fault : refused) {
        // The path is a valid one, so the refusal can only come from the other members.
        fault["path"] = "/api/v1/access-policy";
        auto answer = client().Post("/__dev/faults", fault.dump(), "application/json");
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 422) << fault.dump();
    }
    // A refused fault must leave nothing behind: the path named in all those requests still gives
    // its normal answer.
    auto policy = client().Get("/api/v1/access-policy");
    EXPECT_EQ(policy->status, 200);
    EXPECT_TRUE(body_of(policy)["success"].get<bool>());
}

// A counted fault answers that many requests and lifts itself, on an API path and on a media
// path, whose route shapes its own answer and counts each request once.
TEST_F(Control, ACountedFaultLiftsItselfAfterThatManyAnswers) {
    // A count of zero would describe a fault that never answers, so it is refused.
    EXPECT_EQ(
        client()
            .Post("/__dev/faults",
                  json{{"path", "/api/v1/access-policy"}, {"status", 503}, {"count", 0}}.dump(),
                  "application/json")
            ->status,
        422);
    inject({{"path", "/api/v1/access-policy"}, {"status", 503}, {"count", 2}});
    std::vector<int> statuses;
    // Sends one request more than the count: the first two use up the fault and the third reaches
    // the real route.
    for (int request = 0; request < 3; ++request) {
        statuses.push_back(client().Get("/api/v1/access-policy")->status);
    }
    EXPECT_EQ(statuses, (std::vector<int>{503, 503, 200}));

    const std::string file = "/media/files/the-silent-river/dubbed-720p.mkv";
    const std::string bytes = media_bytes("h264-aac-2audio.mkv");
    auto token = sign_in("vip@cinavo.test", "cinavo-vip-1");
    // With a count of 1 the first download is cut to 1000 bytes and the second has the file's full
    // size. If one request were counted twice, a higher count would run out early.
    inject({{"path", file}, {"truncate_at_bytes", 1000}, {"count", 1}});
    EXPECT_EQ(client().Get(file, bearer(token))->body.size(), 1000u);
    EXPECT_EQ(client().Get(file, bearer(token))->body.size(), bytes.size());
}

TEST_F(Control, CommentsAppearOnceApproved) {
    auto c = client();
    auto token = sign_in("user@cinavo.test", "cinavo-user-1");
    auto listed = body_of(c.Get("/api/v1/movies/the-silent-river/comments?page=1"));
    ASSERT_EQ(listed["data"].size(), 3u);
    EXPECT_EQ(listed["meta"]["pagination"]["total"], 3);
    // An anonymous comment keeps its author object, but the id is null and the name is a fixed
    // Persian label.
    const auto& anonymous = listed["data"][0];
    EXPECT_TRUE(anonymous["author"]["id"].is_null());
    EXPECT_EQ(anonymous["author"]["name"], "کاربر ناشناس");
    // Replies are left out of the list and its total of 3. They show up as replies_count and are
    // fetched with the parent's id.
    auto first = listed["data"][2];
    EXPECT_EQ(first["replies_count"], 2);
    auto replies = body_of(c.Get("/api/v1/movies/the-silent-river/comments?page=1&parent_id=" +
                                 first["id"].get<std::string>()));
    EXPECT_EQ(replies["data"].size(), 2u);

    // A new comment is accepted with 201 but stays pending, so the public list must still have
    // three entries afterwards.
    auto posted = c.Post("/api/v1/movies/the-silent-river/comments", bearer(token),
                         R"({"body": "عالی بود", "is_spoiler": false, "is_anonymous": false})",
                         "application/json");
    ASSERT_EQ(posted->status, 201) << posted->body;
    auto comment = body_of(posted);
    EXPECT_EQ(
        comment["message"],
        "نظر شما ثبت شد و پس از تأیید نمایش داده می‌شود.");
    EXPECT_EQ(comment["data"]["status"], "pending");
    EXPECT_EQ(body_of(c.Get("/api/v1/movies/the-silent-river/comments"))["data"].size(), 3u);

    auto id = comment["data"]["id"].get<std::string>();
    // Approval goes through a control endpoint. The list is newest first, so the approved comment
    // then appears at index 0.
    EXPECT_EQ(c.Post("/__dev/comments/" + id + "/approve", "", "application/json")->status, 200);
    auto after = body_of(c.Get("/api/v1/movies/the-silent-river/comments"));
    EXPECT_EQ(after["data"].size(), 4u);
    EXPECT_EQ(after["data"][0]["id"], id);
    EXPECT_EQ(after["data"][0]["status"], "approved");

    EXPECT_EQ(c.Post("/api/v1/movies/the-silent-river/comments", bearer(token),
                     R"({"body": "", "is_spoiler": false, "is_anonymous": false})",
                     "application/json")
                  ->status,
              422);
    // A reply to a parent that does not exist is refused, not stored as a top-level comment.
    EXPECT_EQ(c.Post("/api/v1/movies/the-silent-river/comments", bearer(token),
                     R"({"body": "x", "is_spoiler": false, "is_anonymous": false,
                         "parent_id": "99999"})",
                     "application/json")
                  ->status,
              422);
}

TEST_F(Control, SeededDiscussionHasThreePagesAndADeepThread) {
    auto c = client();
    const std::string path = "/api/v1/movies/paper-kites/comments";
    std::vector<json> pages;
    // The seed holds 45 top-level comments at 20 a page: 20, 20 and 5, which makes page 3 the last
    // one.
    for (int page = 1; page <= 3; ++page) {
        pages.push_back(body_of(c.Get(path + "?page=" + std::to_string(page))));
    }
    EXPECT_EQ(pages[0]["data"].size(), 20u);
    EXPECT_EQ(pages[1]["data"].size(), 20u);
    EXPECT_EQ(pages[2]["data"].size(), 5u);
    EXPECT_EQ(pages[0]["meta"]["pagination"]["last_page"], 3);
    EXPECT_EQ(pages[2]["meta"]["pagination"]["has_more"], false);
    bool spoiler = false;
    bool anonymous = false;
    // The flags are gathered over all pages, so the test does not depend on where the spoiler and
    // the anonymous comment stand.
    for (const auto& page : pages) {
        for (const auto& comment : page["data"]) {
            spoiler = spoiler || comment["is_spoiler"].get<bool>();
            anonymous = anonymous || comment["is_anonymous"].get<bool>();
        }
    }
    EXPECT_TRUE(spoiler);
    EXPECT_TRUE(anonymous);

    // The newest comment holds more replies than one page; the newest of them starts a chain.
    auto parent = pages[0]["data"][0];
    EXPECT_EQ(parent["replies_count"], 23);
    auto replies = body_of(c.Get(path + "?page=1&parent_id=" + parent["id"].get<std::string>()));
    EXPECT_EQ(replies["data"].size(), 20u);
    EXPECT_EQ(replies["meta"]["pagination"]["has_more"], true);
    // Follows the chain down while a reply has exactly one reply of its own. The starting reply is
    // level one and each step goes one level deeper, so three steps end on level four, whose count
    // is no longer 1.
    int depth = 0;
    auto reply = replies["data"][0];
    while (reply["replies_count"] == 1) {
        ++depth;
        auto next = body_of(c.Get(path + "?parent_id=" + reply["id"].get<std::string>()));
        // Leaves the test before index 0 of an empty list is read.
        ASSERT_EQ(next["data"].size(), 1u);
        reply = next["data"][0];
    }
    EXPECT_EQ(depth, 3) << "four levels of replies below the newest comment";
}

TEST_F(Control, CommentValidationAnswersInPersian) {
    auto c = client();
    auto token = sign_in("user@cinavo.test", "cinavo-user-1");
    struct Case {
        json body;
        const char* message;
    };
    // A body of only white space and a missing body get the same message. 2001 characters is one
    // over the limit. A flag of the wrong type gets the general message, while an unknown parent
    // has its own.
    const Case cases[] = {
        {{{"body", "  \n "}, {"is_spoiler", false}, {"is_anonymous", false}},
         "متن نظر را وارد کنید."},
        {{{"is_spoiler", false}, {"is_anonymous", false}}, "متن نظر را وارد کنید."},
        {{{"body", std::string(2001, 'a')}, {"is_spoiler", false}, {"is_anonymous", false}},
         "متن نظر نباید بیشتر از ۲۰۰۰ نویسه باشد."},
        {{{"body", "خوب"}, {"is_spoiler", "yes"}, {"is_anonymous", false}},
         "اطلاعات ارسال‌شده معتبر نیست."},
        {{{"body", "خوب"}, {"is_spoiler", false}, {"is_anonymous", false}, {"parent_id", "99999"}},
         "نظری که به آن پاسخ می‌دهید پیدا نشد."},
    };
    for (const auto& [body, message] : cases) {
        auto answer = c.Post("/api/v1/movies/paper-kites/comments", bearer(token), body.dump(),
                             "application/json");
        ASSERT_EQ(answer->status, 422) << body.dump();
        EXPECT_EQ(body_of(answer)["message"], message) << body.dump();
    }
    // Two thousand Persian letters are two thousand characters, though twice as many bytes.
    std::string persian;
    for (int i = 0; i < 2000; ++i) {
        persian += "ب";
    }
    // Exactly 2000 characters is still allowed; a limit counted in bytes would see 4000 and refuse
    // it.
    auto accepted =
        c.Post("/api/v1/movies/paper-kites/comments", bearer(token),
               json{{"body", persian}, {"is_spoiler", false}, {"is_anonymous", false}}.dump(),
               "application/json");
    EXPECT_EQ(accepted->status, 201);
    // The comment itself is valid, so only the missing token can cause the 401.
    auto refused = c.Post("/api/v1/movies/paper-kites/comments",
                          R"({"body": "خوب", "is_spoiler": false, "is_anonymous": false})",
                          "application/json");
    ASSERT_EQ(refused->status, 401);
    EXPECT_EQ(body_of(refused)["message"], "برای ادامه وارد حساب کاربری شوید.");
}

TEST_F(Control, TransportHelpers) {
    auto c = client();
    // Offsets 10 to 19 include both ends, hence ten bytes.
    auto bytes = c.Get("/__dev/bytes?size=1000000", {{"Range", "bytes=10-19"}});
    EXPECT_EQ(bytes->status, 206);
    EXPECT_EQ(bytes->body.size(), 10u);
    EXPECT_EQ(c.Get("/__dev/no-content")->status, 204);
    // The target is percent-encoded in the query and must come back decoded in Location. A
    // loopback target is accepted, while the outside host below is refused with 422.
    auto redirect = c.Get("/__dev/redirect?to=http%3A%2F%2F127.0.0.1%3A9%2Fx");
    EXPECT_EQ(redirect->status, 302);
    EXPECT_EQ(redirect->get_header_value("Location"), "http://127.0.0.1:9/x");
    EXPECT_EQ(c.Get("/__dev/redirect?to=https%3A%2F%2Fevil.example%2F")->status, 422);
}

TEST_F(Control, ReleaseListingAnswersConditionally) {
    auto c = client();
    const char* listing = "/repos/dovrel-maker/cinavo-releases/releases?per_page=20";
    auto first = c.Get(listing);
    ASSERT_EQ(first->status, 200);
    auto releases = json::parse(first->body);
    ASSERT_TRUE(releases.is_array());
    // Picks the third release and its second asset, so this depends on the order of both lists.
    auto url = releases[2]["assets"][1]["browser_download_url"].get<std::string>();
    EXPECT_EQ(url, origin() + "/dovrel-maker/cinavo-releases/releases/download/v1.0.3/"
                              "Cinavo_1.0.3_x64.exe");
    // Download links start with the service's own origin. The client already knows the host, so
    // only the path that follows is requested.
    EXPECT_EQ(c.Get(url.substr(origin().size()))->body.size(), 4096u);

    auto tag = first->get_header_value("ETag");
    EXPECT_EQ(c.Get(listing, {{"If-None-Match", tag}})->status, 304);

    // Different content must not match the old tag, so the conditional request gets a full 200.
    // Once the default listing is back, its earlier tag is valid again.
    ASSERT_EQ(c.Post("/__dev/releases", "[]", "application/json")->status, 200);
    auto replaced = c.Get(listing, {{"If-None-Match", tag}});
    EXPECT_EQ(replaced->status, 200);
    EXPECT_EQ(replaced->body, "[]");
    c.Delete("/__dev/releases");
    EXPECT_EQ(c.Get(listing, {{"If-None-Match", tag}})->status, 304);
}

// Returns the first release with this tag, or null when there is none. The pointer leads into the
// caller's JSON, so that value has to stay alive and unchanged while the pointer is used; passing
// a temporary would leave it dangling.
const json* release_tagged(const json& releases, const std::string& tag) {
    for (const auto& release : releases) {
        if (release["tag_name"] == tag)
            return &release;
    }
    return nullptr;
}

TEST_F(Control, ReleaseFixturesAreChosenByName) {
    auto c = client();
    const std::string listing = "/repos/dovrel-maker/cinavo-releases/releases?per_page=20";
    // Selects a fixture and returns the listing it produces. The checks are EXPECT because an
    // ASSERT returns without a value and would not compile in a lambda that returns JSON.
    auto fetch = [&](const std::string& fixture) {
        auto chosen = c.Post("/__dev/releases/fixture/" + fixture, "", "application/json");
        EXPECT_EQ(chosen->status, 200) << fixture;
        auto answer = c.Get(listing);
        EXPECT_EQ(answer->status, 200) << fixture;
        return json::parse(answer->body);
    };

    // Every published installer set has the Debian package beside the other two.
    auto newer = fetch("newer");
    // Deleting the choice restores the default listing, which must equal the "newer" fixture.
    ASSERT_EQ(c.Delete("/__dev/releases")->status, 200);
    EXPECT_EQ(json::parse(c.Get(listing)->body), newer);
    for (const auto& release : newer) {
        // Drops the leading "v", so v1.0.3 becomes 1.0.3 as used in the file names.
        auto version = release["tag_name"].get<std::string>().substr(1);
        json names = json::array();
        for (const auto& asset : release["assets"]) {
            names.push_back(asset["name"]);
            EXPECT_EQ(asset["browser_download_url"],
                      origin() + "/dovrel-maker/cinavo-releases/releases/download/v" + version +
                          "/" + asset["name"].get<std::string>());
        }
        // Compared as an array, so the order of the assets counts as well as their names.
        EXPECT_EQ(names,
                  json({"Cinavo_" + version + "_universal.dmg", "Cinavo_" + version + "_x64.exe",
                        "Cinavo_" + version + "_amd64.deb"}));
    }
    auto newest = release_tagged(newer, "v1.0.3");
    ASSERT_TRUE(newest);
    EXPECT_FALSE((*newest)["draft"].get<bool>() || (*newest)["prerelease"].get<bool>());
    EXPECT_FALSE((*newest)["body"].get<std::string>().empty());
    auto deb =
        c.Get("/dovrel-maker/cinavo-releases/releases/download/v1.0.3/Cinavo_1.0.3_amd64.deb");
    EXPECT_EQ(deb->status, 200);
    EXPECT_EQ(deb->body.size(), 4096u);

    auto current = fetch("current");
    // Here the newest release is v1.0.2, and v1.0.3 must be absent altogether.
    EXPECT_EQ(current[0]["tag_name"], "v1.0.2");
    EXPECT_EQ(release_tagged(current, "v1.0.3"), nullptr);

    auto prerelease_list = fetch("prerelease");
    auto prerelease = release_tagged(prerelease_list, "v1.0.3");
    ASSERT_TRUE(prerelease);
    EXPECT_EQ((*prerelease)["prerelease"], true);
    EXPECT_EQ((*prerelease)["draft"], false);

    auto draft_list = fetch("draft");
    auto draft = release_tagged(draft_list, "v1.0.3");
    ASSERT_TRUE(draft);
    EXPECT_EQ((*draft)["draft"], true);

    auto missing_list = fetch("missing-asset");
    auto missing = release_tagged(missing_list, "v1.0.3");
    ASSERT_TRUE(missing);
    // The release is still listed; only the installers, known by their name prefix, are gone from
    // its assets.
    for (const auto& asset : (*missing)["assets"])
        EXPECT_FALSE(asset["name"].get<std::string>().starts_with("Cinavo_")) << asset;

    // All 21 releases come back although the request asks for 20 per page, so the listing is not
    // cut to per_page.
    EXPECT_EQ(fetch("twenty-one").size(), 21u);

    // An unknown name is refused and the listing goes on answering.
    EXPECT_EQ(c.Post("/__dev/releases/fixture/unknown", "", "application/json")->status, 404);
    EXPECT_EQ(c.Get(listing)->status, 200);
}

TEST_F(Control, ForbiddenListingAnswersLikeGithubAndNeverNotModified) {
    auto c = client();
    const char* listing = "/repos/dovrel-maker/cinavo-releases/releases?per_page=20";
    auto tag = c.Get(listing)->get_header_value("ETag");
    ASSERT_FALSE(tag.empty());

    ASSERT_EQ(c.Post("/__dev/releases/fixture/forbidden", "", "application/json")->status, 200);
    // Asked once plainly and once with a tag that matched the default listing. The second must
    // also be 403, as a 304 would tell the client that its stored copy is still good.
    for (const auto& conditional : {httplib::Headers{}, httplib::Headers{{"If-None-Match", tag}}}) {
        auto refused = c.Get(listing, conditional);
        EXPECT_EQ(refused->status, 403);
        // Without a tag on the refusal, a client has nothing to store and send back later.
        EXPECT_FALSE(refused->has_header("ETag"));
        auto body = json::parse(refused->body);
        EXPECT_TRUE(body["message"].is_string() && body["documentation_url"].is_string()) << body;
    }

    // A listing set by a test replaces the fixture; clearing brings back the default and its tag.
    ASSERT_EQ(c.Post("/__dev/releases", "[]", "application/json")->status, 200);
    EXPECT_EQ(c.Get(listing)->body, "[]");
    c.Delete("/__dev/releases");
    EXPECT_EQ(c.Get(listing, {{"If-None-Match", tag}})->status, 304);
}

} // namespace
} // namespace devapi::testing
