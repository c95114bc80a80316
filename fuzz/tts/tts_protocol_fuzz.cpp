/*
 * Feeds the same raw bytes to the request parser, the answer parser and the wave file check, where
 * a crash is the finding. A request that parses must also keep its speaker and text length through
 * formatting and a second parse, or the run traps.
 */
#include "audio/tts_client.h"
#include "tts_protocol.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    tts::Request r;
    if (tts::ParseRequestHeader(bytes, r) == tts::kOk) {
        // What parses must format back to a header that parses the same way.
        tts::ValidateRequest(r);
        std::string again = tts::FormatRequestHeader(r);
        tts::Request r2;
        // The formatted header is parsed without its final character.
        if (tts::ParseRequestHeader(std::string_view(again).substr(0, again.size() - 1), r2) != tts::kOk ||
            r2.speaker != r.speaker || r2.textLength != r.textLength)
            __builtin_trap();
    }
    int code = 0;
    unsigned long long length = 0;
    tts::ParseAnswerHeader(bytes, code, length);
    TTSIsWaveFile(data, static_cast<long long>(size));
    return 0;
}
