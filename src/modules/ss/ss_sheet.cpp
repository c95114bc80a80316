#include "modules/ss/ss_sheet.h"

#include "ui/services.h"
#include "ui/page.h"

int CSsSheet::Load() {
    CZeServices* main = Services();
    if (!main) return 0;
    m_pFile = &main->m_ssFile;
    m_pUFile = &main->m_ssUFile;
    for (int i = 0; i < GetPageCount(); ++i) GetPage(i)->InitPage();
    if (m_pFile->GetSentenceCount() > 0) SelectSentence(0, 0);
    return 1;
}

CSsSentence* CSsSheet::GetSentence(int index) const {
    return m_pFile ? m_pFile->GetSentence(index) : nullptr;
}

CSsSentence* CSsSheet::GetCurrentSentence() const {
    return m_nCurSentence < 0 ? nullptr : GetSentence(m_nCurSentence);
}

void CSsSheet::SelectSentence(int index, int force) {
    if (!force && index == m_nCurSentence) return;
    m_nCurSentence = index;
    m_nMark = 0;
    m_nStep = (m_pUFile && m_pUFile->Study2) ? 3 : 0;
}
