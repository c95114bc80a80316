/*
 * Runs the multiple-choice test of one topic at a time, from restoring a stored result to scoring,
 * saving and sending a new one. InitPage takes the records from the sheet and must run before
 * ActivatePage, which picks a topic through SelectTopic; that loads the old result or a blank one
 * and enters question 0 through GoToQuestion. Clicks reach Answer, which hands the page to
 * LsAnswer as the test state and goes on to FinishTest after the last right answer. Until then
 * m_bDone is 0, and it decides which moves, marks and clicks are open. Speech and the delayed
 * automatic move belong to the current question and are dropped whenever it changes.
 */
#include "modules/ls/ls_test_page.h"

#include "audio/tts_lib.h"
#include "data/ls_records.h"
#include "modules/ls/ls_sheet.h"
#include "modules/ls/ls_topic_view.h"
#include "resources/skin_bitmaps.h"
#include "text/cp949.h"
#include "text/message_box.h"
#include "text/strutil.h"
#include "ui/command_ids.h"
#include "ui/font.h"
#include "ui/image_button.h"
#include "ui/services.h"
#include "ui/text_draw.h"
#include "ui/tts_error.h"

#include <QMouseEvent>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace {

// The literals here are UTF-8, while message boxes and text drawing are given CP949 bytes.
std::string K(const char* utf8) {
    return Utf8ToCp949(utf8);
}

// The first number is the control id OnCommand receives: 1038 to 1042 select topics, 1016 switches
// the automatic move, 1009 and 1013 go back and forward, 1011 speaks the question and 1010 opens
// the passage.
const CImageButtonDef kButtons[] = {
    {1038, 212, 8, 0},     {1039, 213, 84, 0},    {1040, 214, 160, 0},   {1041, 215, 236, 0},
    {1042, 216, 312, 0},   {1016, 238, 526, 679}, {1009, 241, 577, 679}, {1013, 239, 627, 679},
    {1011, 240, 678, 679}, {1010, 242, 739, 679},
};

const QColor kWhite(255, 255, 255);

} // namespace

CLsTestPage::CLsTestPage() = default;

CLsTestPage::~CLsTestPage() {
    m_topicView.Close();
}

// UpdateControls comes last because it looks up the buttons that CreateImageButtons has just made.
bool CLsTestPage::OnInitDialog() {
    if (!m_bmpSkin.Load(236)) return false;
    if (!CreateImageButtons(*this, kButtons)) return false;
    UpdateControls();
    return true;
}

CLsSheet* CLsTestPage::Sheet() const {
    return dynamic_cast<CLsSheet*>(m_pSheet);
}

CKsImgButton* CLsTestPage::Button(int id) const {
    return dynamic_cast<CKsImgButton*>(GetDlgItem(id));
}

void CLsTestPage::SetHighlight(int id, bool on) {
    if (CKsImgButton* b = Button(id)) b->SetHighlight(on);
}

void CLsTestPage::Enable(int id, bool on) {
    if (CKsImgButton* b = Button(id)) b->EnableButton(on);
}

CLSTopicViewDlg* CLsTestPage::TopicView() const {
    return dynamic_cast<CLSTopicViewDlg*>(m_topicView.Get());
}

int CLsTestPage::TopicCount() const {
    return LsOfferedTopics(m_pFile);
}

int CLsTestPage::QuestionCount() const {
    return LsQuestionCount(m_pTopic);
}

// Checks the topic and the index in one place, so callers need only test for null. A topic without
// questions leaves m_nQuestion at -1 and ends here too.
const CZeExam* CLsTestPage::CurrentExam() const {
    if (!m_pTopic || m_nQuestion < 0 || m_nQuestion >= QuestionCount()) return nullptr;
    return m_pTopic->m_exams[m_nQuestion];
}

int CLsTestPage::RightChoice() const {
    const CZeExam* exam = CurrentExam();
    return exam ? exam->m_nAnswer : -1;
}

void CLsTestPage::InitPage() {
    if (CLsSheet* sheet = Sheet()) {
        m_pFile = sheet->m_pFile;
        m_pUFile = sheet->m_pUFile;
    }
    // The records of an earlier load are gone: nothing may point into them.
    m_topicView.Close();
    // With the topic back at -1, the next SelectTopic loads its topic even when unforced; keeping
    // the old index would make it return early with m_pTopic null.
    m_nTopic = -1;
    m_pTopic = nullptr;
    m_nQuestion = -1;
    m_bDone = 0;
    m_dwAdvanceAt = 0;
    m_speech.FreeSpeechBuffer();
    m_nTtsWord = -1;
    const int topics = TopicCount();
    // With 3 topics offered, buttons 1038 to 1040 are visible and the later ones hidden.
    for (int k = 0; k < kLsMaxTopics; ++k)
        if (CKsImgButton* b = Button(IDC_TOPIC1 + k)) b->setVisible(k < topics);
    UpdateControls();
}

