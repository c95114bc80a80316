// CLsSheet: the Listening & Speaking module. Its study, test and recording pages come
// later; until then the sheet binds the day's LS lesson and results and holds no page.
#pragma once
#include "ui/sheet.h"

class CZeLsFile;
class CZeLsUFile;

class CLsSheet : public CZeSheet {
public:
    explicit CLsSheet(CZeServices& services) : CZeSheet(services) {}

    // Binds the main window's LS lesson and result holder and readies the pages.
    int Load() override;

    CZeLsFile* m_pFile = nullptr;
    CZeLsUFile* m_pUFile = nullptr;
    // The topic last chosen on the study or test page; -1 reads as topic 0.
    int m_nLastTopic = -1;
};
