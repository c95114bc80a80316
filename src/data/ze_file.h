// Lesson-file container: the 1024-byte header, the bases of the lesson records (CZeFile)
// and of the result holders (CZeUFile), and their load and save operations.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "data/archive.h"

// Header layout of a lesson file.
namespace lesson_header {
constexpr uint16_t kMagic = 0x464C;  // "LF"
constexpr uint16_t kVersion = 1;
constexpr uint32_t kSize = 1024;
constexpr size_t kMinSize = 10;  // magic, version, kind and body offset
}  // namespace lesson_header

// Builds the 1024-byte header of a lesson of the given kind.
std::string BuildLessonHeader(int kind);

// File kinds (the module index).
enum ZelFileKind { kFileKindNone = 0, kFileKindVs = 1, kFileKindLs = 2, kFileKindSs = 3, kFileKindWs = 4 };

class CZeFile : public CObject {
    ZEL_DECLARE_SERIAL()
public:
    int32_t m_nParam = 0;
    int32_t m_nVersion = 0;
    std::string m_strTitle;

    void Serialize(CArchive& ar) override { (void)ar; }
    // Nonzero when the record holds something to study.
    virtual int HasContent() const { return 0; }
    // Header plus body to path, through "<path>.tmp" renamed over it. 1 on success, 0 on
    // failure: the old file stays and no ".tmp" is left behind.
    virtual int Save(const std::filesystem::path& path);
    // The bare archive body to path. Nonzero on success.
    virtual int StoreBody(const std::filesystem::path& path);
    // Header check, then the body. Nonzero when the header is valid and the body was read
    // whole. A body that does not read leaves the record reset.
    virtual int LoadFromBuffer(const void* bytes, size_t length);
    // Reads the whole file and calls LoadFromBuffer. Nonzero on success.
    virtual int LoadFile(const std::filesystem::path& path);
    // The kind written into and expected in the header.
    virtual int GetFileKind() const { return kFileKindNone; }
    // Back to the state of an empty record (each lesson record defines what it clears).
    virtual void Reset() {}

    // A headerless body from the first byte of path. Nonzero on success.
    int LoadArchiveFile(const std::filesystem::path& path);
    // Writes the headerless body (through "<path>.tmp"). Nonzero on success.
    int StoreArchiveFile(const std::filesystem::path& path);

    // The body alone, in memory (what StoreBody writes). Throws CArchiveException.
    std::string SerializeBody();
    // Reads a body from memory into this record; false on any error (record reset).
    bool LoadBody(const void* bytes, size_t length);
};

// Base of the per-module result holders.
class CZeUFile : public CObject {
public:
    int32_t m_bLoaded = 0;
    int32_t m_nTIdx = 0;
    int32_t m_nSIdx = 0;
    int32_t m_nPIdx = 0;
    int32_t m_nUReserved = 0;

    void Serialize(CArchive& ar) override { (void)ar; }

    // "tIdx=%d&sIdx=%d&pIdx=%d"
    void BuildIndexQuery(std::string& out) const;
    std::string BuildIndexQuery() const {
        std::string s;
        BuildIndexQuery(s);
        return s;
    }

    // Reads a result file (a headerless body). Nonzero when it loaded whole; a file that
    // does not load leaves the holder as it was.
    int LoadArchiveFile(const std::filesystem::path& path);
    // Writes the result file through "<path>.tmp"; a failure leaves the old file.
    int StoreArchiveFile(const std::filesystem::path& path);
    // The body in memory. Throws CArchiveException.
    std::string SerializeBody();
    // Reads a result body from memory; the holder changes only when it loaded whole.
    virtual bool LoadArchiveBuffer(const void* bytes, size_t length);
};

// File helpers shared by the records and the tools.
namespace zel_file {
// Reads the whole file; false when it cannot be opened or read whole.
bool ReadWhole(const std::filesystem::path& path, std::unique_ptr<unsigned char[]>& data, size_t& size);
bool ReadWhole(const std::filesystem::path& path, std::string& data);
enum WriteResult { kWritten = 0, kOpenFailed, kWriteFailed, kRenameFailed };
// Writes parts in order to "<path>.tmp", flushes it to disk and renames it over path.
// On failure the old file stays and the temporary file is removed.
WriteResult WriteAtomic(const std::filesystem::path& path, std::initializer_list<std::string_view> parts);
// "<path>.tmp"
std::filesystem::path TempPathFor(const std::filesystem::path& path);
}  // namespace zel_file
