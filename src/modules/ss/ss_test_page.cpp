/*
 * Gives a fill-in test on the sheet's current sentence. BuildTest clears the page and sets up each
 * item's layout, blank, expected answer and word bank in arrays that share the item number as
 * index. One edit box serves all the blanks: SelectBlank stores its text for the old blank and
 * loads the new one's. Confirm compares the stored answers with the expected ones; a right result
 * opens Next, which builds the following sentence. FinishTest records and reports the test after
 * the last one.
 */
#include "modules/ss/ss_test_page.h"

#include "settings/study_info.h"
#include "data/ss_records.h"
#include "modules/ss/ss_sheet.h"
#include "resources/skin_bitmaps.h"
#include "text/cp949.h"
#include "text/message_box.h"
#include "text/strutil.h"
#include "text/tick_count.h"
#include "ui/command_ids.h"
#include "ui/edit.h"
#include "ui/font.h"
#include "ui/image_button.h"
#include "ui/services.h"
#include "ui/text_draw.h"
#include "ui/word_draw.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
const char kArial[] = "Arial";
const std::string& Batang() {
    static const std::string face = Utf8ToCp949("바탕");
    return face;
}
const std::string& FillAll() {
    static const std::string text = Utf8ToCp949("빈칸을 모두 입력하세요.");
    return text;
}
const std::string& Finished() {
    // Kept as the learners have always seen it.
    static const std::string text =
        Utf8ToCp949("Test가 종료 되었으니 Recording 버턴을 눌러 녹음 학습을 시작하세요.");
    return text;
}

constexpr CImageButtonDef kButtons[] = {
    {CSsTestPage::IDC_CONFIRM, 281, 670, 682},
    {CSsTestPage::IDC_NEXT, 274, 742, 682},
    {CSsTestPage::IDC_OK, 283, 808, 626},
};

QRect Box(int left, int top, int right, int bottom) {
    // Turns edges into a position and size: Box(117, 633, 795, 658) is 678 by 25 pixels.
    return QRect(left, top, right - left, bottom - top);
}

// The item font: Arial 15 pt bold, white.
CZeFont ItemFont() {
    // BuildTest measures the words with this font and DrawPage paints with it; with two different
    // fonts the word boxes and blanks would no longer fit the drawn text.
    CZeFont font;
    font.SetFontEx(-PointsToPixels(15), true, kArial, Qt::white);
    return font;
}
} // namespace

const QRect CSsTestPage::kAnswerRect = Box(117, 633, 795, 658);
const QRect CSsTestPage::kCounterRect = Box(58, 690, 175, 710);
const QRect CSsTestPage::kBlankNumberRect = Box(38, 635, 104, 658);
const QPoint CSsTestPage::kMarkAt(741, 39);

// Seeded from the clock, so the order of the word banks varies from one run to the next.
CSsTestPage::CSsTestPage() : m_bankOrder(static_cast<std::minstd_rand::result_type>(TickCount())) {}
CSsTestPage::~CSsTestPage() = default;

bool CSsTestPage::OnInitDialog() {
    if (!m_bmpSkin.Load(kSkinId)) return false;
    if (!CreateImageButtons(*this, kButtons)) return false;
    m_edAnswer = new CZeEdit(this);
    // ES_AUTOHSCROLL lets the learner type an answer longer than the box.
    if (!m_edAnswer->CreateEdit(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, kAnswerRect, this, IDC_ANSWER))
        return false;
    CZeFont font = ItemFont();
    m_edAnswer->SetEditFont(font);
    m_edAnswer->SetBkColor(QColor(0, 0, 0));
    m_edAnswer->SetTextColor(QColor(255, 255, 255));
    UpdateControls();
    return true;
}

CSsSheet* CSsTestPage::Sheet() const {
    return dynamic_cast<CSsSheet*>(m_pSheet);
}

void CSsTestPage::InitPage() {
    CSsSheet* sheet = Sheet();
    m_pFile = sheet ? sheet->m_pFile : nullptr;
    m_pUFile = sheet ? sheet->m_pUFile : nullptr;
}

