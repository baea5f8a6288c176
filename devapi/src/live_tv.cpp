/*
 * Supplies a fixed television line-up built in memory and a live HLS playlist computed from the
 * clock. The channels are derived from the ids 1 to 64 on first use and then stay unchanged, which
 * lets both lookups hand out pointers into the list. A channel search narrows by category slug
 * first and by text second, while a stream is found by its id alone. The playlist keeps no state
 * between calls: its window, loop count and segment times all follow from the time passed in.
 */
#include "live_tv.hpp"

#include "api.hpp"

#include <algorithm>
#include <array>

namespace devapi {

namespace {

// Changes the bytes A to Z only, whatever the locale, so the bytes of UTF-8 text in other scripts
// pass through untouched.
std::string lower_ascii(std::string_view text) {
    std::string lower(text);
    std::ranges::transform(lower, lower.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return lower;
}

std::vector<LiveStream> streams_for(std::int64_t channel) {
    // Stream ids are the channel id with one more digit, so channel 12 has stream 121. They stay
    // unique across channels as long as k is below 10.
    auto id = [&](std::int64_t k) { return channel * 10 + k; };
    // Every fifth channel has several streams; its first one is not the primary, and its third has
    // neither quality nor label.
    if (channel % 5 == 0) {
        return {{id(1), "720p", "HD", false, "a"},
                {id(2), std::nullopt, "پشتیبان", true, "b"},
                {id(3), std::nullopt, std::nullopt, false, "a"}};
    }
    // A channel divisible by both 5 and 7, such as 35, has already returned above with three
    // streams.
    if (channel % 7 == 0) {
        return {{id(1), "360p", std::nullopt, true, "b"},
                {id(2), "720p", std::nullopt, false, "a"}};
    }
    return {{id(1), std::nullopt, std::nullopt, true, channel % 2 == 0 ? "b" : "a"}};
}

std::vector<LiveChannel> make_channels() {
    static const std::array<const char*, 8> names{"Cinavo News", "Varzesh Plus", "Koodak Land",
                                                  "Film One",    "Avaye Shahr",  "Mostanad",
                                                  "Khabar 24",   "Ashpazkhaneh"};
    static const std::array<std::vector<std::int64_t>, 8> categories{
        {{1}, {2}, {3}, {4, 7}, {5}, {6}, {1, 9}, {8}}};
    std::vector<LiveChannel> channels;
    for (std::int64_t id = 1; id <= 64; ++id) {
        // Eight names repeat in eight rounds, and the round is the number: id 10 gives kind 1 and
        // number 2, so "Varzesh Plus 2" with the slug "varzesh-plus-2".
        auto kind = static_cast<std::size_t>((id - 1) % 8);
        auto number = std::to_string((id - 1) / 8 + 1);
        std::string slug = lower_ascii(names[kind]);
        std::ranges::replace(slug, ' ', '-');
        // The remainders spread the optional cases over the list. Id 10 gets logo 9 % 8 + 1 = 2,
        // ids divisible by 3 get none, and ids divisible by 11 belong to no category.
        channels.push_back(
            {id, slug + "-" + number, std::string(names[kind]) + " " + number,
             id % 3 == 0 ? std::nullopt : std::optional<int>((id - 1) % live_logo_count + 1),
             id % 4 == 0 ? "AF" : "IR", id % 6 == 1,
             id % 11 == 0 ? std::vector<std::int64_t>{} : categories[kind], streams_for(id)});
    }
    return channels;
}

} // namespace

const std::vector<LiveCategory>& live_categories() {
    // Slugs with and without an icon of their own; Kids_TV is known only by its name, and weather
    // has no channel at all.
    static const std::vector<LiveCategory> categories{
        {1, "news", "News"},         {2, "sports", "Sports"},   {3, "Kids_TV", "Children"},
        {4, "movies", "Movies"},     {5, "music", "Music"},     {6, "documentary", "Documentary"},
        {7, "regional", "Regional"}, {8, "cooking", "Cooking"}, {9, "business", "Business"},
        {10, "weather", "Weather"},
    };
    return categories;
}

const std::vector<LiveChannel>& live_channels() {
    // Built once, on the first call. The vector must never change afterwards, because callers hold
    // pointers to its channels and streams.
    static const std::vector<LiveChannel> channels = make_channels();
    return channels;
}

std::vector<const LiveChannel*> find_live_channels(std::string_view category,
                                                   std::string_view search) {
    std::optional<std::int64_t> category_id;
    if (!category.empty()) {
        auto found = std::ranges::find(live_categories(), category, &LiveCategory::slug);
        // An unknown slug gives an empty result, not the whole line-up. Slugs are compared
        // exactly, so "kids_tv" does not find "Kids_TV".
        if (found == live_categories().end()) {
            return {};
        }
        category_id = found->id;
    }
    auto needle = lower_ascii(search);
    std::vector<const LiveChannel*> matches;
    for (const auto& channel : live_channels()) {
        if (category_id &&
            std::ranges::find(channel.category_ids, *category_id) == channel.category_ids.end()) {
            continue;
        }
        // Channel slugs are already lower case from make_channels, so only the name is lowered
        // here. An empty needle is found at position 0 and lets the channel through.
        if (lower_ascii(channel.name).find(needle) == std::string::npos &&
            channel.slug.find(needle) == std::string::npos) {
            continue;
        }
        matches.push_back(&channel);
    }
    return matches;
}

const LiveStream* find_live_stream(std::int64_t id) {
    for (const auto& channel : live_channels()) {
        for (const auto& stream : channel.streams) {
            if (stream.id == id) {
                return &stream;
            }
        }
    }
    return nullptr;
}

std::string live_playlist(std::int64_t now_ms, std::int64_t window) {
    // The segment still running is left out. At 21000 ms, segment 10 is in progress, so newest is
    // 9 and a window of 5 starts at 5. Before 2000 ms newest is -1 and the playlist lists no
    // segments.
    std::int64_t newest = now_ms / live_segment_ms - 1;
    std::int64_t first = std::max<std::int64_t>(0, newest - window + 1);
    std::string text =
        "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:" +
        std::to_string(live_segment_ms / 1000) +
        "\n#EXT-X-MEDIA-SEQUENCE:" + std::to_string(first) +
        "\n#EXT-X-DISCONTINUITY-SEQUENCE:" + std::to_string(first / live_segment_count) + "\n";
    for (auto n = first; n <= newest; ++n) {
        // If the window starts on a loop boundary, no tag is written, because the discontinuity
        // sequence in the header already counts that return: first 8 gives 8 / 8 = 1.
        if (n != first && n % live_segment_count == 0) {
            text += "#EXT-X-DISCONTINUITY\n";
        }
        // The wall-clock time of each segment lets a player place the segments after a
        // discontinuity, whose own timestamps start again, on the stream's timeline.
        text += "#EXT-X-PROGRAM-DATE-TIME:" + iso_from_unix(n * live_segment_ms / 1000) + "\n";
        text += "#EXTINF:" + std::to_string(live_segment_ms / 1000) + ".000,\nsegments/" +
                std::to_string(n) + ".ts\n";
    }
    return text;
}

} // namespace devapi
