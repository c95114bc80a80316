/*
 * Checks the voice comparison from sound to score, using synthesised speech and vowel glides whose
 * pitch is known. The fixture speaks a set of sentences in two voices once, loads them into static
 * arrays, and its tests compare those clips in pairs or after scaling, resampling, splicing or
 * writing them to files. The clips are not changed after loading; the best score between different
 * texts is the one shared figure that tests update. Further tests need no speech and feed glides,
 * small feature arrays and hand-written contours to the analysis, the alignment and the run
 * splitting.
 */
#include "voice/voice_compare.h"

#include "voice_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>

using namespace voicetest;
namespace fs = std::filesystem;

namespace {

// Twelve sentences of about the same length, so that other-text pairs are compared rather
// than refused for their lengths.
const char* const kSentences[] = {
    "The weather is lovely today, so we will walk to the park.",
    "Could you tell me where the nearest train station is?",
    "My brother works at a hospital in the middle of the city.",
    "She bought three red apples and a loaf of fresh bread.",
    "We have to finish our homework before the movie starts.",
    "I usually drink a cup of coffee after breakfast.",
    "The children were playing football in the garden.",
    "Please turn off the lights when you leave the room.",
    "He has been learning English for almost two years.",
    "Our teacher gave us a difficult test on Friday.",
    "The old man told a long story about his village.",
    "Do you know how many people live in this town?",
};
// The fixture's arrays and loops take their size from here, so a sentence added above joins every
// pairing. Twelve sentences give 12 * 11 = 132 ordered pairs of different texts.
constexpr int kCount = int(std::size(kSentences));
// A man's and a woman's voice of espeak-ng: the formants differ most between these.
const char* const kVoiceA = "en-us+m3";
const char* const kVoiceB = "en-us+f2";

// Every sentence in both voices, made once for the suite.
class VoiceTable : public ::testing::Test {
protected:
    // Runs once before the suite's first test, so the costly synthesis is not repeated for each
    // one.
    static void SetUpTestSuite() {
        dir_ = TempFolder("table");
        for (int i = 0; i < kCount; ++i) {
            for (int v = 0; v < 2; ++v) {
                // The names run from a0.wav to b11.wav. Later tests open a5.wav and b5.wav by
                // name, so the pattern must stay in step with them.
                fs::path p = dir_ / (std::string(v ? "b" : "a") + std::to_string(i) + ".wav");
                ASSERT_TRUE(Speak(kSentences[i], v ? kVoiceB : kVoiceA, 160, p)) << p;
                ASSERT_EQ(LoadVoiceFile(p, v ? &b_[i] : &a_[i]), VoiceStatus::kOk) << p;
            }
        }
    }
    // The best score of any other-text pair of the table (computed once).
    static int BestOtherScore() {
        // A negative value means not yet computed. If the calibration test has run through, it has
        // already filled this from the same pairs and the loops are skipped.
        if (bestOther_ < 0)
            for (int i = 0; i < kCount; ++i)
                for (int j = 0; j < kCount; ++j)
                    if (i != j) {
                        CVoiceCompare o = CompareVoices(a_[i], a_[j]);
                        // Refused pairs carry no usable score and are left out. Both orders of a
                        // pair are tried, since model and take are different roles.
                        if (o.status == VoiceStatus::kOk) bestOther_ = std::max(bestOther_, o.score);
                    }
        return bestOther_;
    }
    // -1 lies below any real score, so the first compared pair replaces it.
    static inline int bestOther_ = -1;
    static inline fs::path dir_;
    static inline CVoiceSignal a_[kCount], b_[kCount];
};

double PathDeviation(const CVoiceCompare& c) {
    // The largest distance of the alignment from the straight line between its ends, as a
    // share of the model span.
    const auto& p = c.path;
    // Both differences are used as divisors, so the path must be non-empty and must advance on
    // both axes.
    double n = p.back().first - p.front().first, m = p.back().second - p.front().second;
    double worst = 0;
    for (auto [i, j] : p) {
        // The straight line's second coordinate at i. For a path (0,0), (5,7), (10,10) the line
        // gives 5 at i = 5, and the deviation is |7 - 5| / 10 = 0.2.
        double expect = p.front().second + (i - p.front().first) * (m / n);
        worst = std::max(worst, std::fabs(j - expect) / m);
    }
    return worst;
}

// Works on a copy, so the shared clips stay as loaded. With gain 4 a sample of 0.5 becomes 2.0,
// and clipping cuts it to 1.0.
CVoiceSignal Scaled(const CVoiceSignal& s, float gain, bool clip) {
    CVoiceSignal r = s;
    for (float& v : r.samples) {
        v *= gain;
        if (clip) v = std::clamp(v, -1.0f, 1.0f);
    }
    return r;
}

} // namespace

