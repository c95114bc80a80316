// One item's recording in memory (an MP3 stream) and the array that owns one per item.
#pragma once
#include <cstddef>
#include <filesystem>
#include <memory>
#include <vector>

class CZeRecBuffer {
public:
    CZeRecBuffer() = default;
    ~CZeRecBuffer();
    CZeRecBuffer(const CZeRecBuffer&) = delete;
    CZeRecBuffer& operator=(const CZeRecBuffer&) = delete;

    // Reads the whole file. 0 when it cannot be opened, is larger than kMaxBytes or
    // cannot be read completely: the buffer then keeps what it held. An empty file
    // empties the buffer and counts as loaded (1).
    int LoadFromFile(const std::filesystem::path& path);
    // Writes the data to path (created or truncated); 0 when the buffer is empty or the
    // write fails.
    int SaveToFile(const std::filesystem::path& path) const;
    // Frees the data; size and length become 0.
    void Free();
    bool HasData() const { return m_pData != nullptr && m_nSize > 0; }

    unsigned char* m_pData = nullptr; // owned; null when not recorded
    int m_nSize = 0;                  // bytes in m_pData
    int m_nDurationMs = 0;            // length of the recording

    static constexpr long long kMaxBytes = 256LL * 1024 * 1024;
};

// Owns its buffers: emptying or destroying it frees each buffer and its data.
class CZeRecBufferArray {
public:
    CZeRecBufferArray() = default;
    CZeRecBufferArray(const CZeRecBufferArray&) = delete;
    CZeRecBufferArray& operator=(const CZeRecBufferArray&) = delete;

    int GetSize() const { return int(m_items.size()); }
    // Null when index is out of range.
    CZeRecBuffer* GetAt(int index) const;
    CZeRecBuffer* operator[](int index) const { return GetAt(index); }
    // Takes ownership; returns the new index.
    int Add(CZeRecBuffer* buffer);
    // Replaces the contents with count new empty buffers.
    void SetCount(int count);
    void RemoveAll() { m_items.clear(); }

private:
    std::vector<std::unique_ptr<CZeRecBuffer>> m_items;
};
