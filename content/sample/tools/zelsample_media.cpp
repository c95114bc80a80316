// zelsample-media SOURCE_DAY OUT_DAY [--espeak PROGRAM] [--lame PROGRAM]
//
// Makes the media of one day of the sample course and writes the lesson sources that
// zelpack builds from:
//  - VS: a picture per word (drawn here);
//  - LS: per topic, the listening audio (each sentence spoken by espeak-ng, joined with
//    pauses, encoded to MP3 by lame), each sentence's start and end measured from the
//    joined audio, and a picture;
//  - SS: per sentence, the whole sentence and its marked part as MP3;
//  - WS: the reading passage as the check-up audio.
// Media land in OUT_DAY/media; OUT_DAY/VS.json ... name them relative to OUT_DAY.
#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "font5x7.h"

// Turns the four lesson sources of one day into media files and rewritten lesson files. main loads
// the JSON objects, the Make functions walk them and add paths and times in place, and the objects
// are saved only after the last media file is made. Audio goes from text through Speak to a Pcm
// buffer, is joined with silence, then goes through EncodeMp3; pictures go from DrawCard to
// WriteBmp. Speak and EncodeMp3 reuse fixed file names in the work folder, so the steps must run
// one after another. An error ends the process through Fail.
extern char** environ;

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Program names or paths for Run. main replaces them from the options before the first program is
// started.
std::string g_espeak = "espeak-ng";
std::string g_lame = "lame";

// Exits without unwinding the stack, so the work folder and any media already written stay on
// disk. Because it never returns, functions such as ReadWav can end with a call to it and need no
// return value.
[[noreturn]] void Fail(const std::string& what) {
    std::cerr << "zelsample-media: " << what << "\n";
    std::exit(1);
}

json ReadJson(const fs::path& p) {
    std::ifstream in(p);
    if (!in) Fail("cannot read " + p.string());
    // With exceptions turned off, a syntax error gives a discarded value. A top-level array is
    // refused too, because the callers look up their lists by key.
    json j = json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.is_object()) Fail(p.string() + ": not a JSON object");
    return j;
}

void WriteJson(const fs::path& p, const json& j) {
    std::ofstream out(p);
    out << j.dump(1) << "\n";
    // Checked once at the end: a stream that could not be opened stays failed through the write,
    // so this test covers both cases.
    if (!out) Fail("cannot write " + p.string());
}

// Runs a program with arguments (no shell); true when it exits with 0.
bool Run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    // The pointers borrow the strings in args, which must outlive the spawn. Each string arrives
    // as one argument, so spaces and quotes in a sentence need no escaping.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    // posix_spawnp finds the end of the argument list by this null pointer.
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    // Waits for the child, so its output file is complete when the caller opens it.
    if (waitpid(pid, &status, 0) != pid) return false;
    // A child ended by a signal has no exit code and counts as failed.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Removes every "<B>" and "</B>" but keeps the words between them, so the marks are not spoken.
std::string StripMarks(std::string s) {
    for (const char* tag : {"<B>", "</B>"})
        for (size_t p; (p = s.find(tag)) != std::string::npos;) s.erase(p, std::strlen(tag));
    return s;
}

// Returns the text between the first "<B>" and the first "</B>", or an empty string when either is
// missing or they are in the wrong order. For "I <B>like</B> tea", a is 2 and b is 9, so 4
// characters from position 5 give "like".
std::string MarkedPart(const std::string& s) {
    size_t a = s.find("<B>"), b = s.find("</B>");
    if (a == std::string::npos || b == std::string::npos || b < a) return {};
    return s.substr(a + 3, b - a - 3);
}

// --- audio ---------------------------------------------------------------------------

struct Pcm {
    // Samples per second. Joined tracks overwrite this default with the rate of their first spoken
    // clip.
    int rate = 22050;
    std::vector<int16_t> samples;  // mono
};

