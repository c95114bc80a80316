#include "audio/answer_sound.h"

#include "audio/audio_output.h"

#include "audio_test_util.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace audiotest;

TEST(AnswerSound, TwoDistinctShortSounds) {
    const auto& right = AnswerSoundSamples(1);
    const auto& wrong = AnswerSoundSamples(0);
    ASSERT_FALSE(right.empty());
    ASSERT_FALSE(wrong.empty());
    EXPECT_NE(right, wrong);
    for (const auto* s : {&right, &wrong}) {
        double seconds = double(s->size() / 2) / 44100;
        EXPECT_GT(seconds, 0.2);
        EXPECT_LT(seconds, 0.8);
        // Starts and ends quietly (no click) and is clearly audible in between.
        EXPECT_LT(std::abs((*s)[0]), 200);
        EXPECT_LT(std::abs(s->back()), 200);
        int peak = 0;
        for (int16_t v : *s) peak = std::max(peak, std::abs(int(v)));
        EXPECT_GT(peak, 8000);
    }
    // The right sound is the higher one.
    size_t n = 2000;
    EXPECT_GT(ToneLevel(right, 400, n, 880, 44100), 0.1);
    EXPECT_GT(ToneLevel(wrong, 400, n, 219, 44100), 0.1);
}

TEST(AnswerSound, PlaysAsynchronouslyThroughTheOutput) {
    auto dir = TempFolder("answer_sound");
    UseDiskDriver(dir / "out.raw", dir / "in.raw");
    PlayAnswerSound(1); // returns at once; the sound plays on the device thread
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    PlayAnswerSound(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    StopOutput();
    std::vector<int16_t> played = ReadRawPcm(dir / "out.raw");
    long r = FindFrames(played, AnswerSoundSamples(1));
    long w = FindFrames(played, AnswerSoundSamples(0));
    ASSERT_GE(r, 0);
    ASSERT_GE(w, 0);
    EXPECT_GT(w, r);
}

TEST(AnswerSound, WithoutASoundDeviceItIsSilentlyNothing) {
    UseDriver("no_such_driver");
    PlayAnswerSound(1);
    PlayAnswerSound(0);
    EXPECT_TRUE(CAudioOutput::Instance().IsOpen());
    EXPECT_FALSE(CAudioOutput::Instance().HasSoundDevice());
    StopOutput();
}