void CSsTestPage::ActivatePage(int flag) {
    CSsSheet* sheet = Sheet();
    if (!flag) {
        if (m_edAnswer) m_edAnswer->ShowEdit(0);
        if (CZeServices* main = sheet ? sheet->Window() : nullptr) main->Player().Stop();
        UpdateControls();
        return;
    }
    // Each visit starts the test again at the first sentence, and since the sheet holds the index,
    // the study page moves there too. BuildTest follows even when sentence 0 was already current,
    // so answers from an earlier visit are cleared.
    if (sheet) sheet->SelectSentence(0, 0);
    BuildTest();
    UpdateControls();
}

void CSsTestPage::BuildTest() {
    CSsSheet* sheet = Sheet();
    m_pSentence = sheet ? sheet->GetCurrentSentence() : nullptr;
    CZeFont font = ItemFont();
    if (m_edAnswer) {
        m_edAnswer->SetWindowText("");
        m_edAnswer->ShowEdit(1);
        m_edAnswer->SetEditFont(font);
    }
    // 0 means not marked yet; DrawPage shows the right mark for 1 and the wrong mark for 2.
    m_nResult = 0;
    // With no old blank, the SelectBlank call at the end stores nothing from the edit box into the
    // new answers, and it gets past its "already current" test without force.
    m_nCurBlank = -1;
    m_itemLayouts.RemoveAll();
    m_nItemCount = 0;
    // All slots are cleared, not just those in use: after a sentence with four items, one with two
    // would otherwise keep the expected answers of slots 2 and 3, and Confirm passes the whole
    // arrays to the check.
    for (int k = 0; k < kSsSlots; ++k) {
        m_blanks[static_cast<size_t>(k)] = SsBlankArea();
        m_answers[static_cast<size_t>(k)].clear();
        m_expected[static_cast<size_t>(k)].clear();
        m_wordBank[static_cast<size_t>(k)].RemoveAll();
    }
    // Without a sentence the item count stays 0, so clicks, Tab and painting find no items.
    if (!m_pSentence) {
        update();
        return;
    }
    // At most four items: the page has four rows.
    m_nItemCount = m_pSentence->GetItemCount();
    const CQtTextMeasure measure(font.GetFont());
    for (int k = 0; k < m_nItemCount; ++k) {
        const CZeRect row = SsItemRow(k);
        // The first 50 pixels of a row are kept for the item number, which DrawPage puts there.
        const int left = row.left + 50;
        auto* laid = new CZeSentence;
        laid->m_nSentenceNo = k;
        CWordLayout layout;
        layout.Begin(&measure, 3, 10, left, row.top, row.right - left);
        const std::string& item = m_pSentence->GetItem(k);
        layout.LayoutWords(item, laid);
        m_itemLayouts.Add(laid);
        m_expected[static_cast<size_t>(k)] = SsExpectedAnswer(item);
        // SsBlankAreaOf needs only each word's box and whether it is a blank. The result serves
        // both the clicks and the painting.
        std::vector<SsLaidWord> words;
        for (int w = 0; w < laid->m_wordList.GetSize(); ++w) {
            const CZeWord* word = laid->m_wordList.GetAt(w);
            if (!word) continue;
            const CZeRect& b = word->m_rcBox;
            words.push_back({{b.left, b.top, b.right, b.bottom}, word->m_bBlank != 0});
        }
        m_blanks[static_cast<size_t>(k)] = SsBlankAreaOf(words);
    }
    // Each bank holds at most two choices and the right answer, so a row of three cells
    // always shows the right answer among them; every row is mixed by the page's one
    // generator.
    std::array<const CKsStringArray*, kSsSlots> choices{};
    // Only pointers are gathered, so the sentence has to outlive the call below.
    for (int k = 0; k < kSsSlots; ++k)
        choices[static_cast<size_t>(k)] = &m_pSentence->GetChoices(k);
    // Has to come after the loop that fills m_expected, because the right answers go into the
    // banks.
    SsFillWordBanks(m_wordBank, choices, m_expected, kMaxBankChoices, m_bankOrder);
    if (m_nItemCount > 0) SelectBlank(0, 0);
    update();
}

