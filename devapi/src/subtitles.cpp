/*
 * Builds a whole subtitle file in memory. One loop lays the cues on a fixed grid, shifts each by
 * the offset and joins the times and text that two stateless helpers format. The format changes
 * just the header and the character before the milliseconds.
 */
#include "subtitles.hpp"

#include <algorithm>
#include <cstdio>

namespace devapi {

namespace {

constexpr std::int64_t cue_count = 24;
constexpr std::int64_t cue_spacing_ms = 5000;
constexpr std::int64_t cue_length_ms = 4000;

std::string timestamp(std::int64_t ms, char separator) {
    char buffer[32];
    // Hours are not wrapped, and the fields are right only for ms of zero or more: 3661007 with a
    // comma gives 01:01:01,007.
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld%c%03lld",
                  static_cast<long long>(ms / 3600000), static_cast<long long>(ms / 60000 % 60),
                  static_cast<long long>(ms / 1000 % 60), separator,
                  static_cast<long long>(ms % 1000));
    return buffer;
}

std::string cue_line(const std::string& language, std::int64_t n) {
    if (language == "fa") {
        return n % 4 == 0 ? "<i>جمله شماره " + std::to_string(n) + " زیرنویس فارسی</i>"
                          : "جمله شماره " + std::to_string(n) + " زیرنویس فارسی";
    }
    return n % 4 == 0 ? "<i>English line " + std::to_string(n) + "</i>"
                      : "English line " + std::to_string(n);
}

} // namespace

std::string subtitle_text(SubtitleFormat format, const std::string& language,
                          std::int64_t offset_ms) {
    bool vtt = format == SubtitleFormat::webvtt;
    std::string text = vtt ? "WEBVTT\n\n" : "";
    std::int64_t number = 0;
    for (std::int64_t n = 1; n <= cue_count; ++n) {
        // With offset 0, cue 1 runs from 1000 to 5000 and cue 2 from 6000 to 10000, one second
        // apart.
        std::int64_t start = n * cue_spacing_ms - cue_spacing_ms + 1000 + offset_ms;
        std::int64_t end = start + cue_length_ms;
        if (end <= 0) {
            continue;
        }
        start = std::max<std::int64_t>(start, 0);
        char separator = vtt ? '.' : ',';
        text += std::to_string(++number) + "\n" + timestamp(start, separator) + " --> " +
                timestamp(end, separator) + "\n" + cue_line(language, n) + "\n\n";
    }
    return text;
}

} // namespace devapi
