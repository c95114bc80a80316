// One compare of a 5 s take in the recorder's MP3 format (44.1 kHz stereo, 32 kbit/s,
// CMP3Encoder) with a 5 s model MP3 (espeak-ng, another voice), side by side in one run
// with decoding the two files alone and with aubiopitch (aubio-tools) on the same two
// files; and the compare view from a new take to its result painted. The counters give
// the compare's time as a ratio to decoding alone.
#include "audio/mp3_encoder.h"
#include "settings/work_folder.h"
#include "ui/voice_compare_view.h"
#include "voice/voice_compare.h"
#include "support/bench_qt_main.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;
namespace fs = std::filesystem;

namespace {

const char kText[] = "Last summer my family drove along the coast, and we stopped at every little town to "
                     "taste the fish.";

bool Spawn(std::vector<std::string> args, bool quiet = false) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Encodes a mono signal as the recorder does: 44.1 kHz stereo through CMP3Encoder.
bool EncodeLikeTheRecorder(const CVoiceSignal& voice, const fs::path& to) {
    CVoiceSignal s = ResampleVoice(voice, 44100);
    CMP3Encoder enc;
    if (!enc.Init(32, 44100, 0)) return false;
    std::vector<int16_t> pcm(s.samples.size() * 2);
    for (size_t i = 0; i < s.samples.size(); ++i)
        pcm[2 * i] = pcm[2 * i + 1] = int16_t(std::lround(std::clamp(s.samples[i], -1.0f, 1.0f) * 30000));
    std::vector<unsigned char> out, chunk(std::max(enc.m_dwBufferSize, 1u << 16));
    const size_t step = std::max(enc.m_dwSamples, 2u);
    for (size_t at = 0; at < pcm.size(); at += step) {
        unsigned n = unsigned(std::min(step, pcm.size() - at)), bytes = unsigned(chunk.size());
        if (enc.EncodeChunk(pcm.data() + at, n, chunk.data(), &bytes) != 0) return false;
        out.insert(out.end(), chunk.begin(), chunk.begin() + bytes);
    }
    unsigned bytes = unsigned(chunk.size());
    if (enc.Flush(chunk.data(), &bytes) != 0) return false;
    out.insert(out.end(), chunk.begin(), chunk.begin() + bytes);
    std::ofstream(to, std::ios::binary).write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    return true;
}

struct Files {
    fs::path model, take, modelWav, takeWav;
    bool ok = false;
};

const Files& TheFiles() {
    static const Files files = [] {
        Files f;
        fs::path dir = fs::temp_directory_path() / ("zel_voice_bench_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        f.modelWav = dir / "model.wav";
        f.takeWav = dir / "take.wav";
        f.model = dir / "model.mp3";
        f.take = dir / "take.mp3";
        if (!Spawn({"espeak-ng", "-v", "en-us+m3", "-s", "175", "-w", f.modelWav.string(), kText}) ||
            !Spawn({"espeak-ng", "-v", "en-us+f2", "-s", "165", "-w", f.takeWav.string(), kText}))
            return f;
        CVoiceSignal m, t;
        if (LoadVoiceFile(f.modelWav, &m) != VoiceStatus::kOk || LoadVoiceFile(f.takeWav, &t) != VoiceStatus::kOk)
            return f;
        std::fprintf(stderr, "model %.2f s, take %.2f s\n", m.Seconds(), t.Seconds());
        f.ok = Spawn({"lame", "--quiet", "-b", "64", f.modelWav.string(), f.model.string()}) &&
               EncodeLikeTheRecorder(t, f.take);
        return f;
    }();
    return files;
}

void BM_Compare(benchmark::State& state) {
    const Files& f = TheFiles();
    if (!f.ok) return state.SkipWithError("espeak-ng or lame failed");
    int score = -1;
    for (auto _ : state) {
        CVoiceCompare c = CompareVoiceFiles(f.model, f.take);
        score = c.score;
        benchmark::DoNotOptimize(c);
    }
    state.counters["score"] = score;
}
BENCHMARK(BM_Compare)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_DecodeOnly(benchmark::State& state) {
    const Files& f = TheFiles();
    if (!f.ok) return state.SkipWithError("espeak-ng or lame failed");
    for (auto _ : state) {
        CVoiceSignal m, t;
        LoadVoiceFile(f.model, &m);
        LoadVoiceFile(f.take, &t);
        benchmark::DoNotOptimize(m);
        benchmark::DoNotOptimize(t);
    }
}
BENCHMARK(BM_DecodeOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The reference: aubio's own pitch tool on the same two files (a process each).
void BM_Aubiopitch(benchmark::State& state) {
    const Files& f = TheFiles();
    if (!f.ok) return state.SkipWithError("espeak-ng or lame failed");
    for (auto _ : state) {
        bool ok = Spawn({"aubiopitch", "-i", f.model.string(), "-p", "yinfast"}, true) &&
                  Spawn({"aubiopitch", "-i", f.take.string(), "-p", "yinfast"}, true);
        if (!ok) return state.SkipWithError("aubiopitch failed on the MP3 files");
    }
}
BENCHMARK(BM_Aubiopitch)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// From a new take handed to the open view to its result painted.
void BM_ViewTakeToPainted(benchmark::State& state) {
    const Files& f = TheFiles();
    if (!f.ok) return state.SkipWithError("espeak-ng or lame failed");
    std::ifstream mi(f.model, std::ios::binary), ti(f.take, std::ios::binary);
    CModelVoice model;
    model.bytes.assign(std::istreambuf_iterator<char>(mi), {});
    std::vector<unsigned char> take((std::istreambuf_iterator<char>(ti)), {});
    // The view writes its own files into the working folder.
    SetWorkFolder(f.model.parent_path());
    CVoiceCompareView view;
    view.show();
    for (auto _ : state) {
        view.SetItem(model, take.data(), int(take.size()));
        while (view.IsBusy()) QApplication::processEvents(QEventLoop::AllEvents, 1);
        view.repaint();
        if (!view.Result() || view.Result()->status != VoiceStatus::kOk) return state.SkipWithError("no result");
    }
}
BENCHMARK(BM_ViewTakeToPainted)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

ZEL_BENCH_QT_MAIN()
