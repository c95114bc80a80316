/*
 * Plays a sound file through the shared output and reports its position in milliseconds.
 * CKsMCIPlayer drives one CPlayback, in which a feeder thread decodes, converts to 44100 Hz stereo
 * and fills a ring that the device thread empties. The position comes from the frames the device
 * has taken, not from how far the decoder has read. CZeMCIPlayer writes data from memory to a file
 * in its work folder and opens that. A halt comes before each restart, seek or close, because the
 * feeder must not be running then.
 */
#include "audio/media_player.h"

#include "settings/work_folder.h"
#include "decode/audio_decoder.h"
#include "audio/audio_output.h"
#include "audio/rec_buffer.h"
#include "audio/speech_buffer.h"
#include "data/data_file.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

// One open file: its decoder, the ring that a feeder thread fills with 44100 Hz stereo
// frames, and the position bookkeeping. The feeder runs only between Begin and Halt; the
// user-interface thread touches the decoder only while it is not running.
class CPlayback : public CAudioSource {
public:
    explicit CPlayback(std::unique_ptr<CAudioDecoder> decoder)
        : m_decoder(std::move(decoder)), m_ring(16384) {}
    ~CPlayback() override { Halt(); }

    uint64_t TotalFrames() const { return m_decoder->Frames(); }
    int Rate() const { return m_decoder->Rate(); }
    bool Running() const { return m_running; }

    // Plays from the stored position.
    void Begin() {
        // Halt first: Seek and Clear need both the feeder and the device callback to be off this
        // object. After a pause this also saves the position reached, so playing resumes there.
        Halt();
        m_decoder->Seek(m_posFrame);
        m_ring.Clear();
        m_consumed.store(0);
        m_eof.store(false);
        m_paused.store(false);
        m_stop.store(false);
        m_startFrame = m_posFrame;
        m_running = true;
        m_feeder = std::thread([this] { Feed(); });
        CAudioOutput& out = CAudioOutput::Instance();
        if (out.Start()) out.AddSource(this);
    }

    // Silences the file and keeps the position it had reached.
    void Halt() {
        if (!m_running) return;
        // Unregister first, so that the device takes no more frames and the position read next is
        // final; only then stop the feeder. Frames left in the ring are dropped, and the next
        // Begin decodes them again from m_posFrame.
        CAudioOutput::Instance().RemoveSource(this);
        m_posFrame = PlayingFrame();
        m_stop.store(true);
        if (m_feeder.joinable()) m_feeder.join();
        m_running = false;
    }

    void Pause() {
        // A paused source gives the device nothing, so the position stands still while the feeder
        // fills the ring and then waits.
        if (m_running) m_paused.store(true);
    }

    void SetFrame(uint64_t frame) {
        Halt();
        m_posFrame = std::min(frame, TotalFrames());
    }

    uint64_t Frame() const { return m_running ? PlayingFrame() : m_posFrame; }

    void MixInto(int32_t* acc, int frames) override {
        if (m_paused.load(std::memory_order_acquire)) return;
        size_t n = m_ring.MixInto(acc, size_t(frames));
        // Counts just the frames really taken: when the ring runs dry the position does not run
        // ahead of the sound.
        m_consumed.fetch_add(n, std::memory_order_release);
    }

private:
    uint64_t PlayingFrame() const {
        uint64_t total = TotalFrames();
        // Read the end flag before the ring: once the feeder is done and the device has
        // taken everything, the position is the end exactly.
        bool eof = m_eof.load(std::memory_order_acquire);
        if (eof && m_ring.Available() == 0) return total;
        // Output frames are turned back into file frames: at 22050 Hz, 44100 frames taken are
        // 22050 frames of the file, one second.
        uint64_t played = m_consumed.load(std::memory_order_acquire) * uint64_t(Rate()) / kOutputRate;
        return std::min(total, m_startFrame + played);
    }

