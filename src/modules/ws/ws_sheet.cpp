#include "modules/ws/ws_sheet.h"

#include "ui/services.h"
#include "ui/page.h"

int CWsSheet::Load() {
    CZeServices* main = Services();
    if (!main) return 0;
    m_pFile = &main->m_wsFile;
    m_pUFile = &main->m_wsUFile;
    for (int i = 0; i < GetPageCount(); ++i) GetPage(i)->InitPage();
    return 1;
}
