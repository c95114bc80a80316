/*
 * Records captured sound straight into an MP3 file. Open prepares the file, the capture thread and
 * the encoder; between Start and Stop that thread calls OnWaveData, which encodes each block and
 * appends it; Close drains and finishes the file. The encoder, the output buffer and the
 * descriptor have no lock: the capture thread uses them until Quit has joined it, and only then
 * does Close touch them.
 */
#include "audio/mp3_recorder.h"

#include "settings/work_folder.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

CMP3Recorder::CMP3Recorder() : m_pOutBuf(new unsigned char[kOutBufferSize]) {}

CMP3Recorder::~CMP3Recorder() { Close(); }

int CMP3Recorder::Open(const fs::path& path, int truncate) {
    if (m_pWave) return 1;
    int flags = O_RDWR | O_CREAT | O_CLOEXEC | (truncate ? O_TRUNC : O_APPEND);
    m_fd = ::open(path.c_str(), flags, 0644);
    if (m_fd < 0) return 0;
    m_path = path;
    m_bFailed.store(false);
    m_bEncoded = false;
    // 20 blocks of 4096 bytes are 81920 bytes, about 0.46 s of 16-bit stereo at 44100 Hz. The
    // thread captures nothing before Start, so the encoder can still be set up after it.
    m_pWave = CreateCaptureThread(this, 20, 4096);
    if (!m_pWave || !m_encoder.Init(32, 44100, 0)) {
        ::close(m_fd);
        m_fd = -1;
        delete m_pWave;
        m_pWave = nullptr;
        return 0;
    }
    return 1;
}

int CMP3Recorder::Start() {
    if (!m_pWave || m_pWave->m_bCapturing.load()) return 1;
    return m_pWave->StartCapture();
}

int CMP3Recorder::Stop() {
    if (!m_pWave || !m_pWave->m_bCapturing.load()) return 0;
    return m_pWave->StopCapture();
}

int CMP3Recorder::Close() {
    if (!m_pWave) return 1;
    Stop();
    m_pWave->Quit(); // the capture thread has delivered and encoded everything
    delete m_pWave;
    m_pWave = nullptr;
    // What the encoder still holds (less than a frame of sound) goes into the file as
    // whole frames. A recording that never produced a sample stays empty.
    if (m_bEncoded && !m_bFailed.load()) {
        // In and out: the buffer's capacity going in, the bytes to append coming back.
        unsigned bytes = kOutBufferSize;
        if (m_encoder.Flush(m_pOutBuf.get(), &bytes) != 0 || !Append(m_pOutBuf.get(), bytes))
            m_bFailed.store(true);
    }
    m_encoder.CloseStream();
    bool ok = !m_bFailed.load();
    if (m_fd >= 0) {
        // close can report a write error that the earlier writes did not, so its result counts
        // too.
        if (::close(m_fd) != 0) ok = false;
        m_fd = -1;
    }
    if (!ok) {
        std::error_code ec;
        // Only a regular file is removed; a path that names a device, for example, is left alone.
        if (fs::is_regular_file(m_path, ec)) fs::remove(m_path, ec);
    }
    return ok ? 1 : 0;
}

bool CMP3Recorder::Append(const unsigned char* data, unsigned bytes) {
    while (bytes > 0) {
        // write may take only part of the data, so the loop goes on with the rest. A result of 0
        // counts as failure, or the loop might never end.
        ssize_t n = ::write(m_fd, data, bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        bytes -= unsigned(n);
    }
    return true;
}

void CMP3Recorder::OnWaveData(const void* data, unsigned bytes) {
    // After the first failure later blocks are dropped, as Close will discard the file anyway.
    if (bytes == 0 || m_bFailed.load(std::memory_order_relaxed)) return;
    unsigned out = kOutBufferSize;
    // Bytes become 16-bit values: a block of 4096 bytes holds 2048.
    int rc = m_encoder.EncodeChunk(static_cast<const int16_t*>(data), bytes / 2, m_pOutBuf.get(), &out);
    m_bEncoded = true;
    if (rc != 0 || !Append(m_pOutBuf.get(), out)) m_bFailed.store(true);
}

int CZeRecorder::OpenRecording() {
    // Needed because Open returns 1 at once while a recording is open and would carry on with the
    // old one.
    Close();
    fs::path path = RecordingPath();
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    return Open(path, 1);
}

fs::path CZeRecorder::RecordingPath() const {
    return (m_workFolder.empty() ? GetWorkFolder() : m_workFolder) / "rec";
}
