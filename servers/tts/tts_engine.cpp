/*
 * Turns CP949 text into a wave file by driving espeak-ng. Init starts the library, and Synthesize
 * then prepares the text, sets voice and parameters, and runs espeak_Synth, which hands its
 * samples to SynthCallback on the way. The callback finds its buffer through g_current, so that
 * pointer, the voice and the parameters are shared state that only the holder of EngineLock may
 * touch. Problems met in the callback are left as flags in the Collector and become error codes
 * after espeak_Synth returns.
 */
#include "tts_engine.h"

#include "text/cp949.h"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

namespace tts {
namespace {

const Voice kVoices[] = {
    {0, "en-us", "American English, male (default voice)"},
    {100, "en-us", "American English, male"},
    {101, "en-us+f3", "American English, female"},
    {102, "en-us+m3", "American English, male, lower"},
    {200, "en", "British English, male"},
    {201, "en+f3", "British English, female"},
};

// One lock for the process, not one per engine object, because espeak-ng's state is global too.
std::mutex& EngineLock() {
    static std::mutex m;
    return m;
}

// Collects samples of the running synthesis. Only touched under the engine lock.
struct Collector {
    std::string* out = nullptr;
    std::size_t limit = 0;
    int gainPercent = 100; // extra gain above espeak-ng's own volume range
    bool overflow = false;
    bool nomem = false;
};

void PutLe16(std::string& s, std::uint16_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}
void PutLe32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The synthesis in progress; set and cleared under the engine lock.
Collector* g_current = nullptr;

// Returns 0 to go on and 1 to stop the synthesis. A null wav marks the end of the synthesis and
// carries no samples.
int SynthCallback(short* wav, int numsamples, espeak_EVENT*) {
    Collector* c = g_current;
    if (!c) return 1;
    if (!wav || numsamples <= 0) return 0;
    std::size_t bytes = static_cast<std::size_t>(numsamples) * 2;
    // Tested before anything is appended, so the buffer cannot grow past the limit; the block that
    // would cross it is dropped whole.
    if (c->out->size() + bytes > c->limit) {
        c->overflow = true;
        return 1;
    }
    // The caller is C code, so an exception must not leave the callback.
    try {
        for (int i = 0; i < numsamples; ++i) {
            int v = wav[i];
            // With gain 150 a sample of 20000 becomes 30000, while 30000 would be 45000 and is
            // held at 32767 instead of wrapping to a negative value.
            if (c->gainPercent != 100) v = std::clamp(v * c->gainPercent / 100, -32768, 32767);
            PutLe16(*c->out, static_cast<std::uint16_t>(static_cast<std::int16_t>(v)));
        }
    } catch (const std::bad_alloc&) {
        c->nomem = true;
        return 1;
    }
    return 0;
}

// espeak-ng asks this before it plays the file of an <audio> element; 1 tells it to speak
// the element's text instead, so the engine never opens (or converts) a file itself.
int RefuseAudioFiles(int, const char*, const char*) {
    return 1;
}

bool IsMarkupSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// A voice name as the speaker map and espeak-ng's own voices spell them ("en-us+f3").
bool IsPlainVoiceName(std::string_view v) {
    // Dots and slashes are refused, as they could turn the name into a path; an empty name passes.
    for (char c : v)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
              c == '+' || c == '_'))
            return false;
    return true;
}

} // namespace

