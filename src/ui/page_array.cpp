/*
 * Holds a sheet's pages through guarded pointers, so an index stays in place when its page is
 * deleted elsewhere and GetAt then gives nullptr.
 */
#include "ui/page_array.h"

#include "ui/page.h"

CZePageArray::~CZePageArray() { RemoveAll(); }

CZePage* CZePageArray::GetAt(int index) const {
    if (index < 0 || index >= GetSize()) return nullptr;
    return m_pages[static_cast<size_t>(index)].data();
}

int CZePageArray::Add(CZePage* page) {
    m_pages.push_back(page);
    return GetSize() - 1;
}

void CZePageArray::RemoveAll() {
    // Emptying the member first means a page destructor that looks here finds no pages.
    std::vector<QPointer<CZePage>> pages;
    pages.swap(m_pages);
    for (const QPointer<CZePage>& p : pages) delete p.data();
}
