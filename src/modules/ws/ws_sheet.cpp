#include "modules/ws/ws_sheet.h"

#include "ui/main_window.h"
#include "ui/page.h"

int CWsSheet::Load() {
    CZeMainWindow* main = CZeMainWindow::Get();
    if (!main) return 0;
    m_pFile = &main->m_wsFile;
    m_pUFile = &main->m_wsUFile;
    for (int i = 0; i < GetPageCount(); ++i)
        GetPage(i)->InitPage();
    return 1;
}
