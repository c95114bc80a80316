#include "audio/mixer.h"

#include <gtest/gtest.h>

struct ScaleCase {
    long long min, max, value;
    int percent;
};

TEST(Mixer, ReadScalingRoundsDown) {
    const ScaleCase cases[] = {
        {0, 65535, 32767, 49}, {0, 65535, 0, 0},      {0, 65535, 65535, 100},
        {-6000, 0, -3000, 50}, {-6000, 0, -6000, 0},  {-10, 10, 9, 95},
        {0, 31, 31, 100},      {0, 65535, 70000, 100}, // out of range values are clamped
        {5, 5, 5, -1},         {10, 0, 5, -1},         // empty ranges: no readable control
    };
    for (const auto& c : cases)
        EXPECT_EQ(CZeMixer::ValueToPercent(c.value, c.min, c.max), c.percent)
            << c.min << ".." << c.max << " value " << c.value;
}

TEST(Mixer, WriteScalingClampsThePercent) {
    const ScaleCase cases[] = {
        {0, 65535, 32767, 50},  {0, 65535, 65535, 150}, {0, 65535, 65535, 100},
        {0, 65535, 0, 0},       {0, 65535, 0, -20},     {-6000, 0, -3000, 50},
        {-6000, 0, -6000, -1},  {-6000, 0, 0, 1000},    {0, 4294967295LL, 2147483647LL, 50},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CZeMixer::PercentToValue(c.percent, c.min, c.max), c.value)
            << c.min << ".." << c.max << " percent " << c.percent;
}

TEST(Mixer, NoMixerReadsZeroAndSetsNothing) {
    CZeMixer mixer("hw:97"); // no such card
    EXPECT_EQ(mixer.GetSpeakerVolume(), 0);
    EXPECT_EQ(mixer.SetSpeakerVolume(50), 0);
}