    void Feed() {
        const size_t kChunk = 4096;
        const int channels = m_decoder->Channels();
        SDL_AudioStream* cvt = nullptr;
        if (Rate() != kOutputRate)
            cvt = SDL_NewAudioStream(AUDIO_S16SYS, kOutputChannels, Rate(), AUDIO_S16SYS,
                                     kOutputChannels, kOutputRate);
        std::vector<int16_t> in(kChunk * 2), stereo(kChunk * 2), pending;
        size_t pendingFrames = 0, pendingDone = 0;
        bool decoderDone = false;
        while (!m_stop.load()) {
            // pending holds what did not fit in the ring. While the ring is full the loop sleeps 5
            // ms at a time and looks at m_stop again, so Halt need not wait for the device to make
            // room.
            if (pendingDone < pendingFrames) {
                pendingDone += m_ring.Write(&pending[pendingDone * 2], pendingFrames - pendingDone);
                if (pendingDone < pendingFrames) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    continue;
                }
            }
            if (decoderDone) {
                // Set only once the last pending frames are in the ring, so that the end flag and
                // an empty ring together mean everything was taken.
                m_eof.store(true, std::memory_order_release);
                break;
            }
            size_t got = m_decoder->Read(in.data(), kChunk);
            pendingFrames = pendingDone = 0;
            if (got == 0) {
                decoderDone = true;
                if (cvt) {
                    // The converter can hold back some frames; the flush releases them, and the
                    // next pass writes them out before the end is flagged.
                    SDL_AudioStreamFlush(cvt);
                    Drain(cvt, pending, pendingFrames);
                }
                continue;
            }
            const int16_t* src = in.data();
            if (channels == 1) {
                for (size_t i = 0; i < got; ++i) stereo[i * 2] = stereo[i * 2 + 1] = in[i];
                src = stereo.data();
            }
            if (cvt) {
                if (SDL_AudioStreamPut(cvt, src, int(got * 4)) != 0) {
                    decoderDone = true; // the converter failed: end the sound here
                    continue;
                }
                Drain(cvt, pending, pendingFrames);
            } else {
                pending.assign(src, src + got * 2);
                pendingFrames = got;
            }
        }
        if (cvt) SDL_FreeAudioStream(cvt);
    }

    static void Drain(SDL_AudioStream* cvt, std::vector<int16_t>& pending, size_t& frames) {
        int avail = SDL_AudioStreamAvailable(cvt);
        if (avail <= 0) {
            frames = 0;
            return;
        }
        pending.resize(size_t(avail) / sizeof(int16_t) + 2);
        int got = SDL_AudioStreamGet(cvt, pending.data(), avail);
        frames = got > 0 ? size_t(got) / (sizeof(int16_t) * kOutputChannels) : 0;
    }

    std::unique_ptr<CAudioDecoder> m_decoder;
    CFrameRing m_ring;
    std::thread m_feeder;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_eof{false};
    std::atomic<bool> m_paused{false};
    std::atomic<uint64_t> m_consumed{0}; // output frames the device has taken
    uint64_t m_startFrame = 0;
    uint64_t m_posFrame = 0;
    bool m_running = false;
};

namespace {
std::atomic<int> g_nextDeviceId{1};
}

CKsMCIPlayer::CKsMCIPlayer() = default;

CKsMCIPlayer::~CKsMCIPlayer() { Close(); }

int CKsMCIPlayer::OpenFile(const fs::path& path, int mpeg) {
    Close();
    std::unique_ptr<CAudioDecoder> decoder;
    try {
        decoder = OpenAudioDecoder(path, mpeg);
    } catch (...) {
        decoder.reset();
    }
    if (!decoder) return 0;
    m_playback = std::make_unique<CPlayback>(std::move(decoder));
    // 66150 frames at 44100 Hz give 1500 ms; the product is formed in 64 bits and the result
    // capped to fit unsigned.
    uint64_t ms = m_playback->TotalFrames() * 1000 / uint64_t(m_playback->Rate());
    m_nLength = unsigned(std::min<uint64_t>(ms, UINT_MAX));
    m_nDeviceId = g_nextDeviceId.fetch_add(1);
    if (m_nDeviceId <= 0) m_nDeviceId = g_nextDeviceId = 1;
    return 1;
}

void CKsMCIPlayer::Close() {
    if (m_nDeviceId == -1) return;
    Stop();
    m_playback.reset(); // halts the feeder and closes the file
    m_nDeviceId = -1;
    m_bPlaying = 0;
}