bool CTtsEngine::SsmlNamesResource(std::string_view ssml) {
    // Resumes right after each "<", not after its ">", so a "<" inside a quoted value or a comment
    // is looked at as a tag too.
    for (std::size_t lt = ssml.find('<'); lt != std::string_view::npos; lt = ssml.find('<', lt + 1)) {
        std::size_t gt = ssml.find('>', lt + 1);
        std::string tag =
            Lower(ssml.substr(lt + 1, gt == std::string_view::npos ? std::string_view::npos : gt - lt - 1));
        // Skips the "/" of a closing tag, so "</audio>" counts like "<audio>".
        std::size_t i = tag.empty() || tag[0] != '/' ? 0 : 1;
        std::size_t nameEnd = i;
        while (nameEnd < tag.size() && !IsMarkupSpace(tag[nameEnd]) && tag[nameEnd] != '/')
            ++nameEnd;
        const std::string name = tag.substr(i, nameEnd - i);
        if (name == "audio") return true;
        // Attributes: a name after blanks, then optionally "=" and a quoted value.
        for (std::size_t k = nameEnd; k < tag.size(); ++k) {
            if (!IsMarkupSpace(tag[k - 1]) || IsMarkupSpace(tag[k])) continue;
            std::size_t e = k;
            while (e < tag.size() && !IsMarkupSpace(tag[e]) && tag[e] != '=' && tag[e] != '/')
                ++e;
            const std::string attr = tag.substr(k, e - k);
            if (attr == "src" || attr == "xml:base") return true;
            if (name == "voice" && attr == "name") {
                std::size_t q = e;
                while (q < tag.size() && IsMarkupSpace(tag[q]))
                    ++q;
                if (q < tag.size() && tag[q] == '=') ++q;
                while (q < tag.size() && IsMarkupSpace(tag[q]))
                    ++q;
                if (q < tag.size() && (tag[q] == '"' || tag[q] == '\'')) {
                    // Without a closing quote the rest of the tag is taken as the name.
                    std::size_t close = tag.find(tag[q], q + 1);
                    if (!IsPlainVoiceName(tag.substr(q + 1, close == std::string::npos ? std::string::npos
                                                                                       : close - q - 1)))
                        return true;
                }
            }
            // Goes on after the attribute's name, not after its value, so words inside a quoted
            // value are tested as attribute names as well.
            k = e;
        }
        if (gt == std::string_view::npos) break;
    }
    return false;
}

const Voice* FindVoice(int speaker) {
    for (const Voice& v : kVoices)
        if (v.speaker == speaker) return &v;
    return nullptr;
}

const Voice* VoiceTable(std::size_t& count) {
    count = std::size(kVoices);
    return kVoices;
}

std::string WaveHeader(std::uint32_t sampleRate, std::uint32_t dataBytes) {
    std::string h;
    h.reserve(44);
    h += "RIFF";
    // The RIFF size leaves out the first 8 bytes: 44 - 8 = 36, plus the samples.
    PutLe32(h, 36 + dataBytes);
    h += "WAVEfmt ";
    PutLe32(h, 16);
    PutLe16(h, 1); // PCM
    PutLe16(h, 1); // mono
    PutLe32(h, sampleRate);
    PutLe32(h, sampleRate * 2);
    PutLe16(h, 2);  // block align
    PutLe16(h, 16); // bits per sample
    h += "data";
    PutLe32(h, dataBytes);
    return h;
}

std::string CTtsEngine::PrepareText(std::string_view textCp949) {
    std::string clean(textCp949);
    // Control bytes (a NUL would end the text early) become spaces. They are below every
    // CP949 trail byte, so no double-byte character is split.
    for (char& ch : clean) {
        unsigned char u = static_cast<unsigned char>(ch);
        if ((u < 0x20 && u != '\n' && u != '\t') || u == 0x7F) ch = ' ';
    }
    return Cp949ToUtf8(clean);
}

bool CTtsEngine::Init(std::string& error) {
    std::lock_guard<std::mutex> lock(EngineLock());
    // On success the return value is the sample rate in Hz. DONT_EXIT makes missing data come back
    // as an error rather than end the process.
    int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (rate <= 0) {
        error = "espeak-ng could not start (is espeak-ng-data installed?)";
        return false;
    }
    m_nSampleRate = rate;
    espeak_SetSynthCallback(SynthCallback);
    espeak_SetUriCallback(RefuseAudioFiles);
    for (const Voice& v : kVoices) {
        if (espeak_SetVoiceByName(v.voiceName) != EE_OK) {
            error = std::string("espeak-ng has no voice ") + v.voiceName;
            // m_bReady is still false, so Shutdown would not do this.
            espeak_Terminate();
            return false;
        }
    }
    m_bReady = true;
    return true;
}