// Leaving a blank stores its text. Going from blank 0 to blank 2 trims the box into m_answers[0]
// and then shows m_answers[2]. An index of -1 stores the old text in the same way, empties the box
// and leaves no blank selected.
void CSsTestPage::SelectBlank(int index, int force) {
    if (!force && index == m_nCurBlank) return;
    const int old = m_nCurBlank;
    m_nCurBlank = index;
    // Read before SetWindowText below replaces the text, or the old blank would get the new one's
    // answer.
    const std::string typed = m_edAnswer ? TrimWs(m_edAnswer->GetWindowText()) : std::string();
    if (old >= 0 && old < kSsSlots) m_answers[static_cast<size_t>(old)] = typed;
    if (m_edAnswer) {
        m_edAnswer->SetWindowText(index >= 0 && index < kSsSlots ? m_answers[static_cast<size_t>(index)]
                                                                 : std::string());
        // With no blank selected, the focus stays where it is.
        if (index >= 0) m_edAnswer->setFocus();
    }
    update();
}

// Stores the text of the current blank without leaving it, for the OK button and for Enter.
void CSsTestPage::CommitAnswer() {
    if (!m_pSentence || m_nCurBlank < 0 || m_nCurBlank >= kSsSlots || !m_edAnswer) return;
    const std::string typed = TrimWs(m_edAnswer->GetWindowText());
    std::string& answer = m_answers[static_cast<size_t>(m_nCurBlank)];
    if (typed != answer) {
        answer = typed;
        update();
    }
}

void CSsTestPage::Confirm() {
    // A right result is final for this sentence; after a wrong one the learner can change the
    // answers and confirm again.
    if (m_nResult == 1) return;
    // Only committed answers count: text still in the answer box is not looked at.
    const int result = SsCheckAnswers(m_expected, m_answers);
    // A missing answer is not a result: m_nResult, the sound and the mark stay as they were.
    if (result == kSsCheckMissing) {
        MessageBox(FillAll(), MB_OK);
        FocusFirstEmptyBlank();
        return;
    }
    m_nResult = result;
    CSsSheet* sheet = Sheet();
    if (CZeServices* main = sheet ? sheet->Window() : nullptr)
        main->PlayAnswerSound(result == kSsCheckRight ? 1 : 0);
    UpdateControls();
    if (m_nResult == kSsCheckRight) {
        // With no blank selected, the yellow frame and the blank's number are no longer drawn.
        SelectBlank(-1, 0);
        // The test flag keeps a learner who goes through a finished test again from reporting it a
        // second time.
        if (sheet && sheet->IsLastSentence() && m_pUFile && !m_pUFile->test) FinishTest();
    }
    update();
}

void CSsTestPage::FinishTest() {
    if (!m_pUFile) return;
    // Set before the upload and kept whatever it returns, so a failed report still leaves the test
    // finished. UpdateControls below then opens Next for good.
    m_pUFile->test = 1;
    if (CSsSheet* sheet = Sheet()) sheet->UploadResult(CSsSheet::kResultTest);
    UpdateControls();
    MessageBox(Finished(), MB_OK);
    FocusFirstEmptyBlank();
}

void CSsTestPage::FocusFirstEmptyBlank() {
    // A message box leaves the focus on the button that raised it, where Enter does
    // nothing: the learner goes on typing where an answer is still missing.
    if (!m_pSentence || !m_edAnswer || m_nResult == kSsCheckRight) return;
    // When no answer is missing, the blank that was current gets the focus back.
    int target = m_nCurBlank;
    for (int k = 0; k < m_nItemCount && k < kSsSlots; ++k) {
        // A slot without an expected answer has nothing to fill in and is passed over.
        if (!m_expected[static_cast<size_t>(k)].empty() && m_answers[static_cast<size_t>(k)].empty()) {
            target = k;
            break;
        }
    }
    if (target < 0) return;
    SelectBlank(target, 0);
    // SelectBlank returns early when the target is already current, for instance when its text was
    // typed but not entered. The text then stays in the box, and only this call brings the focus
    // back.
    m_edAnswer->setFocus();
}

