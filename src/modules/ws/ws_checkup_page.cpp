/*
 * Runs a fill-in-the-blanks test that can be scored once. ActivatePage lays out the text, collects
 * its blanks and restores a stored result, so it must run before anything is drawn or clicked. One
 * edit box serves all blanks: SelectBlank saves its text into the blank being left and moves it
 * over the next. m_nScore is -1 until the test is scored, and clicks, buttons, drawing and
 * QueryStop depend on it. Confirm gathers the answers, scores them and writes the result to the
 * record.
 */
#include "modules/ws/ws_checkup_page.h"

#include "audio/media_player.h"
#include "data/ws_records.h"
#include "modules/ws/ws_rules.h"
#include "modules/ws/ws_sheet.h"
#include "resources/skin_bitmaps.h"
#include "text/message_box.h"
#include "text/strutil.h"
#include "ui/command_ids.h"
#include "ui/edit.h"
#include "ui/font.h"
#include "ui/qt_text.h"
#include "ui/text_draw.h"
#include "ui/word_draw.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

const QRect CWsCheckupPage::kTextArea(QPoint(22, 20), QPoint(841, 647));
const QRect CWsCheckupPage::kBlankCountBox(QPoint(56, 692), QPoint(106, 708));
const QRect CWsCheckupPage::kRightCountBox(QPoint(130, 692), QPoint(178, 708));
const QRect CWsCheckupPage::kWrongCountBox(QPoint(225, 692), QPoint(271, 708));

namespace {
const QColor kYellow(255, 255, 0);
}

bool CWsCheckupPage::OnInitDialog() {
    if (!m_bmpSkin.Load(293)) return false;
    if (!AddButton(IDC_PLAY, 187, 625, 679) || !AddButton(IDC_CONFIRM, 289, 771, 678)) return false;
    m_pAnswerBox = new CZeEdit(this);
    if (!m_pAnswerBox->CreateEdit(WS_CHILD | ES_CENTER | ES_AUTOHSCROLL, QRect(0, 0, 40, 20), this,
                                  IDC_ANSWER))
        return false;
    m_pAnswerBox->SetBkColor(kYellow, false);
    m_pAnswerBox->SetTextColor(QColor(0, 0, 0), false);
    UpdateControls();
    return true;
}

// Used both for measuring in ActivatePage and for painting in DrawPage; the two must agree or the
// words would not fit the places computed for them. Without a lesson file the size is 14 points,
// and a stored size below 1 is raised to 1.
QFont CWsCheckupPage::TextFont() const {
    CZeFont font;
    font.SetFontEx(-PointsToPixels(std::max(m_pFile ? m_pFile->m_nTextPoint : 14, 1)), false, kWsFaceGulim);
    return font.GetFont();
}

QFont CWsCheckupPage::AnswerFont() const {
    CZeFont font;
    font.SetFontEx(-PointsToPixels(std::max(m_pFile ? m_pFile->m_nAnswerPoint : 8, 1)), false, kWsFaceGulim);
    return font.GetFont();
}

// The answer box gets the same face and size as the text, so that typed words match the line they
// stand in.
void CWsCheckupPage::InitPage() {
    BindFiles();
    if (m_pAnswerBox) {
        CZeFont font;
        font.SetFontEx(-PointsToPixels(std::max(m_pFile ? m_pFile->m_nTextPoint : 14, 1)), false,
                       kWsFaceGulim);
        m_pAnswerBox->SetEditFont(font);
        m_pAnswerBox->ShowEdit(0);
    }
    m_nCurBlank = -1;
}