TEST(VoiceGlide, PitchFollowsTheGlideWithinAThirdOfASemitone) {
    // A glide of an octave, at the rates a take or a model may come in.
    for (int rate : {8000, 22050, 44100, 48000}) {
        Glide g = MakeGlide(1.5, 110, 220, rate);
        CVoiceFeatures f;
        // Every input is brought to one rate first, so frames and limits mean the same for each
        // rate in the list.
        ASSERT_TRUE(AnalyseVoice(ResampleVoice(g.signal, kVoiceRate), 10, &f));
        int inside = 0, voiced = 0, close = 0, voicedOutside = 0;
        for (size_t i = 0; i < f.frames; ++i) {
            double t = double(i) * 0.01, truth = g.PitchAt(t);
            // The windows of the frames near the vowel's ends hold part silence.
            bool clearInside = t > g.startS + 0.04 && t < g.endS - 0.04;
            // Frames within 40 ms of either end belong to neither group, so they may come out
            // voiced or unvoiced.
            bool clearOutside = t < g.startS - 0.04 || t > g.endS + 0.04;
            if (clearOutside && f.pitchHz[i] > 0) ++voicedOutside;
            if (!clearInside) continue;
            ++inside;
            if (f.pitchHz[i] > 0) {
                ++voiced;
                if (std::fabs(12.0 * std::log2(f.pitchHz[i] / truth)) <= 0.3) ++close;
            }
        }
        // The limit is rounded down by integer division: 142 inside frames need 134 voiced ones.
        EXPECT_GE(voiced, inside * 95 / 100) << rate;
        EXPECT_GE(close, voiced * 95 / 100) << rate;
        EXPECT_EQ(voicedOutside, 0) << rate;
        // The speech span holds the vowel and little else.
        EXPECT_NEAR(f.spanBegin * 0.01, g.startS, 0.06) << rate;
        // The span's ends are frame numbers, 10 ms each, so the tolerance is six frames.
        EXPECT_NEAR(f.spanEnd * 0.01, g.endS, 0.06) << rate;
    }
}

TEST_F(VoiceTable, SameTextInAnotherVoiceScoresAtLeast15AboveOtherTextInTheSameVoice) {
    int compared = 0;
    std::printf("calibration (%s model, %s take): same-text score, best other-text score\n", kVoiceA, kVoiceB);
    for (int i = 0; i < kCount; ++i) {
        CVoiceCompare same = CompareVoices(a_[i], b_[i]);
        // Stops the test at once, as a refused comparison has no score to hold the others against.
        ASSERT_EQ(same.status, VoiceStatus::kOk) << kSentences[i];
        // This best belongs to sentence i and is only printed; the suite-wide best is kept apart
        // in bestOther_.
        int bestOther = -1;
        double otherDistance = 0;
        for (int j = 0; j < kCount; ++j) {
            if (j == i) continue;
            CVoiceCompare other = CompareVoices(a_[i], a_[j]);
            // A refused pair proves nothing about scores. The count after the loops makes sure
            // that few are skipped this way.
            if (other.status != VoiceStatus::kOk) continue;
            ++compared;
            bestOther_ = std::max(bestOther_, other.score);
            // The margin is asked of each compared pair, not of an average, so one confusable
            // sentence is enough to fail.
            EXPECT_GE(same.score, other.score + 15) << "\"" << kSentences[i] << "\" vs \"" << kSentences[j] << "\"";
            if (other.score > bestOther) {
                bestOther = other.score;
                otherDistance = other.distance;
            }
        }
        std::printf("  %2d  same %3d (distance %.2f, warp %.2f)  other best %3d (distance %.2f)\n", i, same.score,
                    same.distance, same.warp, bestOther, otherDistance);
    }
    // Sentences of about one length are compared, not refused.
    EXPECT_GE(compared, kCount * (kCount - 1) * 9 / 10);
}