void CSsTestPage::OnCommand(int id) {
    CSsSheet* sheet = Sheet();
    switch (id) {
    case IDC_CONFIRM:
        Confirm();
        return;
    case IDC_OK:
        CommitAnswer();
        return;
    case IDC_NEXT:
        UpdateControls();
        if (!sheet) return;
        // With 10 sentences, index 8 still moves on to 9; at index 9 Next finishes the test, if
        // that has not happened yet.
        if (sheet->m_nCurSentence + 1 < sheet->GetSentenceCount()) {
            sheet->SelectSentence(sheet->m_nCurSentence + 1, 0);
            // Has to follow SelectSentence, since BuildTest takes its sentence from the sheet.
            BuildTest();
            UpdateControls();
        } else if (m_pUFile && !m_pUFile->test) {
            FinishTest();
        }
        return;
    default:
        CZePage::OnCommand(id);
    }
}

qintptr CSsTestPage::OnMessage(unsigned msg, quintptr wParam, qintptr lParam) {
    // One Enter in the answer box posts both notices; the second one is the OK.
    if (msg == WM_EDIT_ENTER_CHAR) {
        if (wParam == 1) CommitAnswer();
        // Both notices end here, including the one that is ignored, so neither reaches the base
        // page.
        return 0;
    }
    return CZePage::OnMessage(msg, wParam, lParam);
}

void CSsTestPage::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) Guarded([&] { OnLButtonDown(event->position().toPoint()); });
    // The base page gets the event for every button, also when the press has selected a blank.
    CZePage::mousePressEvent(event);
}

void CSsTestPage::OnLButtonDown(const QPoint& p) {
    if (!m_pSentence || m_nResult == 1) return;
    // A click outside this area, such as one on the word banks' surroundings, leaves the current
    // blank as it is.
    if (!SsClickArea().Contains(p.x(), p.y())) return;
    for (int k = 0; k < m_nItemCount && k < kSsSlots; ++k) {
        if (m_blanks[static_cast<size_t>(k)].Contains(p.x(), p.y())) {
            SelectBlank(k, 0);
            return;
        }
    }
    // A click inside the area but beside the blanks stores the current answer and closes its
    // blank.
    SelectBlank(-1, 0);
}

void CSsTestPage::OnTabKey() {
    // Wraps round: with three items, blank 2 is followed by (2 + 1) % 3 = 0. The item count test
    // also keeps the division away from 0, and with no blank selected Tab does nothing.
    if (m_nCurBlank >= 0 && m_nItemCount > 0) SelectBlank((m_nCurBlank + 1) % m_nItemCount, 0);
}

void CSsTestPage::EnableControl(int id, bool enable) {
    if (auto* b = dynamic_cast<CKsImgButton*>(GetDlgItem(id))) b->EnableButton(enable);
}

void CSsTestPage::UpdateControls() {
    CSsSheet* sheet = Sheet();
    const bool current = sheet && sheet->GetCurrentSentence();
    const bool tested = m_pUFile && m_pUFile->test;
    EnableControl(IDC_CONFIRM, current && m_nResult != 1);
    // A finished test can be paged through freely. A sentence without items has nothing to answer,
    // so Next is open there from the start.
    EnableControl(IDC_NEXT, tested || (current && m_nResult == 1) || (current && m_nItemCount == 0));
}

// Returns 1 to let the learner leave and 0 to stay. SsTestQueryStop decides from the two result
// flags, and Ask leaves the choice to the learner.
int CSsTestPage::QueryStop(int module, int page) {
    const bool study2 = m_pUFile && m_pUFile->Study2;
    const bool test = m_pUFile && m_pUFile->test;
    switch (SsTestQueryStop(module, page, study2, test)) {
    case SsStop::Allow:
        return 1;
    case SsStop::Refuse:
        return 0;
    case SsStop::Ask:
        break;
    }
    return MessageBox(SsLeaveQuestion(), MB_YESNO) == IDYES ? 1 : 0;
}

