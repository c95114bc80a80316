// CTTSLib: the program's one text-to-speech object (the application's m_tts). It speaks
// English words and sentences through the text-to-speech server with fixed voice
// settings and keeps the last failure's code for the page to report.
#pragma once
#include "audio/speech_buffer.h"

#include <string>
#include <string_view>

class CConfig;

// The text-to-speech server's port.
inline constexpr int kTtsPort = 7000;

class CTTSLib {
public:
    CTTSLib();
    ~CTTSLib();
    CTTSLib(const CTTSLib&) = delete;
    CTTSLib& operator=(const CTTSLib&) = delete;

    // A start-up step: readies the object once. False when it was already created, and
    // start-up ends the program silently then.
    bool CreateHidden();

    // The server's address (empty when address is null) and port (start-up passes 7000).
    void SetServer(const char* address, int port);
    // m_nSpeed = percent clamped to 50..400; kept between calls.
    void SetSpeed(int percent);
    // The client library's time limits in milliseconds (see TTSSetTimeouts).
    void SetTimeouts(int connectMs, int ioMs);
    // Start-up's settings in one step: SetServer(TtsServer, kTtsPort), and TtsTimeout
    // (seconds, clamped to 1..600) for both connecting and hearing from the server.
    void UseSettings(const CConfig& config);

    // One request for textCp949. On success the previous audio of buffer is released, the
    // new wave file stored in it, and true returned. On failure m_nLastError holds the
    // code, buffer keeps its previous audio, and false is returned.
    bool Speak(std::string_view textCp949, SpeechBuffer& buffer);

    std::string m_strServer;
    int m_nPort = 0;
    int m_nSpeaker = 100;
    int m_nVoiceFormat = 11;
    int m_nTextFormat = 0;
    int m_nVolume = 100;
    int m_nSpeed = 100;
    int m_nPitch = 100;
    int m_nIndex = 1;
    int m_nLastError = 0;

private:
    bool m_bCreated = false;
};

// The English text for a text-to-speech error code; codes outside the table give
// "Undefined Error errno(<code>)".
void TtsErrorText(int code, std::string& out);
std::string TtsErrorText(int code);