// Wave files store numbers with the low byte first. The top byte is widened to unsigned before the
// shift, since 24 places could push it into the sign bit of an int.
uint32_t Le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Walks the chunks of the file until it reaches the samples. The format chunk must come before the
// data chunk, since channels and bits start at 0 and the data branch accepts only 1 and 16.
Pcm ReadWav(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) || std::memcmp(b.data() + 8, "WAVE", 4))
        Fail(p.string() + ": not a wave file");
    Pcm pcm;
    int channels = 0, bits = 0;
    // The first chunk follows the 12 bytes of "RIFF", size and "WAVE".
    size_t pos = 12;
    while (pos + 8 <= b.size()) {
        uint32_t len = Le32(&b[pos + 4]);
        size_t body = pos + 8;
        // Bytes really left in the file after the chunk header. Lengths stated in the file are
        // checked against this before anything is read.
        size_t avail = b.size() - body;
        if (!std::memcmp(&b[pos], "fmt ", 4) && len >= 16 && avail >= 16) {
            channels = Le16(&b[body + 2]);
            pcm.rate = static_cast<int>(Le32(&b[body + 4]));
            bits = Le16(&b[body + 14]);
        } else if (!std::memcmp(&b[pos], "data", 4)) {
            if (channels != 1 || bits != 16) Fail(p.string() + ": expected 16-bit mono");
            // A data length larger than the file is cut to what is there, and an odd last byte is
            // dropped by the division.
            size_t n = std::min<size_t>(len, avail) / 2;
            pcm.samples.resize(n);
            for (size_t i = 0; i < n; ++i) pcm.samples[i] = static_cast<int16_t>(Le16(&b[body + 2 * i]));
            return pcm;
        }
        if (len > avail) break;
        // Chunks start at even offsets, so an odd length is followed by one padding byte: a 5-byte
        // chunk takes 6.
        pos = body + len + (len & 1);
    }
    Fail(p.string() + ": no wave data");
}

// Writes the plain 44-byte header for 16-bit mono, then the samples. The RIFF size leaves out its
// own first 8 bytes, hence 36 plus the data bytes.
void WriteWav(const fs::path& p, const Pcm& pcm) {
    std::ofstream out(p, std::ios::binary);
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) out.put(static_cast<char>((v >> (8 * i)) & 255)); };
    auto u16 = [&](uint16_t v) { out.put(static_cast<char>(v & 255)); out.put(static_cast<char>(v >> 8)); };
    uint32_t bytes = static_cast<uint32_t>(pcm.samples.size() * 2);
    out.write("RIFF", 4); u32(36 + bytes); out.write("WAVEfmt ", 8); u32(16); u16(1); u16(1);
    u32(static_cast<uint32_t>(pcm.rate)); u32(static_cast<uint32_t>(pcm.rate * 2)); u16(2); u16(16);
    out.write("data", 4); u32(bytes);
    out.write(reinterpret_cast<const char*>(pcm.samples.data()), bytes);
    if (!out) Fail("cannot write " + p.string());
}

// Speaks text into PCM; trims the leading and trailing near-silence espeak-ng adds.
Pcm Speak(const std::string& text, const fs::path& work) {
    // Each call overwrites this file, so it is read into memory before the next sentence is
    // spoken.
    fs::path wav = work / "speak.wav";
    if (!Run({g_espeak, "-v", "en-us", "-s", "145", "-w", wav.string(), text}))
        Fail("espeak-ng failed on: " + text);
    Pcm pcm = ReadWav(wav);
    // Widened to int first, because the absolute value of -32768 does not fit in 16 bits.
    auto loud = [](int16_t s) { return std::abs(static_cast<int>(s)) > 300; };
    size_t a = 0, b = pcm.samples.size();
    while (a < b && !loud(pcm.samples[a])) ++a;
    while (b > a && !loud(pcm.samples[b - 1])) --b;
    // At 22050 samples per second this is 441 samples. The two lines below clamp the padding to
    // the clip, and a clip with no loud sample shrinks to at most its last 20 ms.
    size_t pad = static_cast<size_t>(pcm.rate / 50);  // keep 20 ms around the speech
    a = a > pad ? a - pad : 0;
    b = std::min(pcm.samples.size(), b + pad);
    pcm.samples = std::vector<int16_t>(pcm.samples.begin() + static_cast<long>(a), pcm.samples.begin() + static_cast<long>(b));
    return pcm;
}