void CWsCheckupPage::ActivatePage(int flag) {
    CWsSheet* sheet = Sheet();
    if (!flag) {
        // Leaving the page closes the answer box through SelectBlank, which first saves what was
        // typed in it.
        SelectBlank(-1, 0);
        if (sheet && sheet->Player()) sheet->Player()->Stop();
        return;
    }
    // The index is reset before the blanks are freed; otherwise the next SelectBlank would write
    // the box's old text into whichever new blank has the same index.
    m_nCurBlank = -1;
    m_blanks.FreeAll();
    m_sentence.m_wordList.RemoveAll();
    m_sentence.m_rgnHit.Clear();
    m_sentence.m_blankWordNos.clear();
    if (!m_pFile || !m_pUFile) return;
    const std::string text = BuildCheckupText(m_pFile->m_strCheckup, m_pFile->m_strReading);
    const CQtTextMeasure measure(TextFont());
    CWordLayout layout;
    // The last argument equals the width of kTextArea, 841 - 22 + 1 = 820, so the two must be
    // changed together.
    layout.Begin(&measure, 0, 8, kTextArea.left(), kTextArea.top(), 820);
    m_sentence.m_nSentenceNo = 0;
    layout.LayoutWords(text, &m_sentence);
    m_blanks.CollectBlanks(m_sentence);
    m_nBlankCount = m_blanks.GetSize();
    // A negative Study1 means not yet scored, and leftover stored answers are dropped. Zero is a
    // real score and takes the other branch.
    if (m_pUFile->Study1 < 0) {
        m_nScore = -1;
        m_pUFile->m_checkupAnswers.RemoveAll();
    } else {
        m_nScore = m_pUFile->Study1;
        // The stored answers may be fewer or more than the blanks now found, so only the common
        // part is restored: with 10 blanks and 8 answers, the first 8 are filled.
        const int n = std::min(m_nBlankCount, m_pUFile->m_checkupAnswers.GetSize());
        for (int i = 0; i < n; ++i)
            m_blanks.GetAt(i)->m_strLearner = m_pUFile->m_checkupAnswers.GetAt(i);
    }
    if (sheet && sheet->Player() && !m_pFile->m_checkupAudio.IsEmpty())
        sheet->Player()->OpenDataFile(m_pFile->m_checkupAudio, 1);
    UpdateControls();
    update();
    SelectBlank(-1, 0);
}

// Moves the answer box to the blank at index; an index outside the list closes it. Selecting the
// current blank again does nothing unless force is set.
void CWsCheckupPage::SelectBlank(int index, int force) {
    if (!force && index == m_nCurBlank) return;
    // This must come before m_nCurBlank changes, as the box still holds the old blank's text.
    // Trimming makes an answer of spaces alone count as empty.
    if (m_nCurBlank >= 0 && m_nCurBlank < m_blanks.GetSize() && m_pAnswerBox)
        m_blanks.GetAt(m_nCurBlank)->m_strLearner = TrimSpaces(m_pAnswerBox->GetWindowText());
    m_nCurBlank = index >= 0 && index < m_blanks.GetSize() ? index : -1;
    if (m_pAnswerBox) {
        if (m_nCurBlank >= 0) {
            const CZeBlank* blank = m_blanks.GetAt(m_nCurBlank);
            m_pAnswerBox->SetWindowText(blank->m_strLearner);
            const CZeRect& b = blank->m_rcBox;
            // The box is slightly larger than the blank so that it covers its frame: a blank at
            // (100, 50) sized 60 by 20 gives a box at (98, 48) sized 64 by 23.
            m_pAnswerBox->setGeometry(b.left - 2, b.top - 2, b.Width() + 4, b.Height() + 3);
            m_pAnswerBox->ShowEdit(1);
            m_pAnswerBox->setFocus();
        } else {
            m_pAnswerBox->ShowEdit(0);
        }
    }
    update();
}

void CWsCheckupPage::UpdateControls() {
    const bool reviewer = Sheet() && Sheet()->IsReviewer();
    EnableButton(IDC_CONFIRM, m_nScore == -1 && m_pUFile && !reviewer);
    EnableButton(IDC_PLAY, m_pFile && !m_pFile->m_checkupAudio.IsEmpty());
}

void CWsCheckupPage::OnLButtonDown(const QPoint& pt) {
    if (m_nScore != -1) return;
    // A click that hits no blank gives an index outside the list, which saves and closes the open
    // box.
    SelectBlank(m_blanks.HitTest(pt.x(), pt.y()), 0);
}

void CWsCheckupPage::mousePressEvent(QMouseEvent* event) {
    Guarded([&] {
        if (event->button() == Qt::LeftButton) OnLButtonDown(event->position().toPoint());
    });
}

qintptr CWsCheckupPage::OnMessage(unsigned msg, quintptr wParam, qintptr lParam) {
    if (msg == WM_EDIT_ENTER_CHAR && wParam == 1) {
        // Enter moves on to the next blank. On the last one the box stays open: with 5 blanks,
        // index 4 fails 4 + 1 < 5.
        if (m_nCurBlank >= 0 && m_nCurBlank + 1 < m_blanks.GetSize()) SelectBlank(m_nCurBlank + 1, 0);
        return 0;
    }
    return CWsPage::OnMessage(msg, wParam, lParam);
}

void CWsCheckupPage::OnCommand(int id) {
    if (id == IDC_CONFIRM)
        Confirm();
    else if (id == IDC_PLAY)
        Play();
    else
        CWsPage::OnCommand(id);
}

