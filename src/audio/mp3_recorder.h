// The recorder: captured PCM is encoded to MP3 as it arrives (on the capture thread)
// and appended to a file. One recording at a time goes to "rec" in the working folder.
//
// A failed encode or write on the capture thread is remembered; Close then reports it
// and removes the file, so a cut take is never read back as a good one.
#pragma once
#include "audio/mp3_encoder.h"
#include "audio/record_wave.h"

#include <atomic>
#include <filesystem>
#include <memory>

class CMP3Recorder : public ISyncWave {
public:
    CMP3Recorder();
    ~CMP3Recorder() override;
    CMP3Recorder(const CMP3Recorder&) = delete;
    CMP3Recorder& operator=(const CMP3Recorder&) = delete;

    // Opens the output file (truncate 1: emptied; 0: appended to), the capture thread
    // and the encoder stream. 1 at once when a recording is already open; 0 when any
    // part fails (nothing is left open then).
    int Open(const std::filesystem::path& path, int truncate);
    // Starts capture; 1 when there is no capture thread or it already captures.
    int Start();
    // Stops capture (bounded wait); 0 without a capture thread or when not capturing.
    int Stop();
    // Stops, ends the capture thread (every captured byte is encoded by then), drains
    // the encoder into the file and closes it. 0 when the recording could not be written
    // whole: the file is then removed. 1 otherwise, and when nothing was open.
    int Close();

    CRecordWave* m_pWave = nullptr; // owned; null when no recording is open
    CMP3Encoder m_encoder;

    // ISyncWave
    void OnWaveStart() override {}
    void OnWaveStop() override {}
    void OnWaveData(const void* data, unsigned bytes) override;
    int OnWaveQuery(int, int) override { return 0; }

    static constexpr unsigned kOutBufferSize = 1048576;

private:
    bool Append(const unsigned char* data, unsigned bytes);

    int m_fd = -1;
    std::filesystem::path m_path;
    std::unique_ptr<unsigned char[]> m_pOutBuf;
    std::atomic<bool> m_bFailed{false};
    bool m_bEncoded = false; // the encoder has been given samples (capture thread, read after Quit)
};

class CZeRecorder : public CMP3Recorder {
public:
    // Closes any recording, then opens "rec" in the working folder, emptied.
    int OpenRecording();
    // The folder of "rec": the program's working folder unless set.
    void SetWorkFolder(const std::filesystem::path& folder) { m_workFolder = folder; }
    std::filesystem::path RecordingPath() const;

private:
    std::filesystem::path m_workFolder;
};