TEST_F(VoiceTable, TwoSpeedsOfOneVoiceAlignNearTheDiagonalAndScoreAboveEveryOtherText) {
    fs::path slow = dir_ / "slow.wav", fast = dir_ / "fast.wav";
    // The slow reading serves as the model and the fast one as the take, both with the same voice
    // and text, so that only the timing differs.
    ASSERT_TRUE(Speak(kSentences[0], kVoiceA, 120, slow));
    ASSERT_TRUE(Speak(kSentences[0], kVoiceA, 200, fast));
    CVoiceCompare c = CompareVoiceFiles(slow, fast);
    ASSERT_EQ(c.status, VoiceStatus::kOk);
    EXPECT_LT(PathDeviation(c), 0.08);
    // The take is much shorter: the alignment covers both spans end to end.
    EXPECT_EQ(size_t(c.path.front().first), c.model.spanBegin);
    // spanEnd is one past the last frame, so the path ends at spanEnd - 1.
    EXPECT_EQ(size_t(c.path.back().first), c.model.spanEnd - 1);
    EXPECT_EQ(size_t(c.path.back().second), c.take.spanEnd - 1);
    EXPECT_GT(c.score, BestOtherScore());
}

TEST(VoicePitchShape, AFlatReadingOfARiseShowsAndAHigherVoiceDoesNot) {
    // A vowel rising by seven semitones; the same rise from a voice an octave higher; the
    // vowel held flat. The shapes are compared relative to each speaker's own median.
    CVoiceSignal rise = MakeGlide(1.2, 120, 180, 22050).signal;
    // 180 / 120 and 360 / 240 are both 1.5, about 7 semitones, so the two contours match once each
    // is taken relative to its own median.
    CVoiceSignal higher = MakeGlide(1.2, 240, 360, 22050).signal;
    CVoiceSignal flat = MakeGlide(1.2, 150, 150, 22050).signal;
    CVoiceCompare same = CompareVoices(rise, higher), flatRead = CompareVoices(rise, flat);
    ASSERT_EQ(same.status, VoiceStatus::kOk);
    ASSERT_EQ(flatRead.status, VoiceStatus::kOk);
    EXPECT_GE(same.pitchShapeDistance, 0.0);
    EXPECT_LT(same.pitchShapeDistance, 0.3);
    // The two limits lie well apart, 0.3 for the same shape and 1.5 for the flat one, so a small
    // shift in the measure does not blur the two cases.
    EXPECT_GT(flatRead.pitchShapeDistance, 1.5);
    // The contours lie on the model's frames: the model's rises, the flat take's stays.
    size_t mid = (flatRead.model.spanBegin + flatRead.model.spanEnd) / 2, late = flatRead.model.spanEnd - 10;
    // From the middle to ten frames before the end is about 50 of the vowel's 120 frames. An even
    // rise of 7 semitones gains some 2.9 there, above the limit of 2.
    EXPECT_GT(flatRead.modelSemitones[late] - flatRead.modelSemitones[mid], 2.0f);
    // The take's contour is read at the model's frame numbers, so the same two indices serve both
    // arrays.
    EXPECT_NEAR(flatRead.takeSemitonesOnModel[late] - flatRead.takeSemitonesOnModel[mid], 0.0f, 0.3f);
}

TEST_F(VoiceTable, SelfComparisonScoresFullAndFindsNoStretch) {
    CVoiceCompare c = CompareVoices(a_[3], a_[3]);
    ASSERT_EQ(c.status, VoiceStatus::kOk);
    EXPECT_EQ(c.score, 100);
    EXPECT_NEAR(c.distance, 0.0, 1e-6);
    EXPECT_TRUE(c.stretches.empty());
    // Equal inputs must pair each frame with itself; the tiny allowance is for rounding in the
    // line's slope.
    EXPECT_LT(PathDeviation(c), 1e-9);
}

TEST_F(VoiceTable, OtherTextShowsItsStretchesInsideBothSpans) {
    CVoiceCompare c = CompareVoices(a_[0], b_[1]);
    ASSERT_EQ(c.status, VoiceStatus::kOk);
    ASSERT_FALSE(c.stretches.empty());
    ASSERT_LE(c.stretches.size(), size_t(kMaxStretches));
    // Starts below zero so that a first stretch beginning at 0 ms passes the strict comparison in
    // the loop.
    int prevEnd = -1;
    for (const CVoiceStretch& s : c.stretches) {
        EXPECT_GE(s.modelEndMs - s.modelBeginMs, 100);
        EXPECT_GE(s.modelBeginMs, c.model.FrameMs(c.model.spanBegin));
        // The span's end frame is exclusive, so its time is the right edge of the last frame and a
        // stretch may reach it.
        EXPECT_LE(s.modelEndMs, c.model.FrameMs(c.model.spanEnd));
        EXPECT_GE(s.takeBeginMs, c.take.FrameMs(c.take.spanBegin));
        EXPECT_LE(s.takeEndMs, c.take.FrameMs(c.take.spanEnd));
        EXPECT_LT(s.takeBeginMs, s.takeEndMs);
        EXPECT_GT(s.modelBeginMs, prevEnd); // in time order, not overlapping
        prevEnd = s.modelEndMs;
    }
}