// Appends zero samples. The count comes from pcm.rate, so the rate must be set first: 400 ms at
// 22050 adds 8820 samples.
void Silence(Pcm& pcm, int ms) { pcm.samples.insert(pcm.samples.end(), static_cast<size_t>(pcm.rate) * ms / 1000, 0); }

// Length so far in whole milliseconds, rounded down. The multiplication comes first to keep the
// precision: 8820 samples at 22050 give 400.
int Ms(const Pcm& pcm) { return static_cast<int>(pcm.samples.size() * 1000 / static_cast<size_t>(pcm.rate)); }

// Goes through a temporary wave file that the next call overwrites. The bit rate is fixed at 48
// kbit/s.
void EncodeMp3(const Pcm& pcm, const fs::path& mp3, const fs::path& work) {
    fs::path wav = work / "encode.wav";
    WriteWav(wav, pcm);
    if (!Run({g_lame, "--quiet", "-b", "48", wav.string(), mp3.string()})) Fail("lame failed for " + mp3.string());
}

// --- pictures --------------------------------------------------------------------------

struct Rgb { uint8_t r, g, b; };
// Gives colours an order so that they can be keys of the palette map in WriteBmp.
bool operator<(const Rgb& a, const Rgb& b) { return std::tie(a.r, a.g, a.b) < std::tie(b.r, b.g, b.b); }

// A canvas that starts white, stored row by row from the top. Set ignores points outside it, so
// shapes may run over the edge. Rect leaves out x1 and y1, so neighbouring rectangles can share a
// border value without overlapping.
struct Image {
    int w, h;
    std::vector<Rgb> px;
    Image(int w_, int h_) : w(w_), h(h_), px(static_cast<size_t>(w_ * h_), Rgb{255, 255, 255}) {}
    void Set(int x, int y, Rgb c) { if (x >= 0 && y >= 0 && x < w && y < h) px[static_cast<size_t>(y * w + x)] = c; }
    void Rect(int x0, int y0, int x1, int y1, Rgb c) { for (int y = y0; y < y1; ++y) for (int x = x0; x < x1; ++x) Set(x, y, c); }
    void Disc(int cx, int cy, int r, Rgb c) {
        for (int y = -r; y <= r; ++y) for (int x = -r; x <= r; ++x) if (x * x + y * y <= r * r) Set(cx + x, cy + y, c);
    }
};

// Takes the hue in degrees and the other two from 0 to 1. The hue is wrapped at 360, so callers
// may pass hue + 180. The whole part of h picks one of six sectors and f is the position inside
// it: hue 120 with s and v at 1 gives sector 2, f 0, and pure green.
Rgb Hsv(double h, double s, double v) {
    h = std::fmod(h, 360.0) / 60.0;
    int i = static_cast<int>(h);
    double f = h - i, p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    double r, g, b;
    switch (i) { case 0: r = v; g = t; b = p; break; case 1: r = q; g = v; b = p; break; case 2: r = p; g = v; b = t; break;
                 case 3: r = p; g = q; b = v; break; case 4: r = t; g = p; b = v; break; default: r = v; g = p; b = q; }
    return {static_cast<uint8_t>(r * 255), static_cast<uint8_t>(g * 255), static_cast<uint8_t>(b * 255)};
}

