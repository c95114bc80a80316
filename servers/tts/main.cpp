// zelstudy-tts: the text-to-speech server. Listens on 127.0.0.1:7000 unless told
// otherwise, answers each request with a complete wave file, logs one line per request to
// standard error, and prints "zelstudy-tts listening on ADDRESS PORT" on standard output
// once it is ready (with --port 0 that line tells the port it picked).
#include "tts_server.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// Shared between the signal handler and Run, which polls it; storing a flag is about all a handler
// may do.
std::atomic<bool> g_stop{false};

extern "C" void OnSignal(int) { g_stop.store(true); }

void Usage() {
    std::fprintf(stderr,
                 "usage: zelstudy-tts [--port N] [--bind ADDRESS] [--request-timeout MS] [--write-timeout MS]\n"
                 "                    [--max-connections N] [--voices]\n"
                 "  --port N     port to listen on (default 7000; 0 picks a free one)\n"
                 "  --bind ADDR  address to listen on (default 127.0.0.1)\n"
                 "  --voices     list the speaker numbers and their voices, then exit\n");
}

// errno is cleared first because strtol does not reset it on success. "80x" fails as end stops at
// the "x", an empty string as end stays at s; out is written only when the value passes.
bool ParseInt(const char* s, int lo, int hi, int& out) {
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(s, &end, 10);
    if (errno != 0 || end == s || *end != '\0' || v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
}

} // namespace

// Returns 0 after a normal stop, --voices or --help, 1 when the engine or the listener cannot
// start, and 2 for a bad argument.
int main(int argc, char** argv) {
    tts::ServerOptions opt;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        bool ok = true;
        // A null v, from an option without its value, ends the && chain before ParseInt could read
        // it. After a bad value i already points at that value, so "--port abc" reports "abc".
        if (a == "--port") ok = (v = value()) && ParseInt(v, 0, 65535, opt.port);
        else if (a == "--bind") ok = (v = value()) && (opt.bindAddress = v, !opt.bindAddress.empty());
        else if (a == "--request-timeout") ok = (v = value()) && ParseInt(v, 100, 600000, opt.requestTimeoutMs);
        else if (a == "--write-timeout") ok = (v = value()) && ParseInt(v, 100, 600000, opt.writeTimeoutMs);
        else if (a == "--max-connections") ok = (v = value()) && ParseInt(v, 1, 1000, opt.maxConnections);
        else if (a == "--voices") {
            std::size_t n = 0;
            const tts::Voice* table = tts::VoiceTable(n);
            for (std::size_t k = 0; k < n; ++k)
                std::printf("%3d  %-10s %s\n", table[k].speaker, table[k].voiceName, table[k].description);
            return 0;
        } else if (a == "--help" || a == "-h") {
            Usage();
            return 0;
        } else ok = false;
        if (!ok) {
            std::fprintf(stderr, "zelstudy-tts: bad argument %s\n", argv[i]);
            Usage();
            return 2;
        }
    }

    // Writing to a closed pipe or socket now returns an error instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    struct sigaction sa{};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);

    tts::CTtsEngine engine;
    std::string error;
    if (!engine.Init(error)) {
        std::fprintf(stderr, "zelstudy-tts: %s\n", error.c_str());
        return 1;
    }
    int rc = 0;
    {
        tts::CTtsServer server(engine, opt);
        if (!server.Listen(error)) {
            std::fprintf(stderr, "zelstudy-tts: %s\n", error.c_str());
            rc = 1;
        } else {
            std::printf("zelstudy-tts listening on %s %d\n", server.Address().c_str(), server.Port());
            // Standard output is block buffered when it is a pipe; without the flush a program
            // waiting for the port would not see the line yet.
            std::fflush(stdout);
            std::fprintf(stderr, "zelstudy-tts: listening on %s port %d, %d Hz\n", server.Address().c_str(),
                         server.Port(), engine.SampleRate());
            server.Run(g_stop);
            std::fprintf(stderr, "zelstudy-tts: stopping\n");
        }
    } // the server waits here for the connections still being served
    // Must follow the block above: only after the server's destructor has waited is no thread left
    // inside Synthesize.
    engine.Shutdown();
    return rc;
}