void CTtsEngine::Shutdown() {
    std::lock_guard<std::mutex> lock(EngineLock());
    // Makes a second call, or one after a failed Init, do nothing.
    if (m_bReady) espeak_Terminate();
    m_bReady = false;
}

int CTtsEngine::Synthesize(const Request& req, std::string_view textCp949, std::string& wave) {
    if (ValidateRequest(req) != kOk || textCp949.size() != req.textLength) return kParameterError;
    const Voice* voice = FindVoice(req.speaker);
    if (!voice) return kSpeakerError;
    std::string text;
    try {
        text = PrepareText(textCp949);
    } catch (const std::bad_alloc&) {
        return kMemoryError;
    }
    if (text.find_first_not_of(" \t\n") == std::string::npos) return kTextError;
    if (req.textFormat == kTextSsml && SsmlNamesResource(text)) return kSsmlError;

    unsigned flags = espeakCHARS_UTF8;
    if (req.textFormat == kTextSsml) flags |= espeakSSML;
    if (req.textFormat == kTextPhonemes) flags |= espeakPHONEMES;

    // 100 is espeak-ng's normal rate of 175 words a minute; above 450 espeak-ng speeds
    // up with libsonic, so 400 (700 words a minute) is still faster than 300.
    int rate = std::max(espeakRATE_NORMAL * req.speed / 100, espeakRATE_MINIMUM);
    int pitch = std::clamp(req.pitch / 2, 0, 100); // 100 -> espeak-ng's middle pitch 50
    int volume = std::min(req.volume, 200);        // espeak-ng's amplitude 0..200
    // Volume 300 gives amplitude 200 and gain 150; up to 200 espeak-ng does the scaling alone.
    int gain = req.volume > 200 ? req.volume * 100 / 200 : 100;

    std::string pcm;
    Collector c;
    c.out = &pcm;
    // Leaves room for the header, so header and samples together stay within kMaxWaveBytes.
    c.limit = kMaxWaveBytes - 44;
    c.gainPercent = gain;

    // Taken only now, so checking and converting one text does not hold up another request's
    // synthesis.
    std::lock_guard<std::mutex> lock(EngineLock());
    if (!m_bReady) return kAbnormalError;
    // Voice and parameters outlive a call inside espeak-ng, so each request sets them all again.
    if (espeak_SetVoiceByName(voice->voiceName) != EE_OK) return kSpeakerError;
    espeak_SetParameter(espeakRATE, rate, 0);
    espeak_SetParameter(espeakPITCH, pitch, 0);
    espeak_SetParameter(espeakVOLUME, volume, 0);
    espeak_SetParameter(espeakPUNCTUATION,
                        req.textFormat == kTextPunctuation ? espeakPUNCT_ALL : espeakPUNCT_NONE, 0);
    g_current = &c;
    // Returns only when the synthesis is done, as Init chose synchronous mode, so c and pcm
    // outlive the callbacks. The size counts the ending NUL.
    espeak_ERROR rc =
        espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, flags, nullptr, nullptr);
    g_current = nullptr;
    // The flags are tested before rc, since they tell why the callback stopped the run.
    if (c.nomem) return kMemoryError;
    if (c.overflow) return kTextError;
    if (rc != EE_OK) return req.textFormat == kTextSsml ? kSsmlError : kAbnormalError;
    if (pcm.empty()) return kTextError;
    try {
        wave = WaveHeader(static_cast<std::uint32_t>(m_nSampleRate), static_cast<std::uint32_t>(pcm.size()));
        wave += pcm;
    } catch (const std::bad_alloc&) {
        return kMemoryError;
    }
    return kOk;
}

} // namespace tts