// Text in the 5 x 7 font, scaled, centred on cx.
void DrawText(Image& img, const std::string& text, int cx, int top, int scale, Rgb c) {
    // Each character takes 5 columns and a gap of 1; the gap after the last one is not counted.
    // Two characters at scale 2 are 22 pixels wide.
    int width = static_cast<int>(text.size()) * 6 * scale - scale;
    int x = cx - width / 2;
    for (char ch : text) {
        if (const Glyph5x7* g = FindGlyph(ch))
            for (int row = 0; row < 7; ++row)
                for (int col = 0; col < 5; ++col)
                    if (g->rows[row] & (0x10 >> col)) img.Rect(x + col * scale, top + row * scale, x + (col + 1) * scale, top + (row + 1) * scale, c);
        // Moves on even when the font has no glyph, so an unknown character leaves a blank of the
        // same width.
        x += 6 * scale;
    }
}

// A summer scene (sky, sun, sea with waves) in a hue of its own, and a card with the
// caption split over at most two lines.
Image DrawCard(const std::string& caption, unsigned seed) {
    Image img(240, 180);
    // The seed alone fixes the scene, so a rerun draws the same picture. Seed 1 gives hue 47, and
    // seed 8 gives 376, wrapped to 16.
    double hue = (seed * 47) % 360;
    for (int y = 0; y < 110; ++y) img.Rect(0, y, 240, y + 1, Hsv(hue, 0.25 + 0.35 * (110 - y) / 110.0, 0.95));
    // The centre lies between 40 and 199, which keeps the whole disc of radius 20 inside the
    // picture.
    img.Disc(40 + static_cast<int>(seed * 37 % 160), 38, 20, Rgb{255, 214, 64});
    for (int y = 110; y < 180; ++y) img.Rect(0, y, 240, y + 1, Hsv(200 + (seed % 20), 0.55 + 0.3 * (y - 110) / 70.0, 0.85));
    for (int k = 0; k < 3; ++k)
        for (int x = 0; x < 240; ++x) {
            int y = 118 + k * 9 + static_cast<int>(3 * std::sin((x + seed * 13 + k * 20) / 9.0));
            img.Set(x, y, Rgb{235, 245, 255});
        }
    // Caption card.
    std::vector<std::string> lines;
    std::istringstream words(caption);
    std::string w, line;
    while (words >> w) {
        // At scale 2 a character takes 12 pixels, so 216 pixels hold 18. Words of 9 and 8 letters
        // plus the space make exactly 18 and share a line. The test for an empty line keeps an
        // overlong first word from pushing a blank one.
        if (!line.empty() && (line.size() + 1 + w.size()) * 12 > 216) { lines.push_back(line); line.clear(); }
        line += (line.empty() ? "" : " ") + w;
    }
    if (!line.empty()) lines.push_back(line);
    // Words that would need a third line are left out of the picture.
    if (lines.size() > 2) lines.resize(2);
    int longest = 0;
    for (auto& l : lines) longest = std::max(longest, static_cast<int>(l.size()));
    // Wrapping cannot break a single word, so one longer than 18 characters drops the whole
    // caption to scale 1.
    int scale = longest * 12 <= 216 ? 2 : 1;
    // Two lines at scale 2 give 2 * 9 * 2 + 12 = 48, so the card runs from 68 to 116 and the text
    // starts at 74.
    int cardH = static_cast<int>(lines.size()) * 9 * scale + 12;
    img.Rect(8, 92 - cardH / 2, 232, 92 + cardH / 2, Rgb{255, 255, 255});
    int top = 92 - cardH / 2 + 6;
    for (auto& l : lines) {
        DrawText(img, l, 120, top, scale, Hsv(hue + 180, 0.8, 0.45));
        top += 9 * scale;
    }
    return img;
}