TEST_F(VoiceTable, BadInputGivesItsMessage) {
    const CVoiceSignal& speech = a_[2];
    // Makes seconds * rate zero samples; silence(2, 22050) holds 44100 of them.
    auto silence = [](double seconds, int rate) {
        return CVoiceSignal{std::vector<float>(size_t(seconds * rate), 0.0f), rate};
    };
    CVoiceSignal shortVowel = MakeGlide(0.1, 150, 160, 22050).signal;
    // The copy grows by whole sentences until it reaches 150 s. They are taken from speech, as
    // inserting a vector's own range into itself is not allowed.
    CVoiceSignal longTake = speech;
    while (longTake.Seconds() < 150) longTake.samples.insert(longTake.samples.end(), speech.samples.begin(), speech.samples.end());
    CVoiceSignal tripled = speech;
    // Two more copies are added to the first, which makes the take three times as long as the
    // model.
    for (int k = 0; k < 2; ++k) tripled.samples.insert(tripled.samples.end(), speech.samples.begin(), speech.samples.end());
    // model and take are held by value, so a case may be built from a temporary.
    struct Case {
        const char* what;
        CVoiceSignal model, take;
        VoiceStatus want;
    } cases[] = {
        {"silent take", speech, silence(2, 22050), VoiceStatus::kSilentTake},
        {"0.1 s take", speech, shortVowel, VoiceStatus::kTakeTooShort},
        {"150 s take", speech, longTake, VoiceStatus::kTooLong},
        {"model under 0.15 s", shortVowel, speech, VoiceStatus::kModelTooShort},
        {"silent model", silence(1, 22050), speech, VoiceStatus::kModelTooShort},
        {"spans 3x apart", speech, tripled, VoiceStatus::kSpansDiffer},
        {"rate of 96 kHz", speech, ResampleVoice(speech, 96000), VoiceStatus::kUnreadable},
        {"empty take", speech, CVoiceSignal{{}, 22050}, VoiceStatus::kUnreadable},
    };
    for (const Case& c : cases) {
        CVoiceCompare r = CompareVoices(c.model, c.take);
        EXPECT_EQ(r.status, c.want) << c.what;
        // A refused comparison must leave the score at -1, which cannot be mistaken for a poor but
        // real result of 0.
        EXPECT_EQ(r.score, -1) << c.what;
        EXPECT_TRUE(VoiceStatusIsMessage(r.status) || r.status == VoiceStatus::kUnreadable) << c.what;
        // Every refusal needs wording of its own, including the status that the line above admits
        // separately.
        EXPECT_STRNE(VoiceStatusText(r.status), "") << c.what;
    }
}

TEST_F(VoiceTable, ClippedQuietAndResampledInputsStillScore) {
    const CVoiceSignal& model = a_[4];
    const CVoiceSignal& take = b_[4];
    int base = CompareVoices(model, take).score;
    // A refusal would give -1 here, and the tolerances below would then be measured from a number
    // that is no score.
    ASSERT_GE(base, 0);
    struct Case {
        const char* what;
        CVoiceSignal model, take;
        // Points the score may move either way from base. The quiet take's gain follows from its
        // level: 10^(-30/20) is about 0.0316.
        int tolerance;
    } cases[] = {
        {"model at 8 kHz", ResampleVoice(model, 8000), take, 20},
        {"model at 48 kHz", ResampleVoice(model, 48000), take, 8},
        {"take at 44.1 kHz", model, ResampleVoice(take, 44100), 8},
        {"quiet take (-30 dB)", model, Scaled(take, 0.0316f, false), 8},
        {"clipped take (x4)", model, Scaled(take, 4.0f, true), 25},
    };
    for (const Case& c : cases) {
        CVoiceCompare r = CompareVoices(c.model, c.take);
        ASSERT_EQ(r.status, VoiceStatus::kOk) << c.what;
        EXPECT_NEAR(r.score, base, c.tolerance) << c.what;
    }
    // Driven 26 dB into full scale: nothing breaks, a score still comes.
    CVoiceCompare hard = CompareVoices(model, Scaled(take, 20.0f, true));
    // A gain of 20 is 20 * log10(20), about 26 dB. No closeness to base is asked here, only a
    // score within 0 to 100.
    ASSERT_EQ(hard.status, VoiceStatus::kOk);
    EXPECT_GE(hard.score, 0);
    EXPECT_LE(hard.score, 100);
}

