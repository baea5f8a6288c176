/*
 * Sends video files, images and subtitles, and issues signed, expiring addresses for archive
 * files. A media request is looked up in the database by its full path, and the row names the file
 * to send. An archive address with a valid signature skips the player check that other media
 * requests go through. The signature is made in one route and verified in another, and both build
 * the signed text with the same helper. File bodies go through stream_file, which hands a chunk
 * reader to send_ranged.
 */
#include "crypto.hpp"
#include "ranged_content.hpp"
#include "routes.hpp"
#include "subtitles.hpp"

#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

namespace devapi {

namespace {

// Six hours, 21600 seconds, counted from the moment the address is issued.
constexpr std::int64_t external_address_lifetime_s = 6 * 3600;
// The most bytes read and written in one step when no fault sets a rate.
constexpr std::size_t stream_chunk = 64 * 1024;

// Goes by the ending of the name, in lower case only; whatever matches none of the three is sent
// as MP4.
const char* media_type(const std::string& name) {
    auto ends_with = [&](std::string_view suffix) {
        return name.size() >= suffix.size() &&
               name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    if (ends_with(".mkv")) {
        return "video/x-matroska";
    }
    if (ends_with(".webm")) {
        return "video/webm";
    }
    if (ends_with(".png")) {
        return "image/png";
    }
    return "video/mp4";
}

// A fault's rate sends one tenth of it every 100 ms instead of the file as fast as the socket
// takes it; its cut ends the answer after that many of the file's bytes, short of the length
// promised; its truncation serves the file as if it ended there, length and ranges included.
void stream_file(const httplib::Request& req, httplib::Response& res,
                 const std::filesystem::path& path, const std::string& cache_control,
                 const std::optional<Fault>& fault = std::nullopt) {
    std::error_code error;
    // The error_code form keeps a missing file from throwing a filesystem error, so it can be
    // answered as 404.
    auto size = std::filesystem::file_size(path, error);
    if (error) {
        throw ApiError{404, "فایل پیدا نشد.", "not_found"};
    }
    if (fault && fault->truncate_at_bytes) {
        // A truncation point beyond the end of the file changes nothing.
        size = std::min<std::uintmax_t>(size, *fault->truncate_at_bytes);
    }
    // The reader below runs after this function has returned and has to be copyable for
    // std::function, so the file is shared and not held on the stack.
    auto file = std::make_shared<std::ifstream>(path, std::ios::binary);
    auto bytes_per_second = fault ? fault->bytes_per_second : std::nullopt;
    // Shared for the same reason, and so that the count carries over from one chunk to the next.
    // It counts bytes sent in this answer, not positions in the file: with a cut of 500, a range
    // starting at 1000 still gets 500 bytes.
    auto left_before_cut = std::make_shared<std::optional<std::size_t>>(
        fault ? fault->drop_after_bytes : std::nullopt);
    res.set_header("Cache-Control", cache_control);
    send_ranged(req, res, size, media_type(path.filename().string()),
                [file, bytes_per_second, left_before_cut](std::size_t offset, std::size_t length,
                                                          httplib::DataSink& sink) {
                    std::size_t chunk = stream_chunk;
                    if (bytes_per_second) {
                        // At 1000000 bytes per second a step sends 100000 bytes. Rates below 10
                        // would divide to 0 and send nothing, hence the minimum of 1.
                        chunk = std::max<std::size_t>(*bytes_per_second / 10, 1);
                        std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    }
                    auto& cut = *left_before_cut;
                    if (cut) {
                        if (*cut == 0) {
                            return false;
                        }
                        // With a cut of 100000 and no rate, the first step sends 65536 bytes, the
                        // second 34464, and the third returns false.
                        chunk = std::min(chunk, *cut);
                    }
                    std::vector<char> buffer(std::min(length, chunk));
                    // A short read at the end of the file leaves the fail bit set, and seekg does
                    // nothing until it is cleared.
                    file->clear();
                    file->seekg(static_cast<std::streamoff>(offset));
                    file->read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
                    auto got = file->gcount();
                    // Reached if the file has become shorter since its size was taken. Returning
                    // false ends the answer early.
                    if (got <= 0) {
                        return false;
                    }
                    if (cut) {
                        *cut -= static_cast<std::size_t>(got);
                    }
                    return sink.write(buffer.data(), static_cast<std::size_t>(got));
                });
}

// A catalogue row. `download_url` is the path a client asks for, while `sample` is the file below
// the media root that is sent for it.
struct MediaFile {
    std::int64_t id;
    std::string download_url;
    std::string sample;
};

// Matches the whole request path, leading slash included, against the stored address; nothing
// comes back when no row has it.
std::optional<MediaFile> file_by_url(Store& store, const std::string& url) {
    auto statement =
        store.prepare("SELECT id, download_url, sample FROM media_files WHERE download_url = ?");
    statement.bind(1, url);
    if (!statement.step()) {
        return std::nullopt;
    }
    return MediaFile{statement.integer(0), statement.text(1), statement.text(2)};
}

std::optional<MediaFile> file_by_id(Store& store, const std::string& id) {
    auto statement = store.prepare("SELECT id, download_url, sample FROM media_files WHERE id = ?");
    statement.bind(1, id);
    if (!statement.step()) {
        return std::nullopt;
    }
    return MediaFile{statement.integer(0), statement.text(1), statement.text(2)};
}

// Signing and verifying must agree on this text byte for byte. It holds the path without origin or
// query, then the expiry, as in "/media/archive/a.mkv|1000", so a signature fits one path and one
// expiry.
std::string signed_message(const std::string& path, std::int64_t expires) {
    return path + "|" + std::to_string(expires);
}

// Returns false, and does not throw, for missing parameters, an expiry that is no number or is out
// of range, an expiry already reached, or an absent signing key.
bool has_valid_signature(Store& store, const httplib::Request& req) {
    if (!req.has_param("expires") || !req.has_param("signature")) {
        return false;
    }
    std::int64_t expires = 0;
    try {
        expires = std::stoll(req.get_param_value("expires"));
    } catch (const std::exception&) {
        return false;
    }
    auto key = store.setting("signing_key");
    return expires > unix_now() && key &&
           verify_signature(*key, signed_message(req.path, expires),
                            req.get_param_value("signature"));
}

} // namespace

void add_media_routes(httplib::Server& server, Context& context) {
    // Media addresses are looked up in the catalogue, so no part of the request path ever
    // names a file: a crafted path can only miss.
    server.Get(R"(/media/(files|archive)/.+)",
               route(context, [&](const httplib::Request& req, httplib::Response& res, Call& call) {
                   // The lookup comes first, so an unknown address gets 404 before any player
                   // check.
                   auto file = file_by_url(call.store(), req.path);
                   if (!file) {
                       throw ApiError{404, "فایل پیدا نشد.", "not_found"};
                   }
                   bool is_archive = req.matches[1] == "archive";
                   // A signature counts for archive paths only; with /media/files/ it is not even
                   // examined.
                   if (!(is_archive && has_valid_signature(call.store(), req))) {
                       call.player();
                   }
                   // The store is not used past this point: `file` holds its own strings, and
                   // sending the body can take long.
                   call.release();
                   stream_file(req, res, context.media_root / file->sample, "private, max-age=3600",
                               context.faults.take(req.path));
               }));

    server.Get(R"(/images/((poster|backdrop)-[0-9]{2}\.png))",
               guarded([&](const httplib::Request& req, httplib::Response& res) {
                   auto path = context.media_root / "images" / std::string(req.matches[1]);
                   std::error_code error;
                   auto modified = std::filesystem::last_write_time(path, error);
                   if (error) {
                       throw ApiError{404, "تصویر پیدا نشد.", "not_found"};
                   }
                   // The tag joins the name and the modification time, so replacing the file gives
                   // a new tag and cached copies are fetched again.
                   auto tag = "\"" + std::string(req.matches[1]) + "-" +
                              std::to_string(modified.time_since_epoch().count()) + "\"";
                   res.set_header("ETag", tag);
                   // The header is compared as one exact string, so a list of tags or a weak tag
                   // gets the full image.
                   if (req.get_header_value("If-None-Match") == tag) {
                       res.status = 304;
                       // Set here because stream_file, which sets it for the full answer, is not
                       // reached.
                       res.set_header("Cache-Control", "public, max-age=86400");
                       return;
                   }
                   stream_file(req, res, path, "public, max-age=86400");
               }));

    server.Get(
        R"(/api/v1/playback/external-files/([^/]+))",
        route(context, [&](const httplib::Request& req, httplib::Response& res, Call& call) {
            call.player();
            auto& store = call.store();
            auto file = file_by_id(store, req.matches[1]);
            // Files outside the archive are answered like missing ones, because the media route
            // would not accept a signature for them.
            if (!file || file->download_url.find("/archive/") == std::string::npos) {
                throw ApiError{404, "فایل پیدا نشد.", "not_found"};
            }
            auto expires = unix_now() + external_address_lifetime_s;
            // Signs the stored path, which is the same string the media route later sees as
            // req.path.
            auto signature =
                sign(*store.setting("signing_key"), signed_message(file->download_url, expires));
            send_json(res, 200,
                      envelope({{"url", context.origin + file->download_url + "?expires=" +
                                            std::to_string(expires) + "&signature=" + signature},
                                {"expires_at", iso_from_unix(expires)}}));
        }));

    server.Get(R"(/api/v1/playback/subtitles/([0-9]+))",
               route(context, [](const httplib::Request& req, httplib::Response& res, Call& call) {
                   reject_unknown_params(req, {"offset"});
                   auto offset = integer_param(req, "offset", 0, -86'400'000, 86'400'000);
                   call.player();
                   auto statement =
                       call.store().prepare("SELECT language, format FROM subtitles WHERE id = ?");
                   statement.bind(1, std::string(req.matches[1]));
                   if (!statement.step()) {
                       throw ApiError{404, "زیرنویس پیدا نشد.", "not_found"};
                   }
                   // Every format other than "vtt" is produced and labelled as SubRip.
                   bool vtt = statement.text(1) == "vtt";
                   res.set_content(
                       subtitle_text(vtt ? SubtitleFormat::webvtt : SubtitleFormat::subrip,
                                     statement.text(0), offset),
                       vtt ? "text/vtt; charset=utf-8" : "application/x-subrip; charset=utf-8");
               }));
}

} // namespace devapi