void CLsTestPage::ActivatePage(int flag) {
    if (flag) {
        CLsSheet* sheet = Sheet();
        // Unforced, so coming back to the same topic keeps the question and the answers given. If
        // leaving cancelled a pending move, Next is still open after the right answer.
        SelectTopic(LsTestStartTopic(sheet ? sheet->m_nLastTopic : -1, m_pUFile), 0);
        SetTimer(kTimerAdvance, 500);
    } else {
        m_topicView.Close();
        // Timer 1 runs on, so a move left pending would fire on a hidden page.
        m_dwAdvanceAt = 0;
    }
}

// Returns 1 when the page may be left and 0 to stay. The refusal for module 2, page 2 comes before
// the m_bDone check, so it holds after a finished test as well and asks nothing; otherwise only an
// unfinished test asks the learner.
int CLsTestPage::QueryStop(int module, int page) {
    if (!m_pTopic) return 1;
    if (module == 2 && page == 2 && m_pUFile && m_pUFile->GetStudy(m_nTopic) == -1) return 0;
    if (m_bDone) return 1;
    return MessageBox(K("TEST가 완료되지 않았습니다.\n중지하시겠습니까?"), MB_YESNO) == IDYES ? 1 : 0;
}

void CLsTestPage::SelectTopic(int k, int forced) {
    if (CLsSheet* sheet = Sheet()) sheet->m_nLastTopic = k;
    if (k == m_nTopic && !forced) return;
    // Topic 0 is exempt from this check. A refused topic leaves the current one and its answers
    // untouched, because nothing has been reset yet.
    if (k > 0 && !LsTestTopicAllowed(k, m_pFile, m_pUFile)) return;
    m_topicView.Close();
    m_nTopic = k;
    m_pTopic = nullptr;
    m_nQuestion = -1;
    m_nSelected = -1;
    m_nRight = m_nWrong = 0;
    m_firstChoices.fill(-1);
    m_bDone = 0;
    m_dwAdvanceAt = 0;
    m_speech.FreeSpeechBuffer();
    m_nTtsWord = -1;
    if (k >= 0 && k < TopicCount() && m_pFile) {
        m_pTopic = m_pFile->GetTopic(k);
        const int score = m_pUFile ? m_pUFile->GetTest(k) : -1;
        // A score of 0 is still a finished test; only a negative value means none is stored. This
        // must be settled before GoToQuestion, which reads m_bDone to choose the selection.
        m_bDone = score >= 0;
        if (m_bDone) {
            m_nRight = score;
            // With 10 questions and a stored score of 7 this gives 3. The floor of 0 covers a
            // stored score above the present question count.
            m_nWrong = std::max(QuestionCount() - score, 0);
            for (int q = 0; q < kLsMaxQuestions; ++q)
                m_firstChoices[static_cast<size_t>(q)] = m_pUFile->GetFirstChoice(k, q);
        }
        // A topic without questions has no current question.
        if (QuestionCount() > 0) GoToQuestion(0, 0);
    }
    update();
    UpdateControls();
}

// Leaves the old question completely: pending move, sound and synthesized speech all go. On a
// finished test the right choice is preselected, so the check in DrawPage shows the solution; on a
// running test nothing is selected.
void CLsTestPage::GoToQuestion(int i, int forced) {
    if (i == m_nQuestion && !forced) return;
    m_dwAdvanceAt = 0;
    if (CZeServices* main = Services()) main->Player().Stop();
    m_nQuestion = i;
    m_nSelected = m_bDone ? RightChoice() : -1;
    m_speech.FreeSpeechBuffer();
    m_nTtsWord = -1;
    UpdateControls();
    update();
}

// A wrong answer leaves the question open for another try, while Right may arm the automatic move.
// LastRight returns early because FinishTest plays the sound and refreshes the page itself.
void CLsTestPage::Answer(int c) {
    if (m_bDone) return;
    const LsAnswerResult result = LsAnswer(*this, m_nQuestion, QuestionCount(), c, RightChoice());
    if (result == LsAnswerResult::Ignored) return;
    if (result == LsAnswerResult::LastRight) {
        FinishTest();
        return;
    }
    const bool right = result == LsAnswerResult::Right;
    if (right && m_bAutoNext) m_dwAdvanceAt = TickCount() + kAdvanceDelayMs;
    if (CZeServices* main = Services()) main->PlayAnswerSound(right ? 1 : 0);
    UpdateControls();
    update();
}

