/*
 * Turns the stored voice settings into one TTSRequestBufferEx call and hands the returned block to
 * the caller's SpeechBuffer. A server address and port must be set before Speak can succeed. The
 * time limits live in the client library and not in this object, so they apply to its other users
 * too.
 */
#include "audio/tts_lib.h"

#include "settings/config.h"
#include "audio/tts_client.h"
#include "text/strutil.h"

#include <algorithm>
#include <climits>

CTTSLib::CTTSLib() = default;
CTTSLib::~CTTSLib() = default;

bool CTTSLib::CreateHidden() {
    if (m_bCreated) return false;
    m_bCreated = true;
    return true;
}

void CTTSLib::SetServer(const char* address, int port) {
    m_strServer = address ? address : "";
    m_nPort = port;
}

void CTTSLib::SetSpeed(int percent) { m_nSpeed = std::clamp(percent, 50, 400); }

void CTTSLib::SetTimeouts(int connectMs, int ioMs) { TTSSetTimeouts(connectMs, ioMs); }

void CTTSLib::UseSettings(const CConfig& config) {
    SetServer(config.m_strTtsServer.c_str(), kTtsPort);
    // Clamping before the multiplication keeps the product in range: 0 gives 1000 ms and 900 gives
    // 600000 ms.
    int ms = std::clamp(config.m_nTtsTimeout, 1, 600) * 1000;
    SetTimeouts(ms, ms);
}

bool CTTSLib::Speak(std::string_view textCp949, SpeechBuffer& buffer) {
    int handle = -1;
    int outLen = 0;
    int error = 0;
    // A text too long for an int is too long for the server too; the library reports it.
    int textLen = textCp949.size() > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(textCp949.size());
    unsigned char* block =
        TTSRequestBufferEx(&handle, m_strServer.c_str(), m_nPort, textCp949.data(), textLen, &outLen, m_nSpeaker,
                           m_nVoiceFormat, m_nTextFormat, m_nVolume, m_nSpeed, m_nPitch, m_nIndex, 1, 1, &error, nullptr);
    if (!block) {
        // Success does not clear m_nLastError, so it is meaningful only right after a false
        // return.
        m_nLastError = error != 0 ? error : TTS_UNKNOWN_ERROR;
        return false;
    }
    // The old block must be freed before m_bTtsOwned changes, because it may have come from new[].
    buffer.FreeSpeechBuffer();
    buffer.m_bTtsOwned = true;
    buffer.m_pData = block;
    buffer.m_nSize = outLen;
    return true;
}

void TtsErrorText(int code, std::string& out) {
    static const char* const kTexts[] = {
        "Hostname Error", "Socket Error", "Connect Error", "Read/Write Error", "Memory Error",
        "Text Error",     "Voice Format Error", "Parameter Error", "Result Error", "Speaker Error",
        "Disk Error",     "Unknown Error", "SSML Error", "ENC Error", "Abnormal Error",
    };
    // Code -1 selects entry 0 and -15 entry 14, so the table must keep the order of the codes in
    // tts_client.h.
    if (code <= -1 && code >= -15)
        out = kTexts[-code - 1];
    else
        out = StrFormat("Undefined Error errno(%d)", code);
}

std::string TtsErrorText(int code) {
    std::string s;
    TtsErrorText(code, s);
    return s;
}
