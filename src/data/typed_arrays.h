// Owning typed collections and the string array used by every record.
//
// CKsSafeTypedPtrArray and CKsSafeTypedPtrList own their elements: clearing or destroying
// them deletes every element. Elements may be null (a file may store a null reference),
// so every reader of an element checks for null. Access outside 0..count-1 throws
// std::invalid_argument.
#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <list>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "data/archive.h"

template <class T>
class CKsSafeTypedPtrArray {
public:
    CKsSafeTypedPtrArray() = default;
    CKsSafeTypedPtrArray(const CKsSafeTypedPtrArray&) = delete;
    CKsSafeTypedPtrArray& operator=(const CKsSafeTypedPtrArray&) = delete;
    CKsSafeTypedPtrArray(CKsSafeTypedPtrArray&&) noexcept = default;
    CKsSafeTypedPtrArray& operator=(CKsSafeTypedPtrArray&&) noexcept = default;
    virtual ~CKsSafeTypedPtrArray() = default;

    int GetSize() const { return static_cast<int>(m_items.size()); }
    int GetCount() const { return GetSize(); }
    bool IsEmpty() const { return m_items.empty(); }

    // The element at i (may be null); throws std::invalid_argument outside 0..count-1.
    T* GetAt(int i) const {
        Check(i);
        return m_items[static_cast<size_t>(i)].get();
    }
    T* operator[](int i) const { return GetAt(i); }

    // Takes ownership; returns the new element's index.
    int Add(std::unique_ptr<T> item) {
        m_items.push_back(std::move(item));
        return GetSize() - 1;
    }
    // Takes ownership of a raw element (or null).
    int Add(T* item) { return Add(std::unique_ptr<T>(item)); }
    void InsertAt(int i, std::unique_ptr<T> item) {
        if (i < 0 || i > GetSize()) throw std::invalid_argument("array index out of range");
        m_items.insert(m_items.begin() + i, std::move(item));
    }
    // Replaces (and deletes) the element at i.
    void SetAt(int i, std::unique_ptr<T> item) {
        Check(i);
        m_items[static_cast<size_t>(i)] = std::move(item);
    }
    // Deletes the element at i and closes the gap.
    void RemoveAt(int i) {
        Check(i);
        m_items.erase(m_items.begin() + i);
    }
    // Gives up ownership of the element at i and removes it.
    std::unique_ptr<T> Detach(int i) {
        Check(i);
        std::unique_ptr<T> p = std::move(m_items[static_cast<size_t>(i)]);
        m_items.erase(m_items.begin() + i);
        return p;
    }
    // Deletes every element, then empties the array.
    void RemoveAll() { m_items.clear(); }

    // The object-array form: count, then one object reference per element. Reading
    // replaces the content; each element must be a new object of T's class (or null).
    void Serialize(CArchive& ar) {
        if (ar.IsStoring()) {
            ar.WriteCount(static_cast<uint32_t>(m_items.size()));
            for (const auto& p : m_items) ar.WriteObject(p.get());
        } else {
            RemoveAll();
            uint32_t n = ar.ReadCount(2);  // every reference takes at least its tag
            for (uint32_t i = 0; i < n; ++i) {
                std::unique_ptr<CObject> obj = ar.ReadOwnedObject(T::ThisClass());
                m_items.push_back(std::unique_ptr<T>(static_cast<T*>(obj.release())));
            }
        }
    }

    // Iteration over the raw (possibly null) element pointers.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T*;
        using difference_type = std::ptrdiff_t;
        using pointer = T* const*;
        using reference = T*;
        explicit const_iterator(typename std::vector<std::unique_ptr<T>>::const_iterator it) : m_it(it) {}
        T* operator*() const { return m_it->get(); }
        const_iterator& operator++() {
            ++m_it;
            return *this;
        }
        bool operator==(const const_iterator& o) const { return m_it == o.m_it; }
        bool operator!=(const const_iterator& o) const { return m_it != o.m_it; }

    private:
        typename std::vector<std::unique_ptr<T>>::const_iterator m_it;
    };
    const_iterator begin() const { return const_iterator(m_items.begin()); }
    const_iterator end() const { return const_iterator(m_items.end()); }

private:
    void Check(int i) const {
        if (i < 0 || i >= GetSize()) throw std::invalid_argument("array index out of range");
    }
    std::vector<std::unique_ptr<T>> m_items;
};

// An owning list (never stored in a file).
template <class T>
class CKsSafeTypedPtrList {
public:
    CKsSafeTypedPtrList() = default;
    CKsSafeTypedPtrList(const CKsSafeTypedPtrList&) = delete;
    CKsSafeTypedPtrList& operator=(const CKsSafeTypedPtrList&) = delete;
    virtual ~CKsSafeTypedPtrList() = default;

    int GetCount() const { return static_cast<int>(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    void AddTail(std::unique_ptr<T> item) { m_items.push_back(std::move(item)); }
    void AddHead(std::unique_ptr<T> item) { m_items.push_front(std::move(item)); }
    T* GetHead() const {
        if (m_items.empty()) throw std::invalid_argument("list is empty");
        return m_items.front().get();
    }
    T* GetTail() const {
        if (m_items.empty()) throw std::invalid_argument("list is empty");
        return m_items.back().get();
    }
    // The element at position i from the head; throws std::invalid_argument when out of range.
    T* GetAt(int i) const {
        if (i < 0 || i >= GetCount()) throw std::invalid_argument("list index out of range");
        auto it = m_items.begin();
        std::advance(it, i);
        return it->get();
    }
    void RemoveHead() {
        if (m_items.empty()) throw std::invalid_argument("list is empty");
        m_items.pop_front();
    }
    void RemoveAll() { m_items.clear(); }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::list<std::unique_ptr<T>> m_items;
};

// An array of texts (CP949). Stored as a count followed by one text per element.
class CKsStringArray {
public:
    int GetSize() const { return static_cast<int>(m_items.size()); }
    int GetCount() const { return GetSize(); }
    bool IsEmpty() const { return m_items.empty(); }
    // Throws std::invalid_argument outside 0..count-1.
    const std::string& GetAt(int i) const {
        Check(i);
        return m_items[static_cast<size_t>(i)];
    }
    void SetAt(int i, std::string s) {
        Check(i);
        m_items[static_cast<size_t>(i)] = std::move(s);
    }
    const std::string& operator[](int i) const { return GetAt(i); }
    int Add(std::string s) {
        m_items.push_back(std::move(s));
        return GetSize() - 1;
    }
    void RemoveAt(int i) {
        Check(i);
        m_items.erase(m_items.begin() + i);
    }
    void RemoveAll() { m_items.clear(); }
    void Copy(const CKsStringArray& other) { m_items = other.m_items; }
    const std::vector<std::string>& Items() const { return m_items; }
    bool operator==(const CKsStringArray& o) const { return m_items == o.m_items; }

    void Serialize(CArchive& ar) {
        if (ar.IsStoring()) {
            ar.WriteCount(static_cast<uint32_t>(m_items.size()));
            for (const auto& s : m_items) ar.WriteString(s);
        } else {
            RemoveAll();
            uint32_t n = ar.ReadCount(1);  // every text takes at least its length byte
            for (uint32_t i = 0; i < n; ++i) m_items.push_back(ar.ReadString());
        }
    }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    void Check(int i) const {
        if (i < 0 || i >= GetSize()) throw std::invalid_argument("string array index out of range");
    }
    std::vector<std::string> m_items;
};

// The integer-array form: count, then the int32 values.
void SerializeIntArray(CArchive& ar, std::vector<int32_t>& values);
