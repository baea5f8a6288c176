#include "crypto.hpp"
#include "ranged_content.hpp"
#include "request_input.hpp"
#include "routes.hpp"

namespace devapi {

namespace {

constexpr const char* repository = "dovrel-maker/cinavo-releases";

json asset(const Context& context, const std::string& version, const std::string& name) {
    return json{{"name", name},
                {"state", "uploaded"},
                {"size", 4096},
                {"content_type", "application/octet-stream"},
                {"browser_download_url", context.origin + "/" + repository +
                                             "/releases/download/v" + version + "/" + name}};
}

json release(const Context& context, const std::string& version, bool draft, bool prerelease,
             const std::string& notes) {
    return json{{"tag_name", "v" + version},
                {"name", "Cinavo " + version},
                {"draft", draft},
                {"prerelease", prerelease},
                {"body", notes},
                {"published_at", "2026-12-01T09:00:00Z"},
                {"assets",
                 {asset(context, version, "Cinavo_" + version + "_universal.dmg"),
                  asset(context, version, "Cinavo_" + version + "_x64.exe")}}};
}

// What the listing holds unless a test replaced it through the control surface.
json default_releases(const Context& context) {
    return json::array({
        release(context, "1.1.0", true, false, "پیش‌نویس"),
        release(context, "1.0.4", false, true, "نسخه آزمایشی"),
        release(context, "1.0.3", false, false,
                "بهبود پخش زیرنویس‌ها و رفع چند اشکال در "
                "پرداخت."),
        release(context, "1.0.2", false, false, "نسخه فعلی"),
    });
}

json current_releases(const Context& context, Store& store) {
    auto stored = store.setting("releases");
    return stored ? json::parse(*stored) : default_releases(context);
}

} // namespace

void add_release_routes(httplib::Server& server, Context& context) {
    // The release listing of the local and dev profiles, shaped like the real one, with
    // entity tags so conditional requests can be answered 304.
    server.Get(std::string("/repos/") + repository + "/releases",
               route(context, [&](const httplib::Request& req, httplib::Response& res, Call& call) {
                   auto body = current_releases(context, call.store()).dump();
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
                   auto name = std::string(req.matches[2]);
                   res.set_header("Content-Disposition", "attachment; filename=\"" + name + "\"");
                   send_ranged(req, res, 4096, "application/octet-stream",
                               [](std::size_t, std::size_t length, httplib::DataSink& sink) {
                                   static const std::string zeros(64 * 1024, '\0');
                                   return sink.write(zeros.data(), std::min(length, zeros.size()));
                               });
               });

    server.Post("/__dev/releases",
                route(context, [](const httplib::Request& req, httplib::Response& res, Call& call) {
                    auto body = parse_json_text(req.body);
                    call.store().set_setting("releases", body.dump());
                    send_json(res, 200, envelope(nullptr));
                }));

    server.Delete("/__dev/releases",
                  route(context, [](const httplib::Request&, httplib::Response& res, Call& call) {
                      call.store().prepare("DELETE FROM settings WHERE key = 'releases'").run();
                      send_json(res, 200, envelope(nullptr));
                  }));
}

} // namespace devapi