void CLsTestPage::FinishTest() {
    // Set first, so that Answer ignores further clicks and UpdateControls opens Previous and Next
    // for looking through the result.
    m_bDone = 1;
    const int count = QuestionCount();
    if (m_pUFile) {
        for (int q = 0; q < count; ++q)
            m_pUFile->SetFirstChoice(m_nTopic, q, m_firstChoices[static_cast<size_t>(q)]);
        // Stored after the first choices: SelectTopic takes a score of 0 or more as the sign that
        // those choices can be read back.
        m_pUFile->SetTest(m_nTopic, m_nRight);
    }
    CLsSheet* sheet = Sheet();
    CZeServices* main = Services();
    if (sheet && main && sheet->NetworkOn()) {
        // MayReport governs only the score; ReportCompletion is called whenever the network is on.
        // The topic number sent counts from 1, so topic 0 goes out as 1.
        if (sheet->MayReport())
            sheet->Report(K("TEST 결과"),
                          LsTestResultUrl(StudyServer(*main), main->StudyInfo(), sheet->IndexQuery(),
                                          m_nTopic + 1, m_nRight),
                          StudyMsg::ResultSendFailed);
        sheet->ReportCompletion();
    }
    if (main) main->PlayAnswerSound(1);
    UpdateControls();
    update();
    if (main) main->PumpWait(1000);
    MessageBox(K("Recording 버턴을 눌러 녹음을 시작하세요"), MB_OK);
}

void CLsTestPage::SpeakQuestion() {
    const CZeExam* exam = CurrentExam();
    CLsSheet* sheet = Sheet();
    CZeServices* main = Services();
    if (!exam || !main) return;
    // m_nTtsWord holds the index of the question whose speech is in m_speech, so pressing Play
    // again replays it without another request. A failure leaves it at -1, and the next press
    // tries again.
    if (!m_speech.HasData() || m_nTtsWord != m_nQuestion) {
        m_speech.FreeSpeechBuffer();
        m_nTtsWord = -1;
        int code = 0;
        ++m_nSynthesisCount;
        if (!sheet->Speak(exam->m_strQuestion, m_speech, &code)) {
            m_speech.FreeSpeechBuffer();
            ShowTtsError(code);
            return;
        }
        m_nTtsWord = m_nQuestion;
    }
    if (m_speech.HasData() && main->Player().OpenBuffer(m_speech, 0)) main->Player().Play(0);
}

void CLsTestPage::UpdateControls() {
    const bool question = CurrentExam() != nullptr;
    SetHighlight(IDC_AUTO, m_pTopic && m_bAutoNext);
    Enable(IDC_PREV, question && m_bDone);
    // Without a question RightChoice is -1, as is an empty selection, so equality alone would not
    // prove a right answer. Previous needs a finished test, which keeps a running one moving
    // forward only.
    Enable(IDC_NEXT, question && (m_bDone || (m_nSelected != -1 && m_nSelected == RightChoice())));
    Enable(IDC_PLAY, question);
    for (int i = 0; i < kLsMaxTopics; ++i)
        SetHighlight(IDC_TOPIC1 + i, m_pTopic && i == m_nTopic);
}

// Works as a toggle: a second press closes the window. LowerChoiceRows is the area it may cover
// when there is no room beside the main window.
void CLsTestPage::OnViewButton() {
    if (m_topicView.Get()) {
        m_topicView.Close();
        return;
    }
    if (!m_pTopic) return;
    m_topicView.Open(new CLSTopicViewDlg(m_pTopic, this, LowerChoiceRows()), this);
}

void CLsTestPage::OnCommand(int id) {
    if (id >= IDC_TOPIC1 && id <= IDC_TOPIC5) {
        const int k = id - IDC_TOPIC1;
        if (k != m_nTopic) SelectTopic(k, 0);
        return;
    }
    switch (id) {
    case IDC_AUTO:
        m_bAutoNext = !m_bAutoNext;
        UpdateControls();
        break;
    case IDC_NEXT: {
        // As the button: open after a right answer or on a done test.
        const bool open = m_bDone || (m_nSelected != -1 && m_nSelected == RightChoice());
        if (CurrentExam() && open && m_nQuestion + 1 < QuestionCount()) GoToQuestion(m_nQuestion + 1, 1);
        break;
    }
    case IDC_PREV:
        if (CurrentExam() && m_bDone && m_nQuestion - 1 >= 0) GoToQuestion(m_nQuestion - 1, 1);
        break;
    case IDC_PLAY:
        SpeakQuestion();
        break;
    case IDC_VIEW:
        OnViewButton();
        break;
    default:
        CZePage::OnCommand(id);
    }
}

// 0 in m_dwAdvanceAt means no move is pending. The timer is set to 500 ms, so a move due after
// 1500 ms comes with the first tick from then on; GoToQuestion clears the deadline, so it happens
// once.
void CLsTestPage::OnTimer(unsigned id) {
    if (id != kTimerAdvance) return;
    if (m_dwAdvanceAt && TickCount() >= m_dwAdvanceAt && m_nQuestion + 1 < QuestionCount())
        GoToQuestion(m_nQuestion + 1, 1);
}

