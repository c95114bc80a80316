#include "modules/ls/ls_sheet.h"

#include "ui/services.h"
#include "ui/page.h"

int CLsSheet::Load() {
    CZeServices* main = Services();
    if (!main) return 0;
    m_pFile = &main->m_lsFile;
    m_pUFile = &main->m_lsUFile;
    for (int i = 0; i < GetPageCount(); ++i) GetPage(i)->InitPage();
    return 1;
}
