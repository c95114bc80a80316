// The object-archive encoding of every lesson and result file: little-endian primitives,
// length-prefixed texts, counts, and object references that name their class once per
// archive and refer back by index afterwards.
//
// One CArchive either reads (over a byte buffer it does not own) or writes (into its own
// growable buffer). A reader never reads past its buffer and trusts no length or count:
// every malformed input throws CArchiveException, which the loaders turn into a failed load.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CArchive;
class CObject;

// Why an archive could not be read or written.
class CArchiveException : public std::runtime_error {
public:
    enum Cause {
        endOfFile = 1,      // the data end before the field does
        badClass,           // class name too long, not registered, or the wrong class
        badSchema,          // schema differs from the registered one
        badIndex,           // object or class index not assigned yet
        tooManyIndices,     // more than 0x3FFFFFFE classes and objects
        badLength,          // a text longer than 0x7FFFFFFF or longer than the data left
        badCount,           // an element count larger than the data left can hold
        doubleOwner,        // a back-reference to an object an array already owns
        writeError,         // the writer was given something it cannot encode
    };
    CArchiveException(Cause cause, const std::string& what)
        : std::runtime_error(what), m_cause(cause) {}
    Cause GetCause() const { return m_cause; }

private:
    Cause m_cause;
};

// The run-time description of a serialisable class: its archive name, its schema and how
// to make an empty object of it.
struct CRuntimeClass {
    const char* m_lpszClassName;
    int m_wSchema;
    std::unique_ptr<CObject> (*m_pfnCreateObject)();
};

// The base of every record. Serialize writes or reads the fields in one fixed order.
class CObject {
public:
    virtual ~CObject() = default;
    // The class this object is written as; nullptr for classes that are never written
    // through an object reference.
    virtual const CRuntimeClass* GetRuntimeClass() const { return nullptr; }
    virtual void Serialize(CArchive& ar) { (void)ar; }
};

// Declares the run-time class of a serialisable record (inside the class body).
#define ZEL_DECLARE_SERIAL()                                                    \
public:                                                                         \
    static const CRuntimeClass* ThisClass();                                    \
    const CRuntimeClass* GetRuntimeClass() const override { return ThisClass(); }

// Defines it (in the source file): name as written to files, schema number.
#define ZEL_IMPLEMENT_SERIAL(cls, schema)                                       \
    const CRuntimeClass* cls::ThisClass() {                                     \
        static const CRuntimeClass rc{#cls, schema, []() -> std::unique_ptr<CObject> { \
            return std::make_unique<cls>();                                     \
        }};                                                                     \
        return &rc;                                                             \
    }

// The classes an archive may create by name (exact, case-sensitive). Returns nullptr for
// a name that is not registered.
const CRuntimeClass* FindRegisteredClass(std::string_view name);
// Every registered class, in registry order.
const std::vector<const CRuntimeClass*>& RegisteredClasses();

class CArchive {
public:
    enum Mode { load, store };

    static constexpr uint32_t kMaxIndex = 0x3FFFFFFE;
    static constexpr uint32_t kMaxStringLength = 0x7FFFFFFF;

    // A reader over size bytes at data (not copied; they must outlive the archive).
    CArchive(const void* data, size_t size);
    // A writer into the archive's own buffer.
    CArchive();

    // Lowers the index limit (kMaxIndex by default); tests use it to reach the limit.
    void SetMaxIndex(uint32_t limit) { m_maxIndex = limit < kMaxIndex ? limit : kMaxIndex; }

    // The format version of the record being read or written, for elements whose form
    // depends on it (an LS topic reads its font size only from version 1 on).
    void SetFormatVersion(int32_t v) { m_formatVersion = v; }
    int32_t GetFormatVersion() const { return m_formatVersion; }

    bool IsLoading() const { return m_mode == load; }
    bool IsStoring() const { return m_mode == store; }

    // Writer: the bytes written so far. Reader: the bytes not read yet.
    const std::string& Buffer() const { return m_out; }
    std::string TakeBuffer() { return std::move(m_out); }
    size_t Remaining() const { return m_size - m_pos; }
    size_t Position() const { return m_pos; }

    // --- primitives (both directions) ---
    void WriteInt(int32_t v);
    int32_t ReadInt();
    void WriteU8(uint8_t v);
    void WriteU16(uint16_t v);
    void WriteU32(uint32_t v);
    uint8_t ReadU8();
    uint16_t ReadU16();
    uint32_t ReadU32();
    uint64_t ReadU64();
    void WriteBytes(const void* p, size_t n);
    // Checks that n bytes are left and returns them without copying.
    const unsigned char* ReadBytes(size_t n);

    // --- texts: narrow CP949 bytes; the wide form is converted on reading ---
    void WriteString(std::string_view s);
    std::string ReadString();

    // --- counts ---
    void WriteCount(uint32_t n);
    // Reads a count and checks that the data left can hold that many elements of at
    // least minElementSize bytes each.
    uint32_t ReadCount(size_t minElementSize);

    // --- one call per field, choosing by direction ---
    void Int(int32_t& v) {
        if (IsStoring()) WriteInt(v);
        else v = ReadInt();
    }
    void String(std::string& s) {
        if (IsStoring()) WriteString(s);
        else s = ReadString();
    }

    // --- object references ---
    // Writes null, a back-reference, or a new object with its class. The object's class
    // must be registered-shaped (GetRuntimeClass not null).
    void WriteObject(const CObject* obj);
    // Reads a reference. A new object is created through the registry, then reads its
    // own fields; the archive keeps no ownership. A back-reference returns the earlier
    // object (still owned by whoever took it).
    CObject* ReadObject(std::unique_ptr<CObject>& created);
    // Reads an element for an owning collection of elementClass: null, or a new object
    // of exactly that class. A back-reference to an object already owned, or an object of
    // another class, is an archive error.
    std::unique_ptr<CObject> ReadOwnedObject(const CRuntimeClass* elementClass);

private:
    void Need(size_t n) const;
    uint32_t NextIndex();
    void WriteClass(const CRuntimeClass* rc);
    uint32_t ReadStringLength(bool second, bool& wide);
    CObject* ReadObjectOf(const CRuntimeClass* expected, std::unique_ptr<CObject>& created);

    struct LoadEntry {
        const CRuntimeClass* cls = nullptr;  // set for a class entry
        CObject* obj = nullptr;              // set for an object entry
        bool isClass = false;
    };

    Mode m_mode;
    const unsigned char* m_data = nullptr;
    size_t m_size = 0;
    size_t m_pos = 0;
    std::string m_out;

    uint32_t m_nextIndex = 1;
    uint32_t m_maxIndex = kMaxIndex;
    int32_t m_formatVersion = 0;
    std::vector<LoadEntry> m_loaded;  // index - 1 -> entry (reading)
    std::unordered_map<const CObject*, uint32_t> m_storedObjects;
    std::unordered_map<const CRuntimeClass*, uint32_t> m_storedClasses;
};

// Converts UTF-16LE code units to CP949, character by character; "?" for what CP949 cannot
// hold (and for unpaired surrogates). Never fails and never cuts the text.
std::string Utf16ToCp949(const unsigned char* units, size_t count);
