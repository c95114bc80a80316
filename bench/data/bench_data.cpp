// Loads a 64 MiB LS lesson (five topics, mostly audio blocks) with LoadFile and compares
// it with the floor any loader has: reading the file into memory and copying its bytes
// once. The goal is a load time of at most 1.5 times that floor; the program prints the
// ratio after the benchmark table.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "data/ls_records.h"

namespace {

std::filesystem::path g_file;
size_t g_fileSize = 0;

void MakeLesson() {
    g_file = std::filesystem::temp_directory_path() / ("zel-bench-ls-" + std::to_string(getpid()) + ".zel");
    CZeLsFile f;
    f.m_strTitle = "bench";
    std::mt19937 rng(42);
    const size_t audio = 12 * 1024 * 1024 + 700 * 1024;  // five topics: ~64 MiB in all
    std::string bytes(audio, '\0');
    for (int t = 0; t < 5; ++t) {
        for (auto& c : bytes) c = static_cast<char>(rng());
        auto topic = std::make_unique<CLsTopic>();
        topic->m_strVocabulary = "vocabulary " + std::to_string(t);
        topic->m_audio.SetData(bytes.data(), bytes.size());
        topic->m_picture.SetData(bytes.data(), 64 * 1024);
        topic->m_mp3.SetData(bytes.data(), 8 * 1024);
        for (int s = 0; s < 40; ++s) {
            auto sentence = std::make_unique<CLsSentence>();
            sentence->m_strText = "This is <B>sentence</B> number " + std::to_string(s) + ".";
            sentence->m_nStartMs = s * 1000;
            sentence->m_nEndMs = s * 1000 + 900;
            topic->m_sentences.Add(std::move(sentence));
        }
        for (int e = 0; e < 5; ++e) {
            auto exam = std::make_unique<CZeExam>();
            exam->m_strQuestion = "Question?";
            exam->m_strChoice = {"one", "two", "three", "four"};
            exam->m_nAnswer = 1 + e % 4;
            topic->m_exams.Add(std::move(exam));
        }
        f.m_topics.Add(std::move(topic));
    }
    if (!f.Save(g_file)) {
        std::fprintf(stderr, "cannot write %s\n", g_file.c_str());
        std::exit(1);
    }
    g_fileSize = std::filesystem::file_size(g_file);
}

// The floor: the file read into a fresh buffer and its bytes copied once into another.
void BM_ReadAndMemcpy(benchmark::State& state) {
    for (auto _ : state) {
        std::unique_ptr<unsigned char[]> data;
        size_t size = 0;
        if (!zel_file::ReadWhole(g_file, data, size)) state.SkipWithError("read failed");
        std::unique_ptr<unsigned char[]> copy(new unsigned char[size]);
        std::memcpy(copy.get(), data.get(), size);
        benchmark::DoNotOptimize(copy.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(g_fileSize));
}

// Reading alone, for reference.
void BM_Read(benchmark::State& state) {
    for (auto _ : state) {
        std::unique_ptr<unsigned char[]> data;
        size_t size = 0;
        if (!zel_file::ReadWhole(g_file, data, size)) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(data.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(g_fileSize));
}

void BM_LoadFile(benchmark::State& state) {
    for (auto _ : state) {
        CZeLsFile f;
        if (!f.LoadFile(g_file)) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(f.m_topics.GetSize());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(g_fileSize));
}

BENCHMARK(BM_Read)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ReadAndMemcpy)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_LoadFile)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Keeps the mean real time per iteration of each benchmark for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                m_ms[r.benchmark_name()] = r.real_accumulated_time * 1000.0 / static_cast<double>(r.iterations);
    }
    // Mean milliseconds of the benchmark whose name starts with prefix; 0 when it did not run.
    double Ms(const std::string& prefix) const {
        for (const auto& [name, ms] : m_ms)
            if (name.rfind(prefix, 0) == 0) return ms;
        return 0;
    }
    std::map<std::string, double> m_ms;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    MakeLesson();
    std::printf("LS lesson of %.1f MiB at %s\n", static_cast<double>(g_fileSize) / (1024.0 * 1024.0), g_file.c_str());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::filesystem::remove(g_file);
    double floor = reporter.Ms("BM_ReadAndMemcpy");
    double load = reporter.Ms("BM_LoadFile");
    if (floor > 0 && load > 0)
        std::printf("LoadFile / (read + memcpy) = %.2f (goal: at most 1.50) -> %s\n", load / floor,
                    load / floor <= 1.5 ? "met" : "NOT met");
    benchmark::Shutdown();
    return 0;
}