// An 8-bit BMP when the picture has at most 256 colours, else 24-bit.
void WriteBmp(const fs::path& p, const Image& img) {
    std::map<Rgb, int> palette;
    // Collecting stops at 257 colours, which is enough to know that a palette will not do.
    for (const Rgb& c : img.px) if (palette.size() <= 256) palette.emplace(c, 0);
    bool indexed = palette.size() <= 256;
    int i = 0;
    // Indexes follow the map's sorted order. The palette below is written in the same order, so
    // index and entry match.
    for (auto& [c, idx] : palette) idx = i++;
    int bpp = indexed ? 8 : 24;
    // BMP rows are padded to a multiple of 4 bytes: a 24-bit row 5 pixels wide has 15 bytes and
    // takes 16.
    int rowBytes = ((img.w * bpp / 8) + 3) & ~3;
    uint32_t palBytes = indexed ? static_cast<uint32_t>(palette.size() * 4) : 0;
    uint32_t offset = 14 + 40 + palBytes;
    uint32_t size = offset + static_cast<uint32_t>(rowBytes * img.h);
    std::ofstream out(p, std::ios::binary);
    auto u32 = [&](uint32_t v) { for (int k = 0; k < 4; ++k) out.put(static_cast<char>((v >> (8 * k)) & 255)); };
    auto u16 = [&](uint16_t v) { out.put(static_cast<char>(v & 255)); out.put(static_cast<char>(v >> 8)); };
    out.write("BM", 2); u32(size); u32(0); u32(offset);
    u32(40); u32(static_cast<uint32_t>(img.w)); u32(static_cast<uint32_t>(img.h)); u16(1); u16(static_cast<uint16_t>(bpp));
    u32(0); u32(static_cast<uint32_t>(rowBytes * img.h)); u32(2835); u32(2835);
    u32(indexed ? static_cast<uint32_t>(palette.size()) : 0); u32(0);
    // BMP stores colours as blue, green, red; a palette entry has a fourth byte of zero.
    if (indexed) for (auto& [c, idx] : palette) { out.put(static_cast<char>(c.b)); out.put(static_cast<char>(c.g)); out.put(static_cast<char>(c.r)); out.put(0); }
    std::vector<char> row(static_cast<size_t>(rowBytes), 0);
    // A positive height in the header means that the bottom row comes first.
    for (int y = img.h - 1; y >= 0; --y) {
        for (int x = 0; x < img.w; ++x) {
            const Rgb& c = img.px[static_cast<size_t>(y * img.w + x)];
            if (indexed) row[static_cast<size_t>(x)] = static_cast<char>(palette[c]);
            else { row[static_cast<size_t>(3 * x)] = static_cast<char>(c.b); row[static_cast<size_t>(3 * x + 1)] = static_cast<char>(c.g); row[static_cast<size_t>(3 * x + 2)] = static_cast<char>(c.r); }
        }
        out.write(row.data(), rowBytes);
    }
    if (!out) Fail("cannot write " + p.string());
}

// --- lessons ---------------------------------------------------------------------------

std::string Num(int i) { std::string n = std::to_string(i); return n.size() < 2 ? "0" + n : n; }

// Numbers the pictures by position from 1, so reordering the words changes which file belongs to
// which word. A missing list makes at() throw, which main reports as a bad lesson source.
void MakeVs(json& vs, const fs::path& out) {
    int i = 0;
    for (json& w : vs.at("words")) {
        ++i;
        std::string name = "media/vs_word" + Num(i) + ".bmp";
        WriteBmp(out / name, DrawCard(w.value("field1", ""), static_cast<unsigned>(i)));
        w["picture"] = name;
    }
}

void MakeLs(json& ls, const fs::path& out, const fs::path& work) {
    int t = 0;
    for (json& topic : ls.at("topics")) {
        ++t;
        Pcm all;
        bool first = true;
        for (json& s : topic.at("sentences")) {
            Pcm one = Speak(StripMarks(s.at("text").get<std::string>()), work);
            // The rate has to be known before silence can be measured, so the lead-in waits for
            // the first clip.
            if (first) { all.rate = one.rate; Silence(all, 400); first = false; }
            if (one.rate != all.rate) Fail("espeak-ng changed its sample rate");
            // Times are read from the joined track just before and after the clip is added, so
            // pauses fall outside them. A first clip of 1000 ms runs from 400 to 1400, and the
            // next one starts at 2100.
            s["start"] = Ms(all);
            all.samples.insert(all.samples.end(), one.samples.begin(), one.samples.end());
            s["end"] = Ms(all);
            Silence(all, 700);
        }
        std::string mp3 = "media/ls_topic" + Num(t) + ".mp3";
        EncodeMp3(all, out / mp3, work);
        topic["audio"] = mp3;
        topic["mp3"] = mp3;
        std::string pic = "media/ls_topic" + Num(t) + ".bmp";
        WriteBmp(out / pic, DrawCard("TOPIC " + std::to_string(t), static_cast<unsigned>(100 + t)));
        topic["picture"] = pic;
    }
}

