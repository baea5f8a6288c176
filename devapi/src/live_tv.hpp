#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace devapi {

// The live media loop the set-up script makes: per variant, this many MPEG-TS segments of
// exactly this length, played round and round.
inline constexpr std::int64_t live_segment_count = 8;
inline constexpr std::int64_t live_segment_ms = 2000;
// Segments in each playlist, the newest finished one last.
inline constexpr std::int64_t live_window = 5;
inline constexpr std::int64_t live_logo_count = 8;

struct LiveCategory {
    std::int64_t id;
    std::string slug;
    std::string name;
};

struct LiveStream {
    std::int64_t id;
    std::optional<std::string> quality;
    std::optional<std::string> label;
    bool is_primary;
    // The folder of the media loop it plays.
    std::string variant;
};

struct LiveChannel {
    std::int64_t id;
    std::string slug;
    std::string name;
    std::optional<int> logo;
    std::string country_code;
    bool is_featured;
    std::vector<std::int64_t> category_ids;
    std::vector<LiveStream> streams;
};

// The fixed line-up, in the service's order.
const std::vector<LiveCategory>& live_categories();
const std::vector<LiveChannel>& live_channels();

// The channels in `category` (a slug; empty for all) whose name or slug holds `search`, ignoring
// the case of Latin letters; an empty search matches every channel.
std::vector<const LiveChannel*> find_live_channels(std::string_view category,
                                                   std::string_view search);

const LiveStream* find_live_stream(std::int64_t id);

// The live media playlist at `now_ms` (milliseconds since the epoch): the last `window` segments
// finished by then, numbered from the epoch, so every request at the same moment sees the same
// window and later requests see it slide on. A discontinuity marks each return to the loop's first
// segment, whose timestamps start again; every segment carries its wall-clock time.
std::string live_playlist(std::int64_t now_ms, std::int64_t window = live_window);

} // namespace devapi
