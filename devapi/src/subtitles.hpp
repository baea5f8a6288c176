#pragma once

#include <cstdint>
#include <string>

namespace devapi {

enum class SubtitleFormat { webvtt, subrip };

// The sample cue text of one subtitle track with every cue moved by `offset_ms`; cues that
// would end at or before zero are left out and a start before zero becomes zero.
std::string subtitle_text(SubtitleFormat format, const std::string& language,
                          std::int64_t offset_ms);

} // namespace devapi
