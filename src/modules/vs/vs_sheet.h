// The Vocabulary & Speaking module: the study, test and recording pages over the day's
// VS lesson and the learner's VS results. The sheet draws the word list the pages show
// at their right edge and tells the study server when the unit is complete.
#pragma once
#include "ui/bitmap.h"
#include "data/vs_records.h"
#include "ui/sheet.h"

#include <string>

class QPainter;

// What row k of the word list shows: the word's index (-1 for an empty row), its
// number ("%d."), its text and whether it is drawn in red.
struct CVsListRow {
    int index = -1;
    std::string number;
    std::string text;
    bool red = false;
};

class CVsSheet : public CZeSheet {
public:
    enum { kRowHeight = 29 };

    explicit CVsSheet(CZeServices& services);

    // Binds the sheet's own VS lesson and result holder, then InitPage on pages 0..2.
    int Load() override;
    // Nonzero when the lesson holds at least one word.
    int HasData() override;

    // The numbered list of English words ending at word last (-1: rows only), in white.
    void DrawWordList(QPainter& dc, int x, int y, int rows, int last);
    // The blink-mode list: English (englishFirst) or Korean, known words in red.
    void DrawMarkedWordList(QPainter& dc, int x, int y, int rows, int last, int englishFirst);
    // Row k of a list of rows ending at word last; false for an empty row.
    bool GetListRow(int k, int rows, int last, bool marked, int englishFirst, CVsListRow& row) const;
    // Sends the unit-complete notice when the recording is done, every test has a score,
    // the session may store results and the network is on. behind: the outbox entry of a
    // recording upload the notice must not overtake (see CZeTransferRunner::Report).
    void ReportCompletion(const std::string& behind = std::string());

    // The module's lesson record and result holder, filled by the module's load step;
    // Load points m_pFile and m_pUFile (the pages' way in) at them.
    CZeVsFile m_vsFile;
    CZeVsUFile m_vsUFile;
    CZeVsFile* m_pFile = nullptr;
    CZeVsUFile* m_pUFile = nullptr;

private:
    void DrawRows(QPainter& dc, int x, int y, int rows, int last, bool marked, int englishFirst);
    CKsBitmap m_bmpRow; // bitmap 193, behind every row
};
