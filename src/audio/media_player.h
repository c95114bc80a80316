// The two media players of the main window. A player opens one sound file (MP3 or wave)
// at a time and plays it asynchronously through the shared audio output; pages poll its
// position from their timers. Anything held in memory is written to a fixed temporary
// file in the working folder first ("play1"/"play2" for data files and recordings by
// slot, "play" for speech).
//
// m_bPlaying is set by Play and cleared only by Stop and Close: it stays set after Pause
// and after the end of the media, so the end is found by comparing GetPosition with
// m_nLength.
#pragma once
#include <cstddef>
#include <filesystem>
#include <memory>
#include <vector>

class CPlayback;
class CZeDataFile;
class CZeRecBuffer;
struct SpeechBuffer;

class CKsMCIPlayer {
public:
    CKsMCIPlayer();
    virtual ~CKsMCIPlayer();
    CKsMCIPlayer(const CKsMCIPlayer&) = delete;
    CKsMCIPlayer& operator=(const CKsMCIPlayer&) = delete;

    // Closes, then opens path as MP3 (mpeg nonzero) or wave data and reads its length
    // into m_nLength. 0 with the player closed when the file cannot be decoded.
    int OpenFile(const std::filesystem::path& path, int mpeg);
    // Stops and closes the open file; anything reading it has finished when this returns.
    void Close();
    // Plays from the current position to the end, asynchronously. 0 when nothing is open.
    int Play(int flags = 0);
    // Holds the sound; m_bPlaying stays set, so the next Play resumes from here.
    int Pause();
    // Stops and keeps the position; does nothing unless m_bPlaying.
    int Stop();
    // Moves to ms (clamped to the length); a sounding file falls silent until the next
    // Play. 0 when nothing is open.
    int SeekTo(int ms);
    int SeekToStart();
    // Milliseconds from the start of the file; 0 when nothing is open.
    unsigned GetPosition() const;
    // 0 to 100; 0 when nothing is open.
    int GetVolume() const;

    int m_nDeviceId = -1;    // -1 when nothing is open
    unsigned m_nLength = 0;  // milliseconds, read when the file is opened
    int m_bPlaying = 0;

private:
    std::unique_ptr<CPlayback> m_playback;
    int m_nVolume = 1000; // device range 0 to 1000
};

class CZeMCIPlayer : public CKsMCIPlayer {
public:
    // The bytes of a lesson data block, written to "play<slot>" and opened as MP3.
    int OpenDataFile(const void* data, size_t size, int slot);
    int OpenDataFile(const std::vector<char>& bytes, int slot) {
        return OpenDataFile(bytes.data(), bytes.size(), slot);
    }
    // A lesson data block (the native speaker's audio), written to "play<slot>".
    int OpenDataFile(const CZeDataFile& dataFile, int slot);
    // A learner's recording, written to "play<slot>" and opened as MP3; 0 when the
    // buffer is empty or the file cannot be written.
    int OpenRecBuffer(const CZeRecBuffer& buffer, int slot);
    // A sound in memory (speech is wave data: mpeg 0), written to "play" and opened.
    int OpenBuffer(const void* data, size_t size, int mpeg);
    int OpenBuffer(const SpeechBuffer& buffer, int mpeg);
    int OpenBuffer(const std::vector<char>& bytes, int mpeg) {
        return OpenBuffer(bytes.data(), bytes.size(), mpeg);
    }

    // The folder of the temporary files: the program's working folder unless set.
    void SetWorkFolder(const std::filesystem::path& folder) { m_workFolder = folder; }
    std::filesystem::path WorkFolder() const;
    std::filesystem::path SlotPath(int slot) const;   // "play<slot>"
    std::filesystem::path BufferPath() const;         // "play"

private:
    int WriteAndOpen(const std::filesystem::path& path, const void* data, size_t size, int mpeg);
    std::filesystem::path m_workFolder;
};

// Writes size bytes to path (created or truncated); false on any failure.
bool WriteWholeFile(const std::filesystem::path& path, const void* data, size_t size);
