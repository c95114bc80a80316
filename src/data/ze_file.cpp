/*
 * Moves lesson and result records between files and memory, with the virtual Serialize building or
 * reading the body. Save puts a header before the body and LoadFromBuffer checks it, while
 * StoreArchiveFile and LoadArchiveFile handle the bare body, so a file must be loaded by the
 * counterpart of what wrote it. Writes go to a temporary file that is then renamed over the
 * target. Loading and storing turn exceptions into 0 or false.
 */
#include "data/ze_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <system_error>

#include "text/cp949.h"
#include "text/message_box.h"
#include "text/strutil.h"

ZEL_IMPLEMENT_SERIAL(CZeFile, 1)

// ---------------------------------------------------------------- file helpers

namespace zel_file {

// The outputs are filled only on success and are otherwise null and 0. An empty file is a success
// with size 0 and a non-null buffer.
bool ReadWhole(const std::filesystem::path& path, std::unique_ptr<unsigned char[]>& data, size_t& size) {
    data.reset();
    size = 0;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    // Directories and devices are refused, because st_size gives a length to read only for a
    // regular file.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
        ::close(fd);
        return false;
    }
    size_t want = static_cast<size_t>(st.st_size);
    // One byte more than the file, so a block read from it can end with a terminator.
    unsigned char* p = new (std::nothrow) unsigned char[want + 1];
    // The non-throwing new lets memory running out be handled here, where the descriptor can still
    // be closed.
    if (!p) {
        ::close(fd);
        return false;
    }
    std::unique_ptr<unsigned char[]> buf(p);
    size_t got = 0;
    // One read may deliver less than asked, so the loop continues from got. A signal only means
    // trying again; 0 means the file ended early.
    while (got < want) {
        ssize_t r = ::read(fd, p + got, want - got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<size_t>(r);
    }
    ::close(fd);
    // A file that shrank or failed midway is not handed out in part.
    if (got != want) return false;
    p[want] = 0;
    data = std::move(buf);
    size = want;
    return true;
}

bool ReadWhole(const std::filesystem::path& path, std::string& out) {
    std::unique_ptr<unsigned char[]> data;
    size_t size = 0;
    // On failure out keeps its old content.
    if (!ReadWhole(path, data, size)) return false;
    try {
        out.assign(reinterpret_cast<const char*>(data.get()), size);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

std::filesystem::path TempPathFor(const std::filesystem::path& path) {
    std::filesystem::path tmp = path;
    // Added to the full name, so "a.dat" gives "a.dat.tmp" in the same directory; a rename cannot
    // cross file systems.
    tmp += ".tmp";
    return tmp;
}

WriteResult WriteAtomic(const std::filesystem::path& path, std::initializer_list<std::string_view> parts) {
    std::filesystem::path tmp = TempPathFor(path);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return kOpenFailed;
    bool ok = true;
    for (std::string_view part : parts) {
        size_t done = 0;
        while (ok && done < part.size()) {
            ssize_t w = ::write(fd, part.data() + done, part.size() - done);
            if (w < 0 && errno == EINTR) continue;
            // Clearing ok ends this loop and also skips the remaining parts.
            if (w <= 0) ok = false;
            else done += static_cast<size_t>(w);
        }
    }
    // The data must be on disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    if (ok && ::fsync(fd) != 0) ok = false;
    // Closing can report a late write error, and it runs after a failure too so that the
    // descriptor is released.
    if (::close(fd) != 0) ok = false;
    if (!ok) {
        ::unlink(tmp.c_str());
        return kWriteFailed;
    }
    // The rename replaces an existing target in one step, so a reader finds either the old or the
    // new content.
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return kRenameFailed;
    }
    return kWritten;
}

}  // namespace zel_file

std::string BuildLessonHeader(int kind) {
    std::string h(lesson_header::kSize, '\0');
    // Stores the low byte first on any machine: 0x1234 becomes 34 12.
    auto put16 = [&](size_t at, uint16_t v) {
        h[at] = static_cast<char>(v & 0xFF);
        h[at + 1] = static_cast<char>(v >> 8);
    };
    put16(0, lesson_header::kMagic);
    put16(2, lesson_header::kVersion);
    put16(4, static_cast<uint16_t>(kind));
    // The body offset, stored in bytes 6 to 9. Loading follows this value instead of assuming the
    // header size.
    uint32_t off = lesson_header::kSize;
    for (int i = 0; i < 4; ++i) h[6 + static_cast<size_t>(i)] = static_cast<char>((off >> (8 * i)) & 0xFF);
    return h;
}

// ---------------------------------------------------------------- CZeFile

std::string CZeFile::SerializeBody() {
    CArchive ar;
    Serialize(ar);
    return ar.TakeBuffer();
}

bool CZeFile::LoadBody(const void* bytes, size_t length) {
    try {
        CArchive ar(bytes, length);
        Serialize(ar);
        return true;
    } catch (...) {
        // An archive error, a bad element or memory running out: the load fails and the
        // half-read record is discarded.
    }
    try {
        // Reset may throw as well; that is swallowed so the caller still gets false.
        Reset();
    } catch (...) {
    }
    return false;
}

int CZeFile::Save(const std::filesystem::path& path) {
    std::string body;
    try {
        // The body is complete before the disk is touched, so a record that cannot be serialized
        // leaves the existing file alone.
        body = SerializeBody();
    } catch (...) {
        MessageBox(Utf8ToCp949("임시파일저장 실패"), MB_OK);
        return 0;
    }
    std::string header = BuildLessonHeader(GetFileKind());
    switch (zel_file::WriteAtomic(path, {header, body})) {
        case zel_file::kWritten:
            return 1;
        case zel_file::kOpenFailed:
            MessageBox(Utf8ToCp949("파일열기에러"), MB_OK);
            return 0;
        case zel_file::kWriteFailed:
            MessageBox(Utf8ToCp949("임시파일저장 실패"), MB_OK);
            return 0;
        // A failed rename ends here and gives 0 without a message.
        default:
            return 0;
    }
}

int CZeFile::StoreBody(const std::filesystem::path& path) { return StoreArchiveFile(path); }

int CZeFile::StoreArchiveFile(const std::filesystem::path& path) {
    try {
        std::string body = SerializeBody();
        return zel_file::WriteAtomic(path, {body}) == zel_file::kWritten ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int CZeFile::LoadFromBuffer(const void* bytes, size_t length) {
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    // Bytes 0 to 9 are read below, so kMinSize must not be less than 10.
    if (!p || length < lesson_header::kMinSize) return 0;
    uint16_t magic = static_cast<uint16_t>(p[0] | (p[1] << 8));
    uint16_t version = static_cast<uint16_t>(p[2] | (p[3] << 8));
    uint16_t kind = static_cast<uint16_t>(p[4] | (p[5] << 8));
    // Each byte is widened before the shift, since a top byte of 128 or more shifted by 24 would
    // not fit a signed int.
    uint32_t offset = static_cast<uint32_t>(p[6]) | (static_cast<uint32_t>(p[7]) << 8) |
                      (static_cast<uint32_t>(p[8]) << 16) | (static_cast<uint32_t>(p[9]) << 24);
    if (magic != lesson_header::kMagic || version != lesson_header::kVersion) return 0;
    if (static_cast<int>(kind) != GetFileKind()) return 0;
    // The body must start after the header fields and inside the file.
    if (offset < lesson_header::kMinSize || offset > length) return 0;
    // The checks above keep the subtraction from wrapping. An offset equal to length passes an
    // empty body on to Serialize.
    return LoadBody(p + offset, length - offset) ? 1 : 0;
}

int CZeFile::LoadFile(const std::filesystem::path& path) {
    std::unique_ptr<unsigned char[]> data;
    size_t size = 0;
    try {
        if (!zel_file::ReadWhole(path, data, size) || size == 0) return 0;
        // This is a virtual call, so a lesson's own version runs with its reset and tidying. An
        // unreadable or empty file returns earlier and leaves the record unchanged.
        return LoadFromBuffer(data.get(), size);
    } catch (...) {
        return 0;
    }
}

int CZeFile::LoadArchiveFile(const std::filesystem::path& path) {
    std::unique_ptr<unsigned char[]> data;
    size_t size = 0;
    try {
        if (!zel_file::ReadWhole(path, data, size)) return 0;
        try {
            // LoadFromBuffer is bypassed on this path, so the old content has to be cleared here.
            Reset();
        } catch (...) {
            return 0;
        }
        return LoadBody(data.get(), size) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// ---------------------------------------------------------------- CZeUFile

void CZeUFile::BuildIndexQuery(std::string& out) const {
    // Indexes 3, 12 and 5 give "tIdx=3&sIdx=12&pIdx=5".
    out = StrFormat("tIdx=%d&sIdx=%d&pIdx=%d", m_nTIdx, m_nSIdx, m_nPIdx);
}

std::string CZeUFile::SerializeBody() {
    CArchive ar;
    Serialize(ar);
    return ar.TakeBuffer();
}

bool CZeUFile::LoadArchiveBuffer(const void* bytes, size_t length) {
    try {
        CArchive ar(bytes, length);
        // Reads straight into this record, so a failure midway leaves the fields read so far;
        // CZeWsUFile overrides this to avoid that.
        Serialize(ar);
        return true;
    } catch (...) {
        return false;
    }
}

int CZeUFile::LoadArchiveFile(const std::filesystem::path& path) {
    try {
        std::unique_ptr<unsigned char[]> data;
        size_t size = 0;
        if (!zel_file::ReadWhole(path, data, size)) return 0;
        // Virtual as well: the derived record decides what survives a failed load.
        return LoadArchiveBuffer(data.get(), size) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int CZeUFile::StoreArchiveFile(const std::filesystem::path& path) {
    try {
        std::string body = SerializeBody();
        return zel_file::WriteAtomic(path, {body}) == zel_file::kWritten ? 1 : 0;
    } catch (...) {
        return 0;
    }
}
