/*
 * Owns the lesson and results that its three pages work on, draws the word list for them and sends
 * the unit-complete notice. Load sets the data pointers before it calls InitPage, because the
 * recording page copies them there. Both list calls end in DrawRows, which asks GetListRow what
 * each row holds, so the choice of words stays apart from the painting.
 */
#include "modules/vs/vs_sheet.h"

#include "data/vs_records.h"
#include "modules/vs/vs_rec_page.h"
#include "modules/vs/vs_study_page.h"
#include "modules/vs/vs_test_page.h"
#include "net/study_api.h"
#include "text/cp949.h"
#include "text/message_box.h"
#include "text/strutil.h"
#include "ui/font.h"
#include "ui/services.h"
#include "ui/text_draw.h"

#include <QPainter>

#include <algorithm>

namespace {
const char kFaceBatang[] = "\xB9\xD9\xC5\xC1"; // "바탕" in CP949
}

// The order matches the titles in CVsModule::PageTitle: study, test, recording.
CVsSheet::CVsSheet(CZeServices& services) : CZeSheet(services) {
    AddPage(new CVsStudyPage);
    AddPage(new CVsTestPage);
    AddPage(new CVsRecPage);
}

int CVsSheet::Load() {
    CZeServices* main = Services();
    if (!main) return 0;
    m_pFile = &m_vsFile;
    m_pUFile = &m_vsUFile;
    for (int i = 0; i < GetPageCount(); ++i)
        if (CZePage* page = GetPage(i)) page->InitPage();
    return 1;
}

int CVsSheet::HasData() { return m_pFile && m_pFile->GetWordCount() > 0 ? 1 : 0; }

void CVsSheet::DrawWordList(QPainter& dc, int x, int y, int rows, int last) {
    DrawRows(dc, x, y, rows, last, false, 1);
}

void CVsSheet::DrawMarkedWordList(QPainter& dc, int x, int y, int rows, int last, int englishFirst) {
    DrawRows(dc, x, y, rows, last, true, englishFirst);
}

void CVsSheet::DrawRows(QPainter& dc, int x, int y, int rows, int last, bool marked, int englishFirst) {
    // Loaded at the first drawing and kept for the later ones.
    if (m_bmpRow.IsNull()) m_bmpRow.LoadBitmap(193);
    CZeFont font;
    font.SetFontEx(-13, true, kFaceBatang); // 10 points at 96 dpi
    for (int k = 0; k < rows; ++k) {
        const int top = y + kRowHeight * k;
        // Drawn before the row is looked up, so empty rows still show their background.
        m_bmpRow.DrawBitmap(dc, x, top);
        CVsListRow row;
        if (!GetListRow(k, rows, last, marked, englishFirst, row)) continue;
        font.m_crText = row.red ? QColor(255, 0, 0) : QColor(255, 255, 255);
        font.DrawTextColoured(dc, row.number, QRect(x, top, 27, kRowHeight), DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
        font.DrawTextColoured(dc, row.text, QRect(x + 27, top, 104, kRowHeight), DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    }
}

bool CVsSheet::GetListRow(int k, int rows, int last, bool marked, int englishFirst, CVsListRow& row) const {
    row = CVsListRow();
    if (k < 0 || k >= rows) return false;
    // The window ends at last once the rows are full. With 15 rows and last 20, first is 6 and the
    // rows show words 6 to 20; with last 4, first is held at 0 and rows 5 to 14 stay empty. With
    // last -1 the check below rejects every row.
    const int first = std::max(last - rows + 1, 0);
    const int index = first + k;
    const int words = m_pFile ? m_pFile->GetWordCount() : 0;
    // The list reveals words up to the current one only.
    if (index > last || index >= words) return false;
    const CVcWord* word = m_pFile->GetWord(index);
    if (!word) return false;
    row.index = index;
    row.number = StrFormat("%d.", index + 1);
    row.text = word->GetField(marked && !englishFirst ? 3 : 1);
    // Known marks exist for words 0..199 only; a later word counts as unmarked.
    row.red = marked && m_pUFile && index <= 199 && m_pUFile->GetKnownMark(index) != 0;
    return true;
}

void CVsSheet::ReportCompletion(const std::string& behind) {
    if (!m_pFile || !m_pUFile) return;
    if (!m_pUFile->m_bRecordingDone) return;
    // One negative score holds the notice back; a lesson without tests passes straight through.
    for (int t = 1; t <= m_pFile->GetTestCount(); ++t)
        if (m_pUFile->GetScore(t) < 0) return;
    CZeServices* main = Services();
    if (!main || !main->StudyInfo().m_nEditable) return;
    if (!NetworkOn(*main)) return;
    const CNetResult sent =
        main->Transfers().Report(Utf8ToCp949("학습완료"),
                                 StudyCompleteUrl(StudyServer(*main), main->StudyInfo(), 1, m_pUFile->BuildIndexQuery()),
                                 StudyMsg::CompleteFailed, behind);
    // The box opens only when the failed send also names its failure, as the text is chosen from
    // that.
    if (!sent && sent.m_failure) MessageBox(StudyMessage(*sent.m_failure), MB_OK);
}
