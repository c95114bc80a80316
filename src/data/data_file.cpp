/*
 * Keeps one owned block of bytes with its size and moves it between memory, disk files and
 * archives. New content gets its buffer from Allocate, except in LoadFromPath, which takes over
 * the buffer ReadWhole filled. Replacing content starts by emptying the block, so a failed load or
 * allocation leaves it empty instead of holding the old bytes.
 */
#include "data/data_file.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

#include "data/ze_file.h"

ZEL_IMPLEMENT_SERIAL(CZeDataFile, 1)

void CZeDataFile::Reset() {
    m_pData.reset();
    m_nSize = 0;
    m_strPath.clear();
}

bool CZeDataFile::Allocate(size_t n) {
    m_pData.reset();
    m_nSize = 0;
    if (n > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return false;
    unsigned char* p = new (std::nothrow) unsigned char[n + 1];
    if (!p) return false;
    // The terminator is not counted in m_nSize: three bytes of text take four in memory, and the
    // size stays 3.
    p[n] = 0;
    m_pData.reset(p);
    m_nSize = static_cast<int32_t>(n);
    return true;
}

bool CZeDataFile::SetData(const void* data, size_t n) {
    Reset();
    if (n == 0) return true;
    if (!data || !Allocate(n)) return false;
    std::memcpy(m_pData.get(), data, n);
    return true;
}

int CZeDataFile::SetText(const char* text) {
    if (!text) {
        Reset();
        return 0;
    }
    return SetText(std::string_view(text));
}

int CZeDataFile::SetText(std::string_view text) { return SetData(text.data(), text.size()) ? 1 : 0; }

// Failure becomes std::bad_alloc because the copy constructor and assignment that call this have
// no result to return.
void CZeDataFile::Copy(const CZeDataFile& other) {
    if (this == &other) return;
    std::string path = other.m_strPath;
    if (!SetData(other.GetData(), static_cast<size_t>(other.GetSize()))) throw std::bad_alloc();
    m_strPath = std::move(path);
}

bool CZeDataFile::LoadFromPath(const std::filesystem::path& path) {
    Reset();
    std::unique_ptr<unsigned char[]> data;
    size_t size = 0;
    if (!zel_file::ReadWhole(path, data, size)) return false;
    if (size == 0) return true;
    if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return false;
    // ReadWhole leaves room for a terminator after the bytes.
    m_pData = std::move(data);
    m_nSize = static_cast<int32_t>(size);
    return true;
}

int CZeDataFile::SaveToPath(const std::filesystem::path& path) const {
    if (IsEmpty()) return 0;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    bool ok = std::fwrite(m_pData.get(), 1, static_cast<size_t>(m_nSize), f) == static_cast<size_t>(m_nSize);
    // fclose stands first so the file is closed even after a short write; its result counts
    // because buffered bytes may fail only when flushed.
    ok = std::fclose(f) == 0 && ok;
    return ok ? 1 : 0;
}

void CZeDataFile::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteInt(m_nSize > 0 ? m_nSize : 0);
        if (m_nSize > 0) ar.WriteBytes(m_pData.get(), static_cast<size_t>(m_nSize));
        return;
    }
    Reset();
    int32_t size = ar.ReadInt();
    // A zero or negative size means an empty block, and no content bytes are read for it.
    if (size <= 0) return;
    // The size is checked against the data before anything is allocated.
    const unsigned char* p = ar.ReadBytes(static_cast<size_t>(size));
    if (!Allocate(static_cast<size_t>(size))) throw std::bad_alloc();
    std::memcpy(m_pData.get(), p, static_cast<size_t>(size));
}
