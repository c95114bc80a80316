// Small helpers for the data tests.
#pragma once
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <unistd.h>

#include "data/archive.h"

// Bytes from a list of values 0..255.
inline std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s += static_cast<char>(v & 0xFF);
    return s;
}
inline std::string U16(uint16_t v) { return Bytes({v & 0xFF, v >> 8}); }
inline std::string U32(uint32_t v) {
    return Bytes({int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF), int(v >> 24)});
}
inline std::string I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
// A new-class description as a file holds it.
inline std::string NewClass(const std::string& name, uint16_t schema = 1) {
    return U16(0xFFFF) + U16(schema) + U16(static_cast<uint16_t>(name.size())) + name;
}
// A narrow text with its one-byte prefix (text below 255 bytes).
inline std::string Str(const std::string& s) { return std::string(1, static_cast<char>(s.size())) + s; }

// A fresh folder under /tmp, removed with the object.
class CTempDir {
public:
    CTempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zeldataXXXXXX").string();
        m_path = mkdtemp(tmpl.data());
    }
    ~CTempDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

inline std::string ReadAll(const std::filesystem::path& p) {
    std::string s;
    FILE* f = fopen(p.c_str(), "rb");
    if (!f) return s;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    fclose(f);
    return s;
}
inline void WriteAll(const std::filesystem::path& p, const std::string& s) {
    FILE* f = fopen(p.c_str(), "wb");
    if (!f) return;
    fwrite(s.data(), 1, s.size(), f);
    fclose(f);
}
