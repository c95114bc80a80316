/*
 * Writes and reads a little-endian binary stream of numbers, texts, counts and object graphs; the
 * constructor picks the direction. Storing appends to m_out, while loading moves m_pos through the
 * caller's bytes after Need has checked the room. Classes and objects share one index sequence,
 * kept by the writer in two maps and by the reader in m_loaded, so both sides must assign indices
 * at the same points. Objects read and write their own fields through Serialize, which can nest
 * further objects. Malformed input ends in a CArchiveException.
 */
#include "data/archive.h"

#include <cstring>

#include "text/cp949.h"

namespace {

constexpr uint16_t kNullTag = 0x0000;
constexpr uint16_t kBigIndexTag = 0x7FFF;
constexpr uint16_t kClassTag = 0x8000;
constexpr uint16_t kNewClassTag = 0xFFFF;
constexpr uint32_t kBigClassFlag = 0x80000000u;
constexpr size_t kMaxClassNameLength = 64;  // a name of 64 bytes or more is refused

[[noreturn]] void Fail(CArchiveException::Cause cause, const char* what) {
    throw CArchiveException(cause, what);
}

// Uses the shortest UTF-8 form; for example U+AC00 becomes EA B0 80. The caller has already
// filtered out surrogates.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

// count is in 16-bit units, low byte first. Each non-ASCII character is converted on its own, so
// one without a CP949 form costs a single '?' and leaves its neighbours intact.
std::string Utf16ToCp949(const unsigned char* units, size_t count) {
    std::string out;
    std::string one;
    for (size_t i = 0; i < count; ++i) {
        uint32_t u = units[2 * i] | (static_cast<uint32_t>(units[2 * i + 1]) << 8);
        if (u < 0x80) {
            out += static_cast<char>(u);
            continue;
        }
        uint32_t cp = u;
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count) {
            uint32_t lo = units[2 * (i + 1)] | (static_cast<uint32_t>(units[2 * (i + 1) + 1]) << 8);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of i
                // skips the low half, which would otherwise be taken for an unpaired one.
                cp = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
                ++i;
            }
        }
        if (cp >= 0xD800 && cp <= 0xDFFF) {  // unpaired surrogate
            out += '?';
            continue;
        }
        one.clear();
        AppendUtf8(one, cp);
        bool ok = true;
        std::string conv = Utf8ToCp949(one, &ok);
        if (!ok || conv.empty()) out += '?';
        else out += conv;
    }
    return out;
}

// The bytes are borrowed, not copied, so they must outlive the archive and the pointers ReadBytes
// returns. Null data counts as empty whatever size says.
CArchive::CArchive(const void* data, size_t size)
    : m_mode(load), m_data(static_cast<const unsigned char*>(data)), m_size(data ? size : 0) {}

CArchive::CArchive() : m_mode(store) {}

void CArchive::Need(size_t n) const {
    // Comparing with the remaining room avoids the wrap that m_pos + n could have for a huge n; it
    // relies on m_pos not exceeding m_size.
    if (n > m_size - m_pos) Fail(CArchiveException::endOfFile, "archive: unexpected end of data");
}

// ---------------------------------------------------------------- primitives

void CArchive::WriteU8(uint8_t v) { m_out += static_cast<char>(v); }

void CArchive::WriteU16(uint16_t v) {
    char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    m_out.append(b, 2);
}

void CArchive::WriteU32(uint32_t v) {
    char b[4];
    for (int i = 0; i < 4; ++i) b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    m_out.append(b, 4);
}

void CArchive::WriteInt(int32_t v) { WriteU32(static_cast<uint32_t>(v)); }

void CArchive::WriteBytes(const void* p, size_t n) {
    if (n) m_out.append(static_cast<const char*>(p), n);
}

uint8_t CArchive::ReadU8() {
    Need(1);
    return m_data[m_pos++];
}

uint16_t CArchive::ReadU16() {
    Need(2);
    uint16_t v = static_cast<uint16_t>(m_data[m_pos] | (m_data[m_pos + 1] << 8));
    m_pos += 2;
    return v;
}

uint32_t CArchive::ReadU32() {
    Need(4);
    uint32_t v = 0;
    // Starts at the highest byte, so 78 56 34 12 gives 0x12345678 on a host of either byte order.
    for (int i = 3; i >= 0; --i) v = (v << 8) | m_data[m_pos + static_cast<size_t>(i)];
    m_pos += 4;
    return v;
}

uint64_t CArchive::ReadU64() {
    // Two statements fix the read order, low half first; inside one expression the order of the
    // calls would be unspecified.
    uint64_t lo = ReadU32();
    uint64_t hi = ReadU32();
    return lo | (hi << 32);
}

int32_t CArchive::ReadInt() { return static_cast<int32_t>(ReadU32()); }

const unsigned char* CArchive::ReadBytes(size_t n) {
    Need(n);
    const unsigned char* p = m_data + m_pos;
    m_pos += n;
    return p;
}

// ---------------------------------------------------------------- texts

