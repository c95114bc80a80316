// CZeDataFile: a block of bytes carried inside a record (audio, a picture, any file's
// content). Stored as an int32 size followed by the bytes; the path is never stored.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "data/archive.h"
#include "data/typed_arrays.h"

class CZeDataFile : public CObject {
    ZEL_DECLARE_SERIAL()
public:
    CZeDataFile() = default;
    CZeDataFile(const CZeDataFile& other) { Copy(other); }
    CZeDataFile& operator=(const CZeDataFile& other) {
        if (this != &other) Copy(other);
        return *this;
    }

    // Frees the content: size 0, path empty.
    void Reset();
    // Reads the whole file into the block (reset first; the path member stays empty).
    // True when the file could be opened and read; an empty file gives an empty block.
    bool LoadFromPath(const std::filesystem::path& path);
    // Writes the block to path (created or truncated). 1 on success; 0 for an empty
    // block (nothing is written) or when the file cannot be written.
    int SaveToPath(const std::filesystem::path& path) const;
    // Reset, then the block holds the bytes of text (a terminator follows them in memory).
    // Returns 0 for a null text.
    int SetText(const char* text);
    int SetText(std::string_view text);
    // Reset, then a copy of n bytes. False when n is too large or memory runs out.
    bool SetData(const void* data, size_t n);
    // Takes a copy of the other block's content and path.
    void Copy(const CZeDataFile& other);

    const unsigned char* GetData() const { return m_pData.get(); }
    int GetSize() const { return m_nSize; }
    bool IsEmpty() const { return m_nSize <= 0; }
    std::string_view View() const {
        return m_pData ? std::string_view(reinterpret_cast<const char*>(m_pData.get()), static_cast<size_t>(m_nSize))
                       : std::string_view();
    }
    bool SameContent(const CZeDataFile& other) const { return View() == other.View(); }

    void Serialize(CArchive& ar) override;

    // A file path the content is to be taken from when it is not loaded yet.
    std::string m_strPath;

private:
    // Allocates n bytes plus a terminator; false when memory runs out.
    bool Allocate(size_t n);

    std::unique_ptr<unsigned char[]> m_pData;
    int32_t m_nSize = 0;
};

class CZeDataFileArray : public CKsSafeTypedPtrArray<CZeDataFile> {};