TEST_F(VoiceTable, FilesInStereoAndFilesThatDoNotDecode) {
    fs::path dir = TempFolder("files");
    fs::path mono = dir_ / "a5.wav", stereo = dir / "stereo.wav", bad = dir / "bad.mp3", none = dir / "none.wav";
    WriteWave(stereo, b_[5].samples, b_[5].rate, 2);
    // The fixed seed makes the undecodable bytes the same on every run.
    std::mt19937 rng(7);
    {
        // The inner block ends the stream's life, so all bytes are on disk before the file is
        // compared.
        std::ofstream out(bad, std::ios::binary);
        for (int k = 0; k < 20000; ++k) out.put(char(rng() & 0xFF));
    }
    CVoiceCompare fromStereo = CompareVoiceFiles(mono, stereo);
    ASSERT_EQ(fromStereo.status, VoiceStatus::kOk);
    // The scores must be equal, not merely near: going through a two-channel file may not change
    // the result.
    EXPECT_EQ(fromStereo.score, CompareVoices(a_[5], b_[5]).score);
    // The unreadable file is tried on both sides, as model and take are loaded separately.
    EXPECT_EQ(CompareVoiceFiles(mono, bad).status, VoiceStatus::kUnreadable);
    EXPECT_EQ(CompareVoiceFiles(bad, mono).status, VoiceStatus::kUnreadable);
    EXPECT_EQ(CompareVoiceFiles(mono, none).status, VoiceStatus::kUnreadable);
    // A 150 s file is refused from its header, before it is decoded.
    fs::path longFile = dir / "long.wav";
    // 150 s at 8000 Hz is 1,200,000 samples; the low rate keeps the file small. The samples are
    // not silent, so length is the reason for refusal.
    WriteWave(longFile, std::vector<float>(size_t(150 * 8000), 0.1f), 8000);
    EXPECT_EQ(CompareVoiceFiles(mono, longFile).status, VoiceStatus::kTooLong);
    // A sentence inside a long passage (as the LS model is): 130 s of another sentence
    // around it, the part cut by its times.
    const CVoiceSignal& s5 = a_[5];
    // Samples are joined without resampling, which holds only because both sentences come from the
    // same voice and share its rate.
    std::vector<float> passage;
    while (passage.size() < size_t(65 * s5.rate)) passage.insert(passage.end(), a_[7].samples.begin(), a_[7].samples.end());
    // The sample at which the wanted sentence starts, at least 65 s in; the cut times are worked
    // out from it.
    const size_t at = passage.size();
    passage.insert(passage.end(), s5.samples.begin(), s5.samples.end());
    while (passage.size() < size_t(130 * s5.rate)) passage.insert(passage.end(), a_[7].samples.begin(), a_[7].samples.end());
    fs::path passageFile = dir / "passage.wav";
    WriteWave(passageFile, passage, s5.rate);
    // Samples become milliseconds by * 1000 / rate. Rounding down moves each time by a millisecond
    // or so, which the tolerances below allow for.
    const int beginMs = int(at * 1000 / size_t(s5.rate)), endMs = beginMs + int(s5.Seconds() * 1000);
    CVoiceCompare part = CompareVoiceFiles(passageFile, dir_ / "b5.wav", nullptr, beginMs, endMs);
    ASSERT_EQ(part.status, VoiceStatus::kOk);
    EXPECT_NEAR(part.score, CompareVoices(a_[5], b_[5]).score, 3);
    // The reported duration must be that of the cut part, not of the whole passage.
    EXPECT_NEAR(part.model.durationMs, s5.Seconds() * 1000, 20);
    // The same passage without times is over the limit, which shows that the limit applies to the
    // part and not to the file.
    EXPECT_EQ(CompareVoiceFiles(passageFile, dir_ / "b5.wav").status, VoiceStatus::kTooLong);
    // With the times swapped the end lies before the beginning; this is refused instead of being
    // put in order.
    EXPECT_EQ(CompareVoiceFiles(passageFile, dir_ / "b5.wav", nullptr, endMs, beginMs).status, VoiceStatus::kUnreadable);
}