void CArchive::WriteString(std::string_view s) {
    size_t n = s.size();
    // The prefix takes 1, 3 or 7 bytes: length 254 is FE, 255 is FF FF 00, and 65534 is FF FF FF
    // FE FF 00 00. Length 0xFFFE must use the long form because the reader takes it in the short
    // one for the wide marker.
    if (n < 0xFF) {
        WriteU8(static_cast<uint8_t>(n));
    } else if (n < 0xFFFE) {
        WriteU8(0xFF);
        WriteU16(static_cast<uint16_t>(n));
    } else {
        if (n > kMaxStringLength) Fail(CArchiveException::writeError, "archive: text too long");
        WriteU8(0xFF);
        WriteU16(0xFFFF);
        WriteU32(static_cast<uint32_t>(n));
    }
    WriteBytes(s.data(), n);
}

// Reads one length prefix. The first prefix may carry the wide marker (0xFF 0xFFFE), after
// which a second prefix gives the length in 16-bit characters.
uint32_t CArchive::ReadStringLength(bool second, bool& wide) {
    uint8_t b = ReadU8();
    if (b < 0xFF) return b;
    uint16_t w = ReadU16();
    // On the second prefix 0xFFFE is an ordinary length, so the recursion goes one level deep at
    // most.
    if (w == 0xFFFE && !second) {
        wide = true;
        return ReadStringLength(true, wide);
    }
    if (w < 0xFFFF) return w;
    uint32_t d = ReadU32();
    if (d < 0xFFFFFFFFu) {
        if (d > kMaxStringLength) Fail(CArchiveException::badLength, "archive: text length too large");
        return d;
    }
    // All ones in the 32-bit field announce a 64-bit length. It is checked before the cast, which
    // would drop the high half.
    uint64_t q = ReadU64();
    if (q > kMaxStringLength) Fail(CArchiveException::badLength, "archive: text length too large");
    return static_cast<uint32_t>(q);
}

std::string CArchive::ReadString() {
    bool wide = false;
    uint32_t n = ReadStringLength(false, wide);
    if (wide) {
        // n counts 16-bit units here, so 3 units take 6 bytes.
        size_t bytes = static_cast<size_t>(n) * 2;
        if (bytes > Remaining()) Fail(CArchiveException::badLength, "archive: wide text longer than the data");
        const unsigned char* p = ReadBytes(bytes);
        return Utf16ToCp949(p, n);
    }
    // Tested ahead of ReadBytes so that a bad prefix is reported as badLength and not as endOfFile
    // from Need.
    if (n > Remaining()) Fail(CArchiveException::badLength, "archive: text longer than the data");
    const unsigned char* p = ReadBytes(n);
    return std::string(reinterpret_cast<const char*>(p), n);
}

// ---------------------------------------------------------------- counts

void CArchive::WriteCount(uint32_t n) {
    // 0xFFFF is the escape to the long form, so a count of 65535 itself is written as FF FF FF FF
    // 00 00.
    if (n < 0xFFFF) {
        WriteU16(static_cast<uint16_t>(n));
    } else {
        WriteU16(0xFFFF);
        WriteU32(n);
    }
}

uint32_t CArchive::ReadCount(size_t minElementSize) {
    uint32_t n = ReadU16();
    if (n == 0xFFFF) n = ReadU32();
    // Lets a caller size its storage by the count: with 100 bytes left and elements of at least 8
    // bytes, 12 passes and 13 fails. A minElementSize of 0 skips the check.
    if (minElementSize && n > Remaining() / minElementSize)
        Fail(CArchiveException::badCount, "archive: element count larger than the data");
    return n;
}

// ---------------------------------------------------------------- object references

uint32_t CArchive::NextIndex() {
    if (m_nextIndex > m_maxIndex) Fail(CArchiveException::tooManyIndices, "archive: too many objects");
    return m_nextIndex++;
}

void CArchive::WriteClass(const CRuntimeClass* rc) {
    auto it = m_storedClasses.find(rc);
    if (it != m_storedClasses.end()) {
        uint32_t ci = it->second;
        // Class index 1 is written as 0x8001. Index 0x7FFF would give 0xFFFF, the new-class tag,
        // so from there on the 32-bit form is used.
        if (ci < kBigIndexTag) {
            WriteU16(static_cast<uint16_t>(kClassTag | ci));
        } else {
            WriteU16(kBigIndexTag);
            WriteU32(kBigClassFlag | ci);
        }
        return;
    }
    size_t len = std::strlen(rc->m_lpszClassName);
    if (len >= kMaxClassNameLength) Fail(CArchiveException::writeError, "archive: class name too long");
    WriteU16(kNewClassTag);
    WriteU16(static_cast<uint16_t>(rc->m_wSchema));
    WriteU16(static_cast<uint16_t>(len));
    WriteBytes(rc->m_lpszClassName, len);
    // The class takes its index before the object that introduced it. If the first class gets 1,
    // its object gets 2, and a second object of that class writes 0x8001 and gets 3.
    m_storedClasses.emplace(rc, NextIndex());
}