void MakeSs(json& ss, const fs::path& out, const fs::path& work) {
    int i = 0;
    for (json& s : ss.at("sentences")) {
        ++i;
        std::string text = s.at("text").get<std::string>();
        Pcm whole = Speak(StripMarks(text), work);
        Silence(whole, 300);
        std::string a = "media/ss_sentence" + Num(i) + ".mp3";
        EncodeMp3(whole, out / a, work);
        s["audio"] = a;
        std::string part = MarkedPart(text);
        // A sentence without a marked part gets no second clip and no partAudio key.
        if (!part.empty()) {
            Pcm p = Speak(part, work);
            Silence(p, 300);
            std::string b = "media/ss_part" + Num(i) + ".mp3";
            EncodeMp3(p, out / b, work);
            s["partAudio"] = b;
        }
    }
}

void MakeWs(json& ws, const fs::path& out, const fs::path& work) {
    std::string reading = ws.value("reading", "");
    // Without a passage ws is left unchanged, and main still writes it out.
    if (reading.empty()) return;
    Pcm all;
    bool first = true;
    std::istringstream lines(reading);
    for (std::string line; std::getline(lines, line);) {
        // Blank lines, including those holding only the carriage return of a Windows line end, add
        // neither speech nor a pause.
        if (line.find_first_not_of(" \r") == std::string::npos) continue;
        Pcm one = Speak(line, work);
        if (first) { all.rate = one.rate; Silence(all, 400); first = false; }
        all.samples.insert(all.samples.end(), one.samples.begin(), one.samples.end());
        Silence(all, 800);
    }
    EncodeMp3(all, out / "media/ws_reading.mp3", work);
    ws["checkupAudio"] = "media/ws_reading.mp3";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: zelsample-media SOURCE_DAY OUT_DAY [--espeak PROGRAM] [--lame PROGRAM]\n";
        return 2;
    }
    fs::path src = argv[1], out = argv[2];
    // Options are read as pairs of name and value.
    for (int i = 3; i + 1 < argc; i += 2) {
        std::string k = argv[i];
        if (k == "--espeak") g_espeak = argv[i + 1];
        else if (k == "--lame") g_lame = argv[i + 1];
        else Fail("unknown option " + k);
    }
    std::error_code ec;
    fs::create_directories(out / "media", ec);
    fs::path work = out / "work";
    fs::create_directories(work, ec);
    if (ec) Fail("cannot create " + out.string());

    json vs = ReadJson(src / "VS.json"), ls = ReadJson(src / "LS.json"), ss = ReadJson(src / "SS.json"),
         ws = ReadJson(src / "WS.json");
    try {
        MakeVs(vs, out);
        MakeLs(ls, out, work);
        MakeSs(ss, out, work);
        MakeWs(ws, out, work);
    } catch (const std::exception& e) {
        // Catches what the JSON library throws on a missing key or a wrong type. Failed programs
        // and files exit inside Fail and never get here.
        Fail(std::string("bad lesson source: ") + e.what());
    }
    WriteJson(out / "VS.json", vs);
    WriteJson(out / "LS.json", ls);
    WriteJson(out / "SS.json", ss);
    WriteJson(out / "WS.json", ws);
    fs::remove_all(work, ec);
    return 0;
}
