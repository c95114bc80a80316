// CZePageArray: the pages of a sheet in display order; it owns and deletes them. A page
// that its parent window has already deleted is not deleted again.
#pragma once
#include <QPointer>

#include <vector>

#include "ui/page.h"

class CZePageArray {
public:
    CZePageArray() = default;
    ~CZePageArray();
    CZePageArray(const CZePageArray&) = delete;
    CZePageArray& operator=(const CZePageArray&) = delete;

    int GetSize() const { return static_cast<int>(m_pages.size()); }
    // The page at index, or nullptr when index is out of range.
    CZePage* GetAt(int index) const;
    // Takes ownership of page; returns its index.
    int Add(CZePage* page);
    // Deletes every page.
    void RemoveAll();

private:
    std::vector<QPointer<CZePage>> m_pages;
};