// A null entry still yields an empty string, so that positions keep matching the list of right
// answers built in Confirm.
std::vector<std::string> CWsCheckupPage::Answers() const {
    std::vector<std::string> answers;
    for (const CZeBlank* b : m_blanks)
        answers.push_back(b ? b->m_strLearner : std::string());
    return answers;
}

void CWsCheckupPage::Confirm() {
    CWsSheet* sheet = Sheet();
    if (!m_pUFile || !sheet || m_pUFile->Study1 >= 0 || sheet->IsReviewer()) return;
    // Closing the box first saves the word still being typed; without this the last answer would
    // be missing from Answers().
    SelectBlank(-1, 0);
    const std::vector<std::string> answers = Answers();
    if (FirstEmptyAnswer(answers) >= 0) {
        MessageBox(Cp949("빈칸을 모두 입력하세요."), MB_OK);
        return;
    }
    std::vector<std::string> rights;
    for (const CZeBlank* b : m_blanks)
        rights.push_back(b ? b->m_strRight : std::string());
    const int score = ScoreCheckup(answers, rights);
    m_pUFile->Study1 = score;
    m_nScore = score;
    // Answers are stored in blank order, the order in which ActivatePage reads them back.
    m_pUFile->m_checkupAnswers.RemoveAll();
    for (const std::string& a : answers)
        m_pUFile->m_checkupAnswers.Add(a);
    sheet->ReportCheckup(score);
    UpdateControls();
    update();
}

void CWsCheckupPage::Play() {
    CWsSheet* sheet = Sheet();
    CZeMCIPlayer* player = sheet ? sheet->Player() : nullptr;
    // A negative device id means that no audio is open.
    if (!player || player->m_nDeviceId < 0) return;
    player->Stop();
    player->SeekToStart();
    player->Play(0);
}

int CWsCheckupPage::QueryStop(int module, int page) {
    CWsSheet* sheet = Sheet();
    if (module == 4 && sheet && page >= kWsDraftPage && page <= kWsRecPage && !sheet->PageReachable(page))
        return 0;
    if (m_nScore == -1)
        return MessageBox(Cp949("학습이 완료되지 않았습니다. 중지 하시겠습니까?"), MB_YESNO) == IDYES ? 1 : 0;
    return 1;
}

void CWsCheckupPage::DrawPage(QPainter& dc) {
    CZePage::DrawPage(dc);
    const QFont text = TextFont();
    dc.setFont(text);
    dc.setPen(QColor(255, 255, 255));
    dc.setBackgroundMode(Qt::TransparentMode);
    DrawSentenceWords(dc, m_sentence, 0);
    int flags = BLANK_LEARNER | BLANK_UNDERLINE;
    if (m_nScore >= 0) flags |= BLANK_MARK_WRONG;
    dc.setFont(text);
    dc.setPen(QColor(255, 255, 255));
    DrawAllBlanks(dc, m_blanks, flags, kYellow);
    if (m_nScore >= 0) {
        dc.setFont(AnswerFont());
        dc.setPen(QColor(255, 0, 0));
        for (const CZeBlank* b : m_blanks) {
            if (!b || !b->IsWrong()) continue;
            const CZeRect& r = b->m_rcBox;
            // The right answer goes just above the blank, overlapping its top by 3 pixels: a box
            // at top 100 with height 20 gives a rectangle from 83 to 102. DT_NOCLIP lets an answer
            // wider than its blank run over the sides.
            const QRect above(r.left, r.top - r.Height() + 3, r.Width(), r.Height());
            DrawTextFormat(dc, TextForDrawing(b->m_strRight, DT_SINGLELINE), above,
                           DT_CENTER | DT_BOTTOM | DT_SINGLELINE | DT_NOCLIP);
        }
    }
    CZeFont counter;
    counter.SetFontEx(-PointsToPixels(12), true, "Arial", QColor(255, 255, 255));
    const unsigned centred = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    counter.DrawTextColoured(dc, StrFormat("%d", m_nBlankCount), kBlankCountBox, centred);
    // Right and wrong counts appear only after scoring; 10 blanks with a score of 7 show 7 and 3.
    if (m_nScore >= 0) {
        counter.DrawTextColoured(dc, StrFormat("%d", m_nScore), kRightCountBox, centred);
        counter.DrawTextColoured(dc, StrFormat("%d", m_nBlankCount - m_nScore), kWrongCountBox, centred);
    }
}
