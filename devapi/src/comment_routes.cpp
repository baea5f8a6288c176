/*
 * Serves the comments of a title: one handler lists them a page at a time, newest first, and the
 * other stores a new one. Both turn the slug in the path into a title id before touching comments,
 * and both build their output with comment_json, so a listed and a just-created comment have the
 * same shape. A new comment is stored as 'pending' and the list selects only 'approved' rows, so
 * it stays out of the list until its status changes. Failed checks leave a handler by throwing
 * ApiError before anything is inserted.
 */
#include "request_input.hpp"
#include "routes.hpp"
#include "titles.hpp"

namespace devapi {

namespace {

constexpr std::int64_t comments_per_page = 20;
// Measured with utf8_length, not in bytes. The two error texts in the POST handler spell the
// number out, so change them together.
constexpr std::size_t max_comment_characters = 2000;
constexpr const char* anonymous_name = "کاربر ناشناس";

// Empty text counts as blank too, since the search then finds nothing. Only these four characters
// are skipped: a no-break space counts as content.
bool is_blank(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

std::int64_t title_or_404(Store& store, const std::string& slug) {
    auto id = title_id_for_slug(store, slug);
    if (!id) {
        throw ApiError{404, "عنوان پیدا نشد.", "not_found"};
    }
    return *id;
}

// Expects the id of an existing comment, because the result of step is not checked. The integer
// and text calls address columns by their place in the SELECT, from 0, so a new column belongs at
// the end of the list. The reply count covers approved replies only, which matches what listing by
// parent_id returns.
json comment_json(Store& store, std::int64_t id) {
    auto statement = store.prepare(
        "SELECT c.id, c.body, c.is_spoiler, c.is_anonymous, c.status, c.user_id, u.name, "
        "c.parent_id, c.created_at, c.moderated_at, (SELECT COUNT(*) FROM comments r "
        "WHERE r.parent_id = c.id AND r.status = 'approved') FROM comments c "
        "JOIN users u ON u.id = c.user_id WHERE c.id = ?");
    statement.bind(1, id).step();
    bool anonymous = statement.integer(3) != 0;
    // Ids go out as strings, which keeps large 64-bit values exact in clients that read JSON
    // numbers as doubles. For an anonymous comment both the author's id and name are withheld,
    // while is_anonymous tells the client why.
    return json{{"id", std::to_string(statement.integer(0))},
                {"body", statement.text(1)},
                {"is_spoiler", statement.integer(2) != 0},
                {"is_anonymous", anonymous},
                {"status", statement.text(4)},
                {"author",
                 {{"id", anonymous ? json(nullptr) : json(std::to_string(statement.integer(5)))},
                  {"name", anonymous ? anonymous_name : statement.text(6)}}},
                {"parent_id",
                 statement.is_null(7) ? json(nullptr) : json(std::to_string(statement.integer(7)))},
                {"replies_count", statement.integer(10)},
                {"created_at", statement.text(8)},
                {"moderated_at", statement.is_null(9) ? json(nullptr) : json(statement.text(9))}};
}

// Null means a top-level comment and gives nullopt. Otherwise the parent must be approved and
// belong to the same title, so a reply cannot hang under a pending comment or cross titles. The
// parent's own parent_id is not tested, so replies to replies are accepted.
std::optional<std::int64_t> parent_of(Store& store, std::int64_t title, const json& value) {
    if (value.is_null()) {
        return std::nullopt;
    }
    ApiError unknown{422, "نظری که به آن پاسخ می‌دهید پیدا نشد.",
                     "invalid_parent", json{{"parent_id", {"unknown comment"}}}};
    if (!value.is_string() && !value.is_number_integer()) {
        throw unknown;
    }
    auto statement = store.prepare(
        "SELECT id FROM comments WHERE id = ? AND title_id = ? AND status = 'approved'");
    statement.bind(1, value.is_string() ? SqlValue{value.get<std::string>()}
                                        : SqlValue{value.get<std::int64_t>()});
    statement.bind(2, title);
    if (!statement.step()) {
        throw unknown;
    }
    // The id comes from the row, not from the request, so a parent sent as the string "12" is
    // still inserted as the integer 12.
    return statement.integer(0);
}

} // namespace

void add_comment_routes(httplib::Server& server, Context& context) {
    server.Get(R"(/api/v1/movies/([^/]+)/comments)",
               route(context, [](const httplib::Request& req, httplib::Response& res, Call& call) {
                   reject_unknown_params(req, {"page", "parent_id"});
                   auto page = integer_param(req, "page", 1, 1, 100000);
                   auto& store = call.store();
                   auto title = title_or_404(store, req.matches[1]);
                   // Shared by the count and the page query so that the total describes the same
                   // rows as the list. Only fixed text is joined in; request values go through
                   // placeholders, and `values` must keep their order.
                   std::string where = "WHERE title_id = ? AND status = 'approved' AND ";
                   std::vector<SqlValue> values{title};
                   // Without parent_id the list holds top-level comments; with it, the direct
                   // replies to that comment. A parent from another title yields an empty list,
                   // not an error, because title_id is tested as well.
                   if (req.has_param("parent_id")) {
                       where += "parent_id = ?";
                       values.emplace_back(integer_param(req, "parent_id", 0, 1, INT64_MAX));
                   } else {
                       where += "parent_id IS NULL";
                   }
                   auto count = store.prepare("SELECT COUNT(*) FROM comments " + where);
                   // Bound before the limit and offset are appended, since the count query has no
                   // placeholders for them. Its row is read only after the loop below.
                   count.bind_all(values).step();
                   values.emplace_back(comments_per_page);
                   // Page 3 skips (3 - 1) * 20 = 40 rows. With page capped at 100000 the product
                   // stays below two million.
                   values.emplace_back((page - 1) * comments_per_page);
                   // The id breaks ties between equal created_at values; without it, rows could
                   // repeat or go missing between pages.
                   auto statement =
                       store.prepare("SELECT id FROM comments " + where +
                                     " ORDER BY created_at DESC, id DESC LIMIT ? OFFSET ?");
                   statement.bind_all(values);
                   json comments = json::array();
                   while (statement.step()) {
                       comments.push_back(comment_json(store, statement.integer(0)));
                   }
                   send_json(res, 200,
                             envelope(std::move(comments),
                                      pagination_meta(page, comments_per_page, count.integer(0))));
               }));

    server.Post(R"(/api/v1/movies/([^/]+)/comments)",
                route(context, [](const httplib::Request& req, httplib::Response& res, Call& call) {
                    auto body = parse_json_body(req);
                    const auto& user = call.user();
                    auto& store = call.store();
                    auto title = title_or_404(store, req.matches[1]);
                    // A missing body becomes null and fails the string check below. A missing flag
                    // becomes false, but an explicit null stays null and is refused as not
                    // boolean.
                    auto text = body.value("body", json());
                    auto spoiler = body.value("is_spoiler", json(false));
                    auto anonymous = body.value("is_anonymous", json(false));
                    if (!text.is_string() || is_blank(text.get<std::string>())) {
                        throw ApiError{422, "متن نظر را وارد کنید.", "validation_failed",
                                       json{{"body", {"required"}}}};
                    }
                    if (utf8_length(text.get<std::string>()) > max_comment_characters) {
                        throw ApiError{422, "متن نظر نباید بیشتر از ۲۰۰۰ نویسه باشد.",
                                       "validation_failed",
                                       json{{"body", {"at most 2000 characters"}}}};
                    }
                    // The answer names both flags even when just one of them is wrong.
                    if (!spoiler.is_boolean() || !anonymous.is_boolean()) {
                        throw ApiError{422, texts::invalid_input, "validation_failed",
                                       json{{"is_spoiler", {"must be a boolean"}},
                                            {"is_anonymous", {"must be a boolean"}}}};
                    }
                    auto parent = parent_of(store, title, body.value("parent_id", json()));
                    // The status is fixed here, so a client cannot post an approved comment. The
                    // text is stored as sent, with surrounding spaces kept.
                    store
                        .prepare("INSERT INTO comments(title_id, user_id, parent_id, body, "
                                 "is_spoiler, is_anonymous, status, created_at) "
                                 "VALUES(?, ?, ?, ?, ?, ?, 'pending', ?)")
                        .bind_all({title, user.id, parent ? SqlValue{*parent} : SqlValue{nullptr},
                                   text.get<std::string>(), std::int64_t{spoiler.get<bool>()},
                                   std::int64_t{anonymous.get<bool>()}, now_iso()})
                        .run();
                    // last_insert_id has to be read before any other insert on this store, or it
                    // would name a different row.
                    auto answer = envelope(comment_json(store, store.last_insert_id()));
                    answer["message"] = "نظر شما ثبت شد و پس از تأیید نمایش داده "
                                        "می‌شود.";
                    send_json(res, 201, answer);
                }));
}

} // namespace devapi