void CArchive::WriteObject(const CObject* obj) {
    if (!obj) {
        WriteU16(kNullTag);
        return;
    }
    // Identity is the address, so stored objects must stay alive until storing ends; a new object
    // at a freed address would be written as a reference to the old one.
    auto it = m_storedObjects.find(obj);
    if (it != m_storedObjects.end()) {
        uint32_t oi = it->second;
        if (oi < kBigIndexTag) {
            WriteU16(static_cast<uint16_t>(oi));
        } else {
            WriteU16(kBigIndexTag);
            WriteU32(oi);
        }
        return;
    }
    const CRuntimeClass* rc = obj->GetRuntimeClass();
    if (!rc) Fail(CArchiveException::writeError, "archive: object has no archive class");
    WriteClass(rc);
    // Registered before Serialize, so an object that reaches itself through its fields is written
    // as a reference instead of recursing without end, and nested objects get later indices.
    m_storedObjects.emplace(obj, NextIndex());
    // Serialize is not const in the interface but a writer only reads the fields.
    const_cast<CObject*>(obj)->Serialize(*this);
}

CObject* CArchive::ReadObject(std::unique_ptr<CObject>& created) {
    return ReadObjectOf(nullptr, created);
}

// created receives the object only when this call makes one. A back-reference returns the earlier
// pointer with created empty, and the null tag returns null; expected may be null to accept any
// registered class.
CObject* CArchive::ReadObjectOf(const CRuntimeClass* expected, std::unique_ptr<CObject>& created) {
    created.reset();
    uint16_t tag = ReadU16();
    uint32_t index = 0;
    bool isClass = false;
    bool newClass = false;
    // The order of the tests matters: kNewClassTag also has the kClassTag bit set and must be
    // recognised first.
    if (tag == kBigIndexTag) {
        uint32_t big = ReadU32();
        isClass = (big & kBigClassFlag) != 0;
        index = big & ~kBigClassFlag;
    } else if (tag == kNewClassTag) {
        newClass = true;
    } else if (tag & kClassTag) {
        isClass = true;
        index = tag & 0x7FFFu;
    } else {
        index = tag;
    }

    const CRuntimeClass* rc = nullptr;
    if (newClass) {
        uint16_t schema = ReadU16();
        uint16_t len = ReadU16();
        if (len >= kMaxClassNameLength) Fail(CArchiveException::badClass, "archive: class name too long");
        const unsigned char* name = ReadBytes(len);
        rc = FindRegisteredClass(std::string_view(reinterpret_cast<const char*>(name), len));
        if (!rc) Fail(CArchiveException::badClass, "archive: unknown class");
        if (rc->m_wSchema != schema) Fail(CArchiveException::badSchema, "archive: schema mismatch");
        // The number itself is not needed, but the call enforces the limit and keeps the count in
        // step with m_loaded, where index i sits at position i - 1.
        uint32_t ci = NextIndex();
        (void)ci;
        m_loaded.push_back(LoadEntry{rc, nullptr, true});
    } else if (isClass) {
        // A class reference must name an entry already read and of the class kind; an object's
        // entry has no class pointer to create from.
        if (index == 0 || index > m_loaded.size() || !m_loaded[index - 1].isClass)
            Fail(CArchiveException::badIndex, "archive: class index not assigned");
        rc = m_loaded[index - 1].cls;
    } else {
        if (index == 0) return nullptr;
        if (index > m_loaded.size() || m_loaded[index - 1].isClass)
            Fail(CArchiveException::badIndex, "archive: object index not assigned");
        return m_loaded[index - 1].obj;
    }

    // Checked before the object reads anything: a wrong element class must not get to
    // read (and nest) its own fields.
    if (expected && rc != expected) Fail(CArchiveException::badClass, "archive: element of the wrong class");
    std::unique_ptr<CObject> obj = rc->m_pfnCreateObject();
    // Same point as in WriteObject: the index is taken before Serialize, so nested objects get the
    // numbers the writer gave them. Until Serialize returns, obj owns the object and an exception
    // frees it.
    NextIndex();
    m_loaded.push_back(LoadEntry{nullptr, obj.get(), false});
    obj->Serialize(*this);
    created = std::move(obj);
    return created.get();
}

std::unique_ptr<CObject> CArchive::ReadOwnedObject(const CRuntimeClass* elementClass) {
    std::unique_ptr<CObject> created;
    CObject* obj = ReadObjectOf(elementClass, created);
    if (!obj) return nullptr;
    // Every object this archive creates goes to exactly one owner: a reference back to
    // one would put it in two owning slots.
    if (!created) Fail(CArchiveException::doubleOwner, "archive: object referenced twice");
    // ReadObjectOf compared the class named in the stream; this compares the class the object
    // itself reports.
    if (created->GetRuntimeClass() != elementClass)
        Fail(CArchiveException::badClass, "archive: element of the wrong class");
    return created;
}
