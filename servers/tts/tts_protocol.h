// The wire protocol between the text-to-speech client and zelstudy-tts (README.md beside
// this file describes it for people). One request per connection:
//
//   request:  "ZTTS/1 <speaker> <format> <textformat> <volume> <speed> <pitch> <index> <length>\n"
//             followed by exactly <length> bytes of CP949 text
//   answer:   "ZTTS/1 <code> <length>\n" followed by exactly <length> bytes
//             (code 0: a RIFF/WAVE file; a negative code: an error, length 0)
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace tts {

inline constexpr std::string_view kMagic = "ZTTS/1";
// Longest header line, the newline included. Longer is a malformed request.
inline constexpr std::size_t kMaxHeaderLine = 128;
// Longest text in bytes. Longer is a text error.
inline constexpr std::size_t kMaxTextBytes = 4096;
// The one output format: a complete RIFF/WAVE file of 16-bit mono PCM.
inline constexpr int kVoiceFormatWave = 11;

// Error codes, shared with the client library.
enum Code : int {
    kOk = 0,
    kHostnameError = -1,
    kSocketError = -2,
    kConnectError = -3,
    kReadWriteError = -4,
    kMemoryError = -5,
    kTextError = -6,
    kVoiceFormatError = -7,
    kParameterError = -8,
    kResultError = -9,
    kSpeakerError = -10,
    kDiskError = -11,
    kUnknownError = -12,
    kSsmlError = -13,
    kEncError = -14,
    kAbnormalError = -15,
};

// Text formats.
enum TextFormat : int {
    kTextPlain = 0,       // plain text
    kTextSsml = 1,        // SSML markup
    kTextPhonemes = 2,    // plain text, [[...]] holds phoneme mnemonics
    kTextPunctuation = 3, // plain text, punctuation is spoken
};

struct Request {
    int speaker = 100;
    int voiceFormat = kVoiceFormatWave;
    int textFormat = kTextPlain;
    int volume = 100;
    int speed = 100;
    int pitch = 100;
    int index = 1;
    std::size_t textLength = 0;
};

// Parses a header line (without its newline). Returns kOk, or kAbnormalError when the
// line is not a request of this protocol. Text length is not checked here.
int ParseRequestHeader(std::string_view line, Request& out);

// Checks the numeric fields: kOk, kTextError (length 0 or above the bound),
// kVoiceFormatError, or kParameterError. The speaker is checked against the range
// 0..400 only; whether a voice stands behind it is the engine's business.
int ValidateRequest(const Request& r);

std::string FormatRequestHeader(const Request& r);
std::string FormatAnswerHeader(int code, std::size_t length);

// Parses "ZTTS/1 <code> <length>". False when the line is not an answer.
bool ParseAnswerHeader(std::string_view line, int& code, unsigned long long& length);

} // namespace tts
