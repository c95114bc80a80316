/*
 * Holds recordings as heap blocks and moves them to and from files. Loading fills a separate block
 * and replaces the old data only once the read is known to be complete, which is how a failed load
 * leaves the buffer untouched.
 */
#include "audio/rec_buffer.h"

#include "audio/media_player.h"

#include <cstdio>

CZeRecBuffer::~CZeRecBuffer() { Free(); }

void CZeRecBuffer::Free() {
    delete[] m_pData;
    m_pData = nullptr;
    m_nSize = 0;
    m_nDurationMs = 0;
}

int CZeRecBuffer::LoadFromFile(const std::filesystem::path& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    long long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    if (size < 0 || size > kMaxBytes || std::fseek(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        return 0;
    }
    if (size == 0) {
        std::fclose(f);
        Free();
        return 1;
    }
    // The extra byte takes the terminating zero set below; m_nSize does not count it.
    unsigned char* block = new (std::nothrow) unsigned char[size_t(size) + 1];
    if (!block) {
        std::fclose(f);
        return 0;
    }
    size_t got = std::fread(block, 1, size_t(size), f);
    // A file that grew while it was read is taken as unreadable too.
    bool whole = got == size_t(size) && std::fgetc(f) == EOF && !std::ferror(f);
    std::fclose(f);
    if (!whole) {
        delete[] block;
        return 0;
    }
    block[size] = 0;
    // Free also zeroes m_nDurationMs, so the duration has to be set after loading.
    Free();
    m_pData = block;
    m_nSize = int(size);
    return 1;
}

int CZeRecBuffer::SaveToFile(const std::filesystem::path& path) const {
    if (!HasData()) return 0;
    return WriteWholeFile(path, m_pData, size_t(m_nSize)) ? 1 : 0;
}

CZeRecBuffer* CZeRecBufferArray::GetAt(int index) const {
    if (index < 0 || index >= GetSize()) return nullptr;
    return m_items[size_t(index)].get();
}

int CZeRecBufferArray::Add(CZeRecBuffer* buffer) {
    m_items.emplace_back(buffer);
    return GetSize() - 1;
}

void CZeRecBufferArray::SetCount(int count) {
    // Destroys the old buffers even if count is the same, so pointers obtained from GetAt before
    // this call are no longer valid.
    m_items.clear();
    for (int i = 0; i < count; ++i) m_items.push_back(std::make_unique<CZeRecBuffer>());
}
