#include "live_tv.hpp"
#include "request_input.hpp"
#include "routes.hpp"

#include <chrono>
#include <fstream>
#include <sstream>

namespace devapi {

namespace {

constexpr const char* channel_not_found = "شبکه پیدا نشد.";
constexpr const char* stream_not_found = "پخش پیدا نشد.";

json category_json(const LiveCategory& category) {
    return {{"id", std::to_string(category.id)}, {"slug", category.slug}, {"name", category.name}};
}

json channel_json(const Context& context, const LiveChannel& channel) {
    json categories = json::array();
    for (auto id : channel.category_ids) {
        categories.push_back(category_json(live_categories().at(static_cast<std::size_t>(id - 1))));
    }
    json streams = json::array();
    for (const auto& stream : channel.streams) {
        streams.push_back({{"id", std::to_string(stream.id)},
                           {"quality", stream.quality ? json(*stream.quality) : json(nullptr)},
                           {"label", stream.label ? json(*stream.label) : json(nullptr)},
                           {"is_primary", stream.is_primary}});
    }
    char logo[32];
    if (channel.logo) {
        std::snprintf(logo, sizeof logo, "/live-logos/logo-%02d.png", *channel.logo);
    }
    return {{"id", std::to_string(channel.id)},
            {"slug", channel.slug},
            {"name", channel.name},
            {"logo_url", channel.logo ? json(context.origin + logo) : json(nullptr)},
            {"country_code", channel.country_code},
            {"is_featured", channel.is_featured},
            {"categories", std::move(categories)},
            {"streams", std::move(streams)}};
}

const LiveStream& stream_of(const std::string& text) {
    auto id = parse_path_id(text);
    const LiveStream* stream = id ? find_live_stream(*id) : nullptr;
    if (stream == nullptr) {
        throw ApiError{404, stream_not_found, "not_found"};
    }
    return *stream;
}

// Segments and logos are a few hundred kilobytes at most, so they are answered whole.
void send_file(httplib::Response& res, const std::filesystem::path& path, const char* type,
               const char* cache_control) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw ApiError{404, texts::not_found, "not_found"};
    }
    std::ostringstream bytes;
    bytes << file.rdbuf();
    res.set_header("Cache-Control", cache_control);
    res.set_content(bytes.str(), type);
}

std::int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

// The live endpoints are public: no token is read.
void add_live_routes(httplib::Server& server, Context& context) {
    server.Get(
        "/api/v1/live-channels", guarded([&](const httplib::Request& req, httplib::Response& res) {
            reject_unknown_params(req, {"page", "per_page", "category", "q"});
            auto page = integer_param(req, "page", 1, 1, 100'000);
            auto per_page = integer_param(req, "per_page", 48, 1, 100);
            auto matches =
                find_live_channels(req.get_param_value("category"), req.get_param_value("q"));
            auto total = static_cast<std::int64_t>(matches.size());
            json items = json::array();
            for (auto i = (page - 1) * per_page; i < std::min(total, page * per_page); ++i) {
                items.push_back(channel_json(context, *matches[static_cast<std::size_t>(i)]));
            }
            json meta{{"current_page", page},
                      {"per_page", per_page},
                      {"last_page", std::max<std::int64_t>(1, (total + per_page - 1) / per_page)},
                      {"total", total}};
            send_json(res, 200, envelope(std::move(items), std::move(meta)));
        }));

    // Before the channel route, whose pattern would take "categories" for a slug.
    server.Get("/api/v1/live-channels/categories",
               guarded([](const httplib::Request&, httplib::Response& res) {
                   json data = json::array();
                   for (const auto& category : live_categories()) {
                       data.push_back(category_json(category));
                   }
                   send_json(res, 200, envelope(std::move(data)));
               }));

    server.Get(R"(/api/v1/live-channels/([^/]+))",
               guarded([&](const httplib::Request& req, httplib::Response& res) {
                   const auto& channels = live_channels();
                   auto found =
                       std::ranges::find(channels, req.matches[1].str(), &LiveChannel::slug);
                   if (found == channels.end()) {
                       throw ApiError{404, channel_not_found, "not_found"};
                   }
                   send_json(res, 200, envelope(channel_json(context, *found)));
               }));

    server.Get(
        R"(/api/v1/live-streams/([^/]+)/proxy)",
        guarded([&](const httplib::Request& req, httplib::Response& res) {
            stream_of(req.matches[1]);
            auto fault = context.faults.take(req.path);
            auto window = fault && fault->playlist_window ? *fault->playlist_window : live_window;
            res.set_header("Cache-Control", "no-cache");
            res.set_content(live_playlist(now_ms(), window), "application/vnd.apple.mpegurl");
        }));

    server.Get(R"(/api/v1/live-streams/([^/]+)/segments/([0-9]{1,18})\.ts)",
               guarded([&](const httplib::Request& req, httplib::Response& res) {
                   const auto& stream = stream_of(req.matches[1]);
                   auto number = parse_path_id(req.matches[2].str());
                   if (!number) {
                       throw ApiError{404, texts::not_found, "not_found"};
                   }
                   auto file = std::to_string(*number % live_segment_count) + ".ts";
                   send_file(res, context.live_root / stream.variant / file, "video/mp2t",
                             "public, max-age=86400");
               }));

    server.Get(R"(/live-logos/(logo-[0-9]{2}\.png))",
               guarded([&](const httplib::Request& req, httplib::Response& res) {
                   send_file(res, context.live_root / "logos" / req.matches[1].str(), "image/png",
                             "public, max-age=86400");
               }));
}

} // namespace devapi