int CKsMCIPlayer::Play(int) {
    if (m_nDeviceId == -1) return 0;
    // Stop keeps the position reached and Begin starts from it, so Play also serves as resume
    // after Pause.
    Stop();
    m_playback->Begin();
    m_bPlaying = 1;
    return 1;
}

int CKsMCIPlayer::Pause() {
    if (m_bPlaying && m_playback) m_playback->Pause();
    return 1;
}

int CKsMCIPlayer::Stop() {
    if (m_bPlaying) {
        if (m_playback) m_playback->Halt();
        m_bPlaying = 0;
    }
    return 1;
}

int CKsMCIPlayer::SeekTo(int ms) {
    if (m_nDeviceId == -1) return 0;
    // Rounded up, so that the position read back is the one asked for.
    uint64_t frame = (uint64_t(std::max(ms, 0)) * uint64_t(m_playback->Rate()) + 999) / 1000;
    // At 44100 Hz, 1 ms becomes frame 45, which reads back as 1 ms; frame 44 would read back as 0.
    // SetFrame also halts the sound, so Play has to be called to hear it again.
    m_playback->SetFrame(frame);
    return 1;
}

int CKsMCIPlayer::SeekToStart() {
    if (m_nDeviceId == -1) return 0;
    m_playback->SetFrame(0);
    return 1;
}

unsigned CKsMCIPlayer::GetPosition() const {
    if (m_nDeviceId == -1) return 0;
    uint64_t ms = m_playback->Frame() * 1000 / uint64_t(m_playback->Rate());
    return unsigned(std::min<uint64_t>(ms, UINT_MAX));
}

int CKsMCIPlayer::GetVolume() const {
    if (m_nDeviceId == -1) return 0;
    return m_nVolume / 10;
}

// ---- CZeMCIPlayer ----

bool WriteWholeFile(const fs::path& path, const void* data, size_t size) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const char* p = static_cast<const char*>(data);
    bool ok = true;
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        // An interrupted write is tried again, and a short one goes on from where it stopped.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        size -= size_t(n);
    }
    if (::close(fd) != 0) ok = false;
    return ok;
}

fs::path CZeMCIPlayer::WorkFolder() const {
    return m_workFolder.empty() ? GetWorkFolder() : m_workFolder;
}

fs::path CZeMCIPlayer::SlotPath(int slot) const { return WorkFolder() / ("play" + std::to_string(slot)); }

fs::path CZeMCIPlayer::BufferPath() const { return WorkFolder() / "play"; }

int CZeMCIPlayer::WriteAndOpen(const fs::path& path, const void* data, size_t size, int mpeg) {
    Close(); // the player no longer reads the file that is rewritten now
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    // A folder that could not be made shows up here as a failed open, so ec is not looked at.
    if (!WriteWholeFile(path, data, size)) return 0;
    return OpenFile(path, mpeg);
}

int CZeMCIPlayer::OpenDataFile(const void* data, size_t size, int slot) {
    return WriteAndOpen(SlotPath(slot), data, size, 1);
}

int CZeMCIPlayer::OpenDataFile(const CZeDataFile& dataFile, int slot) {
    // A negative size counts as empty; cast directly it would become a huge size_t.
    return OpenDataFile(dataFile.GetData(), size_t(std::max(dataFile.GetSize(), 0)), slot);
}

int CZeMCIPlayer::OpenRecBuffer(const CZeRecBuffer& buffer, int slot) {
    Close();
    // An empty recording is refused before anything is written, and the player stays closed.
    if (buffer.m_pData == nullptr || buffer.m_nSize <= 0) return 0;
    fs::path path = SlotPath(slot);
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (!buffer.SaveToFile(path)) return 0;
    return OpenFile(path, 1);
}

int CZeMCIPlayer::OpenBuffer(const void* data, size_t size, int mpeg) {
    return WriteAndOpen(BufferPath(), data, size, mpeg);
}

int CZeMCIPlayer::OpenBuffer(const SpeechBuffer& buffer, int mpeg) {
    // Without data the size is 0, so the pointer is not read and the file is written empty.
    return OpenBuffer(buffer.m_pData, buffer.HasData() ? size_t(buffer.m_nSize) : 0, mpeg);
}
