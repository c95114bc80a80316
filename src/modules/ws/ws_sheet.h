// CWsSheet: the Writing & Speaking module. Its check-up, draft, revision and recording
// pages come later; until then the sheet binds the day's WS lesson and result record and
// holds no page.
#pragma once
#include "ui/sheet.h"

class CZeWsFile;
class CZeWsUFile;

class CWsSheet : public CZeSheet {
  public:
    CWsSheet() = default;

    // Binds the main window's WS lesson and result record and readies the pages.
    int Load() override;
    int HasData() override { return 1; }

    CZeWsFile* m_pFile = nullptr;
    CZeWsUFile* m_pUFile = nullptr;
};
