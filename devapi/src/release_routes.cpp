/*
 * Imitates a release listing for update checks, along with the downloads it links to. The listing
 * is rebuilt for each request from a choice kept in the settings: a body posted by a test, a named
 * fixture, or the default. Control routes replace or clear that choice, and each removes the
 * earlier one first. Download addresses in the listing lead back to this server, which answers
 * them with zero bytes.
 */
#include "crypto.hpp"
#include "ranged_content.hpp"
#include "request_input.hpp"
#include "routes.hpp"

#include <optional>
#include <string>

namespace devapi {

namespace {

// Shared by the listing route, the download route and the links between them, so the three change
// together.
constexpr const char* repository = "dovrel-maker/cinavo-releases";

// The size has to equal the 4096 bytes the download route sends. Names must keep to letters,
// digits, dots and underscores, or that route's pattern will not match the link.
json asset(const Context& context, const std::string& version, const std::string& name) {
    return json{{"name", name},
                {"state", "uploaded"},
                {"size", 4096},
                {"content_type", "application/octet-stream"},
                {"browser_download_url", context.origin + "/" + repository +
                                             "/releases/download/v" + version + "/" + name}};
}

enum class Stage { Published, Draft, Prerelease };
// Missing still leaves one asset, the checksum list, so a client has to look at the names and not
// just for an empty array.
enum class Installers { Attached, Missing };

// Version "1.0.3" gives the tag "v1.0.3". All releases carry the same publication time, so a
// client cannot order them by date.
json release(const Context& context, const std::string& version, Stage stage,
             const std::string& notes, Installers installers = Installers::Attached) {
    json assets = json::array();
    if (installers == Installers::Attached) {
        for (const char* suffix : {"universal.dmg", "x64.exe", "amd64.deb"})
            assets.push_back(asset(context, version, "Cinavo_" + version + "_" + suffix));
    } else {
        assets.push_back(asset(context, version, "SHA256SUMS.txt"));
    }
    return json{{"tag_name", "v" + version},
                {"name", "Cinavo " + version},
                {"draft", stage == Stage::Draft},
                {"prerelease", stage == Stage::Prerelease},
                {"body", notes},
                {"published_at", "2026-12-01T09:00:00Z"},
                {"assets", std::move(assets)}};
}

const char* const current_notes = "نسخه فعلی";

// The listing unless a test chose another fixture or its own body: the running version is 1.0.2
// and 1.0.3 is the newest release that qualifies.
json newer_releases(const Context& context) {
    // The draft 1.1.0 and the prerelease 1.0.4 stand before 1.0.3, so a client that takes the
    // first or highest version without reading the flags picks the wrong one.
    return json::array({
        release(context, "1.1.0", Stage::Draft, "پیش‌نویس"),
        release(context, "1.0.4", Stage::Prerelease, "نسخه آزمایشی"),
        release(context, "1.0.3", Stage::Published,
                "بهبود پخش زیرنویس‌ها و رفع چند اشکال در "
                "پرداخت."),
        release(context, "1.0.2", Stage::Published, current_notes),
    });
}

// One release more than a listing page may hold.
json twenty_one_releases(const Context& context) {
    json list = json::array({release(context, "1.0.3", Stage::Published, "نسخه تازه"),
                             release(context, "1.0.2", Stage::Published, current_notes)});
    // Minor numbers 18 down to 0 add 19 releases to the two above, which makes 21.
    for (int minor = 18; minor >= 0; --minor)
        list.push_back(release(context, "0.9." + std::to_string(minor), Stage::Published, ""));
    return list;
}

// An answer before it is sent; a status other than 200 makes the route skip the entity tag.
struct Listing {
    int status = 200;
    json body;
};

const char* const default_fixture = "newer";

// The fixtures tests switch to by name; each but `forbidden` keeps 1.0.2 as the newest release
// that qualifies whenever 1.0.3 does not.
std::optional<Listing> fixture(const Context& context, const std::string& name) {
    // Puts the release under test first and 1.0.2 after it, so a client that rejects the first
    // still finds the version it runs.
    auto with_current = [&](json newest) {
        return Listing{200,
                       json::array({std::move(newest),
                                    release(context, "1.0.2", Stage::Published, current_notes)})};
    };
    if (name == "newer")
        return Listing{200, newer_releases(context)};
    if (name == "current")
        return Listing{200, json::array({release(context, "1.0.2", Stage::Published, current_notes),
                                         release(context, "1.0.1", Stage::Published, "")})};
    if (name == "prerelease")
        return with_current(release(context, "1.0.3", Stage::Prerelease, "نسخه آزمایشی"));
    if (name == "draft")
        return with_current(release(context, "1.0.3", Stage::Draft, "پیش‌نویس"));
    if (name == "missing-asset")
        return with_current(
            release(context, "1.0.3", Stage::Published, "بدون بسته نصب", Installers::Missing));
    if (name == "twenty-one")
        return Listing{200, twenty_one_releases(context)};
    if (name == "forbidden")
        return Listing{403,
                       {{"message", "API rate limit exceeded for 127.0.0.1. (But here's the good "
                                    "news: Authenticated requests get a higher rate limit.)"},
                        {"documentation_url", "https://docs.github.com/rest/overview/"
                                              "resources-in-the-rest-api#rate-limiting"}}};
    // An unknown name gives nothing. The fixture route relies on this to refuse names, and
    // current_listing to fall back to the default.
    return std::nullopt;
}

// A body set through the control surface wins over the chosen fixture.
Listing current_listing(const Context& context, Store& store) {
    // A stored body is sent with status 200, so an error answer can only come from a fixture.
    if (auto stored = store.setting("releases"))
        return Listing{200, json::parse(*stored)};
    auto name = store.setting("release-fixture").value_or(default_fixture);
    return fixture(context, name).value_or(Listing{200, newer_releases(context)});
}

// Both keys go together. A stored body wins over a fixture, so one left behind would hide a
// fixture chosen later.
void forget_listing_choice(Store& store) {
    store.prepare("DELETE FROM settings WHERE key IN ('releases', 'release-fixture')").run();
}

} // namespace

void add_release_routes(httplib::Server& server, Context& context) {
    // The release listing of the local and dev profiles, shaped like the real one, with
    // entity tags so conditional requests can be answered 304.
    server.Get(std::string("/repos/") + repository + "/releases",
               route(context, [&](const httplib::Request& req, httplib::Response& res, Call& call) {
                   auto listing = current_listing(context, call.store());
                   auto body = listing.body.dump();
                   // An error answer carries no entity tag and is sent in full even to a
                   // conditional request.
                   if (listing.status != 200) {
                       res.set_header("X-RateLimit-Remaining", "0");
                       res.status = listing.status;
                       res.set_content(body, "application/json; charset=utf-8");
                       return;
                   }
                   // Taken from the text of the listing, so it changes with the chosen fixture or
                   // body, and also with the server's port, which is part of the download links.
                   auto tag = "\"" + token_hash(body).substr(0, 16) + "\"";
                   res.set_header("ETag", tag);
                   if (req.get_header_value("If-None-Match") == tag) {
                       res.status = 304;
                       return;
                   }
                   res.set_content(body, "application/json; charset=utf-8");
               }));

    server.Get(std::string("/") + repository + R"(/releases/download/v([0-9.]+)/([A-Za-z0-9._]+))",
               [](const httplib::Request& req, httplib::Response& res) {
                   // The pattern allows no quotes or slashes in the name, so it fits inside the
                   // quoted header value. Version and name are not compared with the listing.
                   auto name = std::string(req.matches[2]);
                   res.set_header("Content-Disposition", "attachment; filename=\"" + name + "\"");
                   // The source ignores its offset because all bytes are alike, so any range can
                   // be cut from the same block of zeros.
                   send_ranged(req, res, 4096, "application/octet-stream",
                               [](std::size_t, std::size_t length, httplib::DataSink& sink) {
                                   static const std::string zeros(64 * 1024, '\0');
                                   return sink.write(zeros.data(), std::min(length, zeros.size()));
                               });
               });

    server.Post("/__dev/releases",
                route(context, [](const httplib::Request& req, httplib::Response& res, Call& call) {
                    // Parsed before anything is deleted, so a body that makes the parser throw
                    // leaves the earlier choice in force.
                    auto body = parse_json_text(req.body);
                    forget_listing_choice(call.store());
                    call.store().set_setting("releases", body.dump());
                    send_json(res, 200, envelope(nullptr));
                }));

    server.Post(
        R"(/__dev/releases/fixture/([a-z-]+))",
        route(context, [&](const httplib::Request& req, httplib::Response& res, Call& call) {
            auto name = std::string(req.matches[1]);
            // Built only to test the name. An unknown one gets 404 before the current choice is
            // touched, and a new fixture's name must fit the route's pattern of small letters and
            // hyphens.
            if (!fixture(context, name)) {
                throw ApiError{404, texts::not_found, "not_found"};
            }
            forget_listing_choice(call.store());
            call.store().set_setting("release-fixture", name);
            send_json(res, 200, envelope({{"fixture", name}}));
        }));

    server.Delete("/__dev/releases",
                  route(context, [](const httplib::Request&, httplib::Response& res, Call& call) {
                      // With both keys gone, the next listing request gets the default fixture.
                      forget_listing_choice(call.store());
                      send_json(res, 200, envelope(nullptr));
                  }));
}

} // namespace devapi