TEST_F(VoiceTable, ACancelledCompareStops) {
    // The flag is already set when the comparison starts, so the outcome does not depend on timing
    // between threads.
    std::atomic<bool> cancel{true};
    EXPECT_EQ(CompareVoices(a_[1], b_[1], &cancel).status, VoiceStatus::kCancelled);
}

TEST(VoiceAlign, BandFollowsTheRuleAndThePathJoinsTheEnds) {
    EXPECT_EQ(DtwBandHalfWidth(100, 100), 20u);
    // With lengths of 100 and 50 the half-width of 60 exceeds the difference of 50. The other two
    // values are a fifth of the longer length: 100 / 5 and 500 / 5.
    EXPECT_EQ(DtwBandHalfWidth(100, 50), 60u);
    EXPECT_EQ(DtwBandHalfWidth(500, 450), 100u);
    // b repeats every frame of a twice: the alignment pairs each frame with its copies.
    const int dim = 2;
    // Frames lie one after another, dim floats each, so 40 frames of a take 80 floats and 80
    // frames of b take 160.
    std::vector<float> a, b;
    for (int i = 0; i < 40; ++i) {
        // Two waves of unlike speed keep the frames distinct, so only pairing a frame with its own
        // copies costs nothing.
        float x = float(std::sin(i * 0.4)), y = float(std::cos(i * 0.7));
        a.insert(a.end(), {x, y});
        b.insert(b.end(), {x, y, x, y});
    }
    CVoiceAlignment al;
    ASSERT_TRUE(AlignDtw(a.data(), 40, b.data(), 80, dim, &al));
    EXPECT_NEAR(al.meanCost, 0.0, 1e-6);
    ASSERT_EQ(al.path.front(), std::make_pair(0, 0));
    ASSERT_EQ(al.path.back(), std::make_pair(39, 79));
    for (size_t k = 1; k < al.path.size(); ++k) {
        int di = al.path[k].first - al.path[k - 1].first, dj = al.path[k].second - al.path[k - 1].second;
        // A step advances one or both sides by one frame. It never goes back, skips a frame or
        // stays in place.
        EXPECT_TRUE((di == 1 || di == 0) && (dj == 1 || dj == 0) && di + dj > 0);
        // Frames 2k and 2k + 1 of b are copies of frame k of a, so halving must give the partner:
        // 79 / 2 = 39.
        EXPECT_EQ(al.path[k].second / 2, al.path[k].first);
    }
    // An empty side has no path to return, so the call reports failure.
    EXPECT_FALSE(AlignDtw(a.data(), 0, b.data(), 80, dim, &al));
}

// The contour's drawn runs: broken at unvoiced frames and at octave jumps; a stray frame
// (an octave off, or voiced alone) is never a run of its own.
TEST(VoiceContourRuns, BreaksAtGapsAndOctaveJumps) {
    // NaN marks an unvoiced frame, because 0 is a valid semitone value.
    const float n = std::numeric_limits<float>::quiet_NaN();
    using Runs = std::vector<std::pair<size_t, size_t>>;
    // A run is its first and last index, both included, so {0, 3} spans four frames. A step of 6
    // still joins. In {2, 2, -10, 2, 2} the steps of 12 cut off frame 2 on both sides, and a
    // single frame is dropped, which leaves {0, 1} and {3, 4}.
    const struct {
        const char* name;
        std::vector<float> st;
        Runs runs;
    } cases[] = {
        {"empty", {}, {}},
        {"one voiced frame", {1.0f}, {}},
        {"a smooth rise", {0, 1, 2, 3}, {{0, 3}}},
        {"an unvoiced gap", {0, 1, n, 2, 3}, {{0, 1}, {3, 4}}},
        {"a stray octave-down frame", {2, 2, -10, 2, 2}, {{0, 1}, {3, 4}}},
        {"two frames an octave up stay a run", {0, 0, 12, 12.5f, 0, 0}, {{0, 1}, {2, 3}, {4, 5}}},
        {"a step of exactly the limit joins", {0, 6, 12}, {{0, 2}}},
        {"a lone voiced frame between gaps", {n, 3, n, 4, 4}, {{3, 4}}},
        {"ends unvoiced", {1, 1, n, n}, {{0, 1}}},
    };
    for (const auto& c : cases) EXPECT_EQ(ContourRuns(c.st), c.runs) << c.name;
}