void CLsTestPage::OnTimersHeld(TickMs spent) {
    // A deadline of 10000 held for 3000 becomes 13000. Zero must stay zero, or a move nobody
    // earned would become pending.
    if (m_dwAdvanceAt) m_dwAdvanceAt += spent;
}

qintptr CLsTestPage::OnMessage(unsigned msg, quintptr wParam, qintptr lParam) {
    // Close notices with another wParam go on to the base class.
    if (msg == WM_MODELESS_CLOSED && wParam == 1) {
        m_topicView.OnClosedNotice(lParam);
        return 0;
    }
    return CZePage::OnMessage(msg, wParam, lParam);
}

// Only the number cells react, not the choice texts. A click at (40, 330) lies in row 1, which
// spans y 318 to 425, and answers choice 2.
void CLsTestPage::OnLButtonDown(const QPoint& pt) {
    if (m_bDone || !CurrentExam()) return;
    for (int r = 0; r < 4; ++r)
        if (NumberCell(r).contains(pt)) {
            Answer(r + 1);
            return;
        }
}

void CLsTestPage::mousePressEvent(QMouseEvent* event) {
    Guarded([&] {
        if (event->button() == Qt::LeftButton) OnLButtonDown(event->position().toPoint());
    });
}

void CLsTestPage::DrawPage(QPainter& dc) {
    CZePage::DrawPage(dc);
    const CZeExam* exam = CurrentExam();
    if (!exam) return;
    const std::string batang = K("바탕");
    CZeFont question(batang, -PointsToPixels(22));
    question.m_crText = kWhite;
    // The texts keep clear of their panels' edges and of the divider after the numbers.
    question.DrawTextCentred(dc, exam->m_strQuestion, QuestionRect().adjusted(kTextMargin, kTextMargin, -kTextMargin, -kTextMargin),
                             DT_LEFT | DT_WORDBREAK, false);
    CZeFont number(batang, -PointsToPixels(30));
    number.m_crText = kWhite;
    CZeFont choice(batang, -PointsToPixels(18));
    choice.m_crText = kWhite;
    for (int r = 0; r < 4; ++r) {
        number.DrawTextColoured(dc, StrFormat("%d.", r + 1), NumberTextRect(r), DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
        choice.DrawTextCentred(dc, exam->m_strChoice[static_cast<size_t>(r)],
                               ChoiceTextRect(r).adjusted(kTextMargin + 4, kTextMargin, -kTextMargin, -kTextMargin),
                               DT_LEFT | DT_WORDBREAK, false);
    }
    CZeServices* main = Services();
    if (main && m_nSelected > 0 && m_nSelected <= 4) {
        // Left of the chosen number, never over it.
        const int r = m_nSelected - 1;
        const QRect cell = NumberCell(r);
        const QSize size = main->BmpCheck().GetBitmapSize();
        dc.save();
        dc.setFont(number.GetFont());
        // QRect::right() is the last pixel inside, hence the + 1. In the first row the text ends
        // at 78; a number 30 wide starts at 48, and a check 20 wide is then drawn from 48 - 20 + 2
        // = 30. The painter needs the number's font for this measurement, and save and restore
        // keep it from later drawing.
        const int numberLeft = NumberTextRect(r).right() + 1 - QFontMetrics(dc.font()).horizontalAdvance(QStringLiteral("%1.").arg(r + 1));
        dc.restore();
        main->BmpCheck().DrawTransparent(dc, numberLeft - size.width() + kCheckOverlap,
                                         cell.center().y() - size.height() / 2, QColor(192, 192, 192));
    }
    CZeFont counts(K("Arial"), -PointsToPixels(13));
    counts.SetFontEx(-PointsToPixels(13), true, "Arial", kWhite);
    const unsigned centred = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    counts.DrawTextColoured(dc, StrFormat("%d/%d", m_nQuestion + 1, QuestionCount()), CountRect(), centred);
    counts.DrawTextColoured(dc, StrFormat("%d", m_nRight), RightRect(), centred);
    counts.DrawTextColoured(dc, StrFormat("%d", m_nWrong), WrongRect(), centred);
    if (!main) return;
    // The mark: by the stored first answer on a done test, else by the last answer.
    const int shown = m_bDone ? m_firstChoices[static_cast<size_t>(m_nQuestion)] : m_nSelected;
    // No answer yet, so no mark.
    if (shown == -1) return;
    (shown == RightChoice() ? main->BmpRight() : main->BmpWrong()).DrawBitmap(dc, MarkAt().x(), MarkAt().y());
}
