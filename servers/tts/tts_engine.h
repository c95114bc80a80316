// The speech engine behind zelstudy-tts: espeak-ng in synchronous mode. espeak-ng keeps
// global state and is not re-entrant, so every synthesis holds one process-wide lock.
#pragma once
#include "tts_protocol.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tts {

// One entry of the speaker map: speaker number -> espeak-ng voice name.
struct Voice {
    int speaker;
    const char* voiceName;
    const char* description;
};

// The speaker map (README.md lists it too). Null when the speaker has no voice.
const Voice* FindVoice(int speaker);
const Voice* VoiceTable(std::size_t& count);

// Largest wave the engine produces; a text that would give more is refused.
inline constexpr std::size_t kMaxWaveBytes = 48u << 20;

// Builds a 44-byte RIFF/WAVE header for 16-bit mono PCM.
std::string WaveHeader(std::uint32_t sampleRate, std::uint32_t dataBytes);

class CTtsEngine {
  public:
    // Starts espeak-ng and checks every voice of the speaker map. False (with a reason)
    // when the engine or a voice is missing. Call once, before any Synthesize.
    bool Init(std::string& error);
    void Shutdown();
    int SampleRate() const { return m_nSampleRate; }

    // Synthesises textCp949 with the request's settings into wave (a complete RIFF/WAVE
    // file). Returns kOk or an error code; the request must have passed ValidateRequest.
    int Synthesize(const Request& req, std::string_view textCp949, std::string& wave);

    // Text prepared for espeak-ng: control bytes become spaces, CP949 becomes UTF-8.
    static std::string PrepareText(std::string_view textCp949);

    // True when SSML markup (UTF-8) names a file or an address for the engine to open: an
    // <audio> element, a "src" or "xml:base" attribute, or a voice name that is not a
    // plain voice name (voice names become file names inside espeak-ng). Such a text is
    // refused with kSsmlError before espeak-ng sees it: text reaches the engine only as
    // speech.
    static bool SsmlNamesResource(std::string_view ssml);

  private:
    int m_nSampleRate = 0;
    bool m_bReady = false;
};

} // namespace tts
