// Encodes ten minutes of 44100 Hz stereo PCM through CMP3Encoder the way the recorder
// does (4096-byte capture buffers into one 1 MiB output buffer) and, in the same run,
// through the lame command with the same settings: 32 kbit/s CBR, joint stereo, output
// rate chosen by the encoder, copyright, original, no CRC, no bit reservoir, no LAME/Xing
// tag, no ID3 tag, no ReplayGain analysis. (The command has no switch for the private
// bit, which costs nothing.) realtime_factor is seconds of sound per second of wall
// time; cpu_seconds is the processor time of one pass (the encoder thread's, or the
// command's), the fairer measure on a busy machine.
#include "audio/mp3_encoder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <ctime>
#include <algorithm>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {
constexpr double kSeconds = 600.0;
constexpr int kRate = 44100;

// A voice-like signal with some noise, the same every run.
const std::vector<int16_t>& Pcm() {
    static const std::vector<int16_t> pcm = [] {
        size_t n = size_t(kSeconds * kRate);
        std::vector<int16_t> s(n * 2);
        uint32_t seed = 12345;
        for (size_t i = 0; i < n; ++i) {
            double t = double(i) / kRate;
            double env = 0.5 + 0.5 * std::sin(2 * M_PI * 2.7 * t);
            double f0 = 140 + 40 * std::sin(2 * M_PI * 0.3 * t);
            double v = 0.5 * std::sin(2 * M_PI * f0 * t) + 0.25 * std::sin(2 * M_PI * 3 * f0 * t) +
                       0.12 * std::sin(2 * M_PI * 7 * f0 * t);
            seed = seed * 1664525u + 1013904223u;
            double noise = (double(seed >> 8) / double(1u << 24) - 0.5) * 0.05;
            s[i * 2] = int16_t(std::lround(20000 * (env * v + noise)));
            s[i * 2 + 1] = int16_t(std::lround(18000 * (env * v - noise)));
        }
        return s;
    }();
    return pcm;
}

fs::path PcmFile() {
    static const fs::path path = [] {
        // A wave file: the command reads its format from the header.
        fs::path p = fs::temp_directory_path() / ("zel_bench_pcm_" + std::to_string(::getpid()) + ".wav");
        std::ofstream f(p, std::ios::binary | std::ios::trunc);
        uint32_t data = uint32_t(Pcm().size() * 2);
        auto put32 = [&f](uint32_t v) { for (int i = 0; i < 4; ++i) f.put(char((v >> (8 * i)) & 0xFF)); };
        auto put16 = [&f](uint16_t v) { f.put(char(v & 0xFF)); f.put(char(v >> 8)); };
        f.write("RIFF", 4); put32(36 + data); f.write("WAVEfmt ", 8); put32(16);
        put16(1); put16(2); put32(kRate); put32(kRate * 4); put16(4); put16(16);
        f.write("data", 4); put32(data);
        f.write(reinterpret_cast<const char*>(Pcm().data()), std::streamsize(Pcm().size() * 2));
        return p;
    }();
    return path;
}

double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void BM_CMP3Encoder(benchmark::State& state) {
    const std::vector<int16_t>& pcm = Pcm();
    std::unique_ptr<unsigned char[]> out(new unsigned char[1048576]);
    size_t bytes = 0;
    double cpu = 0;
    for (auto _ : state) {
        double started = ThreadCpuSeconds();
        CMP3Encoder enc;
        if (!enc.Init(32, kRate, 0)) {
            state.SkipWithError("encoder init failed");
            return;
        }
        bytes = 0;
        for (size_t at = 0; at < pcm.size(); at += 2048) {
            unsigned count = unsigned(std::min<size_t>(2048, pcm.size() - at));
            unsigned n = 1048576;
            if (enc.EncodeChunk(&pcm[at], count, out.get(), &n) != 0) {
                state.SkipWithError("encode failed");
                return;
            }
            bytes += n;
        }
        unsigned n = 1048576;
        enc.Flush(out.get(), &n);
        bytes += n;
        benchmark::DoNotOptimize(bytes);
        cpu += ThreadCpuSeconds() - started;
    }
    state.counters["cpu_seconds"] = cpu / double(std::max<int64_t>(state.iterations(), 1));
    state.counters["realtime_factor"] =
        benchmark::Counter(kSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["mp3_bytes"] = double(bytes);
}

void BM_LameCommand(benchmark::State& state) {
    fs::path in = PcmFile();
    fs::path out = fs::temp_directory_path() / ("zel_bench_lame_" + std::to_string(::getpid()) + ".mp3");
    double cpu = 0;
    for (auto _ : state) {
        pid_t pid = ::fork();
        if (pid == 0) {
            ::execlp("lame", "lame", "--quiet", "-m", "j", "-b", "32", "--cbr", "-c", "-t", "--nores",
                     "--noreplaygain", in.c_str(), out.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        struct rusage usage {};
        if (pid < 0 || ::wait4(pid, &status, 0, &usage) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the lame command failed (is it installed?)");
            break;
        }
        cpu += double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    state.counters["cpu_seconds"] = cpu / double(std::max<int64_t>(state.iterations(), 1));
    std::error_code ec;
    state.counters["realtime_factor"] =
        benchmark::Counter(kSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["mp3_bytes"] = double(fs::file_size(out, ec));
    fs::remove(out, ec);
}
} // namespace

// One pass each is ten minutes of sound; a few repetitions show the spread.
BENCHMARK(BM_CMP3Encoder)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();
BENCHMARK(BM_LameCommand)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Pcm();
    PcmFile();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove(PcmFile(), ec);
    return 0;
}
