// The text-to-speech client library: one synchronous request to zelstudy-tts returns a
// complete wave file in memory (the protocol is described in servers/tts/README.md).
// Failures are the negative codes below; TtsErrorText (tts_lib.h) gives their texts.
#pragma once

enum : int {
    TTS_HOSTNAME_ERROR = -1,     // no address given, or it does not resolve
    TTS_SOCKET_ERROR = -2,       // no socket could be made
    TTS_CONNECT_ERROR = -3,      // nobody answers at the address and port (or not in time)
    TTS_READ_WRITE_ERROR = -4,   // the connection failed, stalled or ended early
    TTS_MEMORY_ERROR = -5,       // no memory for the answer
    TTS_TEXT_ERROR = -6,         // no text, or more than TTS_MAX_TEXT_BYTES
    TTS_VOICE_FORMAT_ERROR = -7, // a voice format other than TTS_FORMAT_WAVE
    TTS_PARAMETER_ERROR = -8,    // a setting out of its range
    TTS_RESULT_ERROR = -9,       // the answer is malformed, too large or not a wave file
    TTS_SPEAKER_ERROR = -10,     // the server has no voice for the speaker
    TTS_DISK_ERROR = -11,
    TTS_UNKNOWN_ERROR = -12,     // the server is busy or failed without a reason
    TTS_SSML_ERROR = -13,
    TTS_ENC_ERROR = -14,
    TTS_ABNORMAL_ERROR = -15,    // the server did not understand the request
};

enum : int {
    TTS_FORMAT_WAVE = 11,                // the one voice format: a RIFF/WAVE file
    TTS_MAX_TEXT_BYTES = 4096,           // longest text of one request
    TTS_MAX_ANSWER_BYTES = 64 << 20,     // largest wave file the client accepts
};

// Sends one request and waits for the whole answer.
//   pHandle: connection handle, in and out; no connection is kept between calls, so it
//            holds -1 on return.
//   szServer, nPort: the server's address (host name or numeric) and port.
//   szText, nTextLen: the text (CP949 bytes) and its length in bytes.
//   pnOutLen: receives the wave file's length.
//   nSpeaker 0..400, nVoiceFormat TTS_FORMAT_WAVE, nTextFormat 0..3, nVolume 0..500,
//   nSpeed 50..400, nPitch 50..200, nIndex 0..100: the voice settings.
//   nReserved1, nReserved2: kept for callers of the original library (which pass 1, 1);
//            not used.
//   pnError: receives 0 or a negative code.
//   pOptional: an optional output the library does not fill; pass null.
// Returns the wave file (release it with TTSBufferFree) or null with *pnError set.
unsigned char* TTSRequestBufferEx(int* pHandle, const char* szServer, int nPort, const char* szText, int nTextLen,
                                  int* pnOutLen, int nSpeaker, int nVoiceFormat, int nTextFormat, int nVolume,
                                  int nSpeed, int nPitch, int nIndex, int nReserved1, int nReserved2, int* pnError,
                                  void* pOptional);

// Releases a block that TTSRequestBufferEx returned. Returns 1, or 0 for null.
int TTSBufferFree(void* pBlock);

// The library's time limits in milliseconds: for making the connection, and for the
// longest wait for any progress of the request or the answer (the server synthesises
// before it answers, so this covers the synthesis too). Values are clamped to
// 1..600000. Defaults: 3000 and 10000.
void TTSSetTimeouts(int nConnectMs, int nIoMs);
void TTSGetTimeouts(int& nConnectMs, int& nIoMs);
// From now on every wait of a request on the server fails at once (a running one within
// 50 ms), so no request holds the program. For a program that must end now; there is no
// way back.
void TTSAbortRequests();

// Checks that bytes hold a complete RIFF/WAVE file: the RIFF header, a PCM "fmt " chunk
// and a "data" chunk, every chunk inside the bytes.
bool TTSIsWaveFile(const unsigned char* pData, long long nSize);