void CSsTestPage::DrawPage(QPainter& dc) {
    CZePage::DrawPage(dc);
    CSsSheet* sheet = Sheet();
    CZeFont counter;
    counter.SetFontEx(-PointsToPixels(10), true, kArial, Qt::white);
    // Drawn before the sentence check, so a page without a sheet shows "0  /  0".
    counter.DrawTextColoured(dc,
                             StrFormat("%d  /  %d", (sheet ? sheet->m_nCurSentence : -1) + 1,
                                       sheet ? sheet->GetSentenceCount() : 0),
                             kCounterRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (!sheet || !sheet->GetCurrentSentence() || !m_pSentence) return;
    if (m_nCurBlank >= 0) {
        CZeFont number;
        number.SetFontEx(-PointsToPixels(14), true, kArial, Qt::white);
        number.DrawTextColoured(dc, StrFormat("%d.", m_nCurBlank + 1), kBlankNumberRect,
                                DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    CZeFont bankFont;
    bankFont.SetFontEx(-PointsToPixels(12), false, kArial, QColor(255, 255, 0));
    for (int k = 0; k < kSsSlots; ++k) {
        const CKsStringArray& bank = m_wordBank[static_cast<size_t>(k)];
        // Shows no more choices than the row has cells, numbered from 1.
        for (int j = 0; j < bank.GetSize() && j < kSsBankColumns; ++j)
            bankFont.DrawTextColoured(dc, StrFormat("%d. ", j + 1) + bank.GetAt(j),
                                      ToQRect(SsBankCell(k, j)).adjusted(kBankMargin, 0, -kBankMargin, 0),
                                      DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    CZeFont itemFont = ItemFont();
    CZeFont numberFont;
    numberFont.SetFontEx(-PointsToPixels(26), false, Batang(), Qt::white);
    for (int k = 0; k < m_nItemCount && k < kSsSlots; ++k) {
        const SsBlankArea& blank = m_blanks[static_cast<size_t>(k)];
        // The grey runs go down first, then the answer and last the item's words, so the fill does
        // not cover any text.
        for (const CZeRect& run : blank.runs) {
            const QRect r = ToQRect(run);
            dc.fillRect(r, QColor(80, 80, 80));
            if (k == m_nCurBlank) {
                dc.save();
                dc.setPen(Qt::NoPen);
                dc.setBrush(QColor(255, 255, 0));
                // A 1-pixel frame inside the run's rectangle.
                dc.drawRect(QRect(r.left(), r.top(), r.width(), 1));
                // QRect's bottom() is top + height - 1, so a run at top 100 with height 20 gets
                // its lower line at 119, still inside.
                dc.drawRect(QRect(r.left(), r.bottom(), r.width(), 1));
                dc.drawRect(QRect(r.left(), r.top(), 1, r.height()));
                dc.drawRect(QRect(r.right(), r.top(), 1, r.height()));
                dc.restore();
            }
        }
        const CZeRect row = SsItemRow(k);
        numberFont.DrawTextColoured(dc, StrFormat("%d. ", k + 1),
                                    Box(row.left, row.top - 5, row.left + 50, row.bottom),
                                    DT_RIGHT | DT_SINGLELINE);
        // A blank can have several runs, but the answer is drawn in the first rectangle only.
        if (blank.Exists()) {
            // An answer wider than its blank is fitted into it, never over its neighbours.
            dc.save();
            dc.setFont(itemFont.GetFont());
            dc.setPen(itemFont.m_crText);
            DrawFittedText(dc, m_answers[static_cast<size_t>(k)], ToQRect(blank.first));
            dc.restore();
        }
    }
    dc.save();
    dc.setFont(itemFont.GetFont());
    dc.setPen(QColor(255, 255, 255));
    DrawWords(dc, m_itemLayouts, 0);
    dc.restore();
    CZeServices* main = sheet->Window();
    // The result shown is this page's own; the sheet's m_nMark belongs to the study page's drag
    // check.
    if (main && (m_nResult == 1 || m_nResult == 2))
        (m_nResult == 1 ? main->BmpRight() : main->BmpWrong()).DrawBitmap(dc, kMarkAt.x(), kMarkAt.y());
}
