/*
 * Checks that a millisecond offset shifts the cue times in the generated subtitle text, in both
 * directions.
 */
#include "subtitles.hpp"

#include <gtest/gtest.h>

namespace devapi {
namespace {

TEST(Subtitles, ServiceAppliesTheOffsetToEveryCue) {
    auto plain = subtitle_text(SubtitleFormat::webvtt, "fa", 0);
    EXPECT_EQ(plain.rfind("WEBVTT\n\n1\n00:00:01.000 --> 00:00:05.000\n", 0), 0u);

    auto later = subtitle_text(SubtitleFormat::webvtt, "fa", 1500);
    EXPECT_NE(later.find("1\n00:00:02.500 --> 00:00:06.500\n"), std::string::npos);
    EXPECT_NE(later.find("00:01:57.500 --> 00:02:01.500"), std::string::npos);

    // Cues moved before zero are dropped or clipped; numbering starts again at 1.
    auto earlier = subtitle_text(SubtitleFormat::subrip, "en", -7000);
    // At -7000 ms a cue from 1 to 5 s would end at -2 s and is dropped; one ending at 10 s now
    // ends at 3 s.
    EXPECT_EQ(earlier.rfind("1\n00:00:00,000 --> 00:00:03,000\nEnglish line 2\n", 0), 0u);
    EXPECT_EQ(earlier.find("English line 1\n"), std::string::npos);
}

} // namespace
} // namespace devapi
