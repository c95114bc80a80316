// The pitch track against Praat's autocorrelation pitch (praat_nogui, the reference):
// espeak-ng speech in two voices and a synthetic vowel glide. On frames both call voiced
// the median difference is at most half a semitone; the two agree on voicing in at least
// 85 % of the frames; on the glide 95 % of the voiced frames lie within 0.3 semitone of
// the truth.
#include "voice/voice_analysis.h"

#include "voice_test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

using namespace voicetest;
namespace fs = std::filesystem;

// POSIX leaves this declaration to the program; it hands the test's own environment to the spawned
// process.
extern char** environ;

namespace {

// The wave file's path arrives as the form's one argument. Each frame becomes a line of time and
// pitch, which PraatPitch splits at the blank.
const char kScript[] = R"(form Pitch
    sentence File in.wav
endform
sound = Read from file: file$
pitch = To Pitch (ac): 0.01, 75, 15, "no", 0.03, 0.45, 0.01, 0.35, 0.14, 600
n = Get number of frames
for i to n
    t = Get time from frame number: i
    f = Get value in frame: i, "Hertz"
    appendInfoLine: fixed$(t, 4), " ", f
endfor
)";

struct Frame {
    double t, hz; // hz 0: unvoiced
};

// Praat's pitch of a wave file: one frame every 10 ms, 75-600 Hz, its default thresholds.
bool PraatPitch(const fs::path& wav, std::vector<Frame>* out) {
    // Both files sit beside the wave and are overwritten by the next call in that folder, so a
    // listing must be read before another run starts.
    fs::path script = wav.parent_path() / "pitch.praat", listing = wav.parent_path() / "praat.txt";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // script before the child reads it.
    std::ofstream(script) << kScript;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output goes to the listing. O_TRUNC keeps the tail of a longer, earlier
    // listing from being read as frames of this one.
    posix_spawn_file_actions_addopen(&actions, 1, listing.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // These strings own the characters argv points to, so they must live until the spawn call is
    // done.
    const std::string s = script.string(), w = wav.string();
    const char* argv[] = {ZEL_PRAAT, "--run", s.c_str(), w.c_str(), nullptr};
    pid_t pid = 0;
    int rc = posix_spawn(&pid, ZEL_PRAAT, &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // The order matters: there is a child to wait for only if the spawn succeeded, and the exit
    // code means something only after a normal exit.
    if (rc != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    std::ifstream in(listing);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        Frame f{};
        std::string value;
        // A line that does not hold a time and a value is skipped rather than treated as an error.
        if (!(ls >> f.t >> value)) continue;
        f.hz = value == "--undefined--" ? 0.0 : std::atof(value.c_str());
        out->push_back(f);
    }
    // A run that lists no frames counts as failed. Frames are appended to out without clearing it,
    // so callers pass an empty vector.
    return !out->empty();
}

// agree counts frames both call voiced or both call unvoiced, while both counts only the former.
// medianSt stays 0 when both is 0, so it means little without that count.
struct Agreement {
    int frames = 0, agree = 0, both = 0;
    double medianSt = 0;
};

// Our track against Praat's, frame by frame (ours are centred on multiples of 10 ms).
Agreement Compare(const CVoiceFeatures& ours, const std::vector<Frame>& praat) {
    Agreement a;
    std::vector<double> diffs;
    for (const Frame& p : praat) {
        // The nearest of our frames is taken: 0.0325 s gives 3.25 and so frame 3, at most 5 ms
        // away.
        long i = std::lround(p.t * 100.0);
        // The sign is tested before the cast, since a negative index would turn into a huge
        // size_t.
        if (i < 0 || size_t(i) >= ours.frames) continue;
        const double hz = ours.pitchHz[size_t(i)];
        ++a.frames;
        if ((hz > 0) == (p.hz > 0)) ++a.agree;

        if (hz > 0 && p.hz > 0) {
            ++a.both;
            // Twelve semitones make an octave, so 220 Hz against 110 Hz gives 12, and the sign is
            // dropped.
            diffs.push_back(std::fabs(12.0 * std::log2(hz / p.hz)));
        }
    }
    if (!diffs.empty()) {
        // Only the middle element needs its sorted place. With an even count it is the upper of
        // the two middle ones, for example the third smallest of four.
        std::nth_element(diffs.begin(), diffs.begin() + long(diffs.size() / 2), diffs.end());
        a.medianSt = diffs[diffs.size() / 2];
    }
    return a;
}

CVoiceFeatures Analyse(const fs::path& wav) {
    CVoiceSignal s;
    // EXPECT is used because ASSERT returns without a value and would not compile in a function
    // that returns one.
    EXPECT_EQ(LoadVoiceFile(wav, &s), VoiceStatus::kOk) << wav;
    CVoiceFeatures f;
    EXPECT_TRUE(AnalyseVoice(ResampleVoice(s, kVoiceRate), 10, &f));
    return f;
}

} // namespace

TEST(VoicePraat, SpeechInTwoVoicesAgreesWithPraat) {
    const char* const sentences[] = {
        "Please turn off the lights when you leave the room.",
        "The old man told a long story about his village.",
        "Do you know how many people live in this town?",
    };
    fs::path dir = TempFolder("praat_speech");
    std::printf("voice      sentence  frames  voicing-agree  both-voiced  median |diff| st\n");
    for (const char* voice : {"en-us+m3", "en-us+f2"}) {
        for (int k = 0; k < 3; ++k) {
            // The second voice writes over the first one's files, which is fine because each is
            // analysed within its own pass.
            fs::path wav = dir / ("s" + std::to_string(k) + ".wav");
            ASSERT_TRUE(Speak(sentences[k], voice, 160, wav));
            std::vector<Frame> praat;
            ASSERT_TRUE(PraatPitch(wav, &praat));
            Agreement a = Compare(Analyse(wav), praat);
            std::printf("%-10s %8d  %6d  %12.1f%%  %11d  %.3f\n", voice, k, a.frames, 100.0 * a.agree / a.frames,
                        a.both, a.medianSt);
            // This comes before the median check, which zero shared voiced frames would pass with
            // a median of 0.
            ASSERT_GT(a.both, 50) << voice << " " << sentences[k];
            EXPECT_LE(a.medianSt, 0.5) << voice << " " << sentences[k];
            // Multiplying both sides keeps the 85 % limit exact in integers: 170 of 200 frames
            // just passes.
            EXPECT_GE(a.agree * 100, a.frames * 85) << voice << " " << sentences[k];
        }
    }
}

TEST(VoicePraat, TheGlideWithinAThirdOfASemitoneOfTheTruthAsPraatIs) {
    fs::path dir = TempFolder("praat_glide");
    Glide g = MakeGlide(1.5, 110, 220, 22050);
    fs::path wav = dir / "glide.wav";
    WriteWave(wav, g.signal.samples, g.signal.rate);
    CVoiceFeatures ours = Analyse(wav);
    std::vector<Frame> praat;
    ASSERT_TRUE(PraatPitch(wav, &praat));
    int voiced = 0, close = 0, praatVoiced = 0, praatClose = 0;
    for (size_t i = 0; i < ours.frames; ++i) {
        // Frame i is centred on i times 10 ms. Frames for which the glide has no positive pitch
        // are left out of both counts.
        double truth = g.PitchAt(double(i) * 0.01);
        if (ours.pitchHz[i] > 0 && truth > 0) {
            ++voiced;
            // 0.3 semitone is a ratio of about 1.017, or some 1.9 Hz at 110 Hz.
            if (std::fabs(12.0 * std::log2(ours.pitchHz[i] / truth)) <= 0.3) ++close;
        }
    }
    // Praat's own closeness to the truth is only printed for comparison; no check depends on it.
    for (const Frame& p : praat) {
        double truth = g.PitchAt(p.t);
        if (p.hz > 0 && truth > 0) {
            ++praatVoiced;
            if (std::fabs(12.0 * std::log2(p.hz / truth)) <= 0.3) ++praatClose;
        }
    }
    std::printf("glide: ours %d/%d voiced frames within 0.3 st, Praat %d/%d\n", close, voiced, praatClose, praatVoiced);
    // More than 1.2 s of voiced frames are required, so the share below cannot be met by a handful
    // of easy ones.
    ASSERT_GT(voiced, 120);
    EXPECT_GE(close * 100, voiced * 95);
    Agreement a = Compare(ours, praat);
    EXPECT_LE(a.medianSt, 0.5);
}
