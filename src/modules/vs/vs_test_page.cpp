/*
 * Runs the tests of a lesson, by choice or typed answer, against a time limit. SelectTest resets
 * the state and loads earlier results, GoToQuestion sets up one question with its limit and
 * speech, and Answer judges a click, a typed text or a timeout. The right answer to the last
 * question of a strict test leads to FinishTest, which stores and reports the score. One timer
 * polls three deadlines, for the question, the sound and the advance, and zero means unset.
 * m_nSelected equal to m_nCorrectChoice and not zero means solved. InitPage must have fetched the
 * files before ActivatePage opens the first test.
 */
#include "modules/vs/vs_test_page.h"

#include "data/vs_records.h"
#include "modules/vs/vs_sheet.h"
#include "modules/vs/vs_rules.h"
#include "net/study_api.h"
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
#include <QPainter>

#include <algorithm>
#include <random>

namespace {

// Converted on first use and kept for the life of the program, so the returned reference stays
// valid.
const std::string& Batang() {
    static const std::string face = Utf8ToCp949("바탕");
    return face;
}
const std::string& Gulim() {
    static const std::string face = Utf8ToCp949("굴림");
    return face;
}

const std::string& Text(int which) {
    static const std::string texts[] = {
        Utf8ToCp949("테스트를 중지 하시겠습니까?"),
        Utf8ToCp949("Recording 버턴을 눌러 녹음화면으로 이동하세요."),
        Utf8ToCp949("다음 Test로 이동하시오."),
        Utf8ToCp949("무한"),
        Utf8ToCp949(" 회"),
    };
    return texts[which];
}
// Indexes into the texts above; the two orders have to match, and Text does not check the range.
enum { kAskStop, kGoRecording, kGoNextTest, kEndless, kTimesSuffix };

// The test buttons and their bitmaps (not consecutive: test 5 has its own artwork).
constexpr CImageButtonDef kTestButtons[] = {
    {CVsTestPage::IDC_TEST1, 177, 7, 0},   {CVsTestPage::IDC_TEST2, 178, 83, 0},
    {CVsTestPage::IDC_TEST3, 179, 159, 0}, {CVsTestPage::IDC_TEST4, 180, 235, 0},
    {CVsTestPage::IDC_TEST5, 176, 311, 0},
};
constexpr CImageButtonDef kButtons[] = {
    {CVsTestPage::IDC_AUTO, 147, 470, 679},       {CVsTestPage::IDC_PREV, 174, 511, 679},
    {CVsTestPage::IDC_NEXT, 173, 552, 679},       {CVsTestPage::IDC_PLAY, 226, 593, 679},
    {CVsTestPage::IDC_OK, 225, 634, 679},         {CVsTestPage::IDC_REPEAT_DOWN, 172, 733, 687},
    {CVsTestPage::IDC_REPEAT_UP, 170, 818, 687},  {CVsTestPage::IDC_SOUND, 169, 771, 710},
};

// QRect built from two points includes both corners, so this box is 708 by 208 pixels.
const QRect kQuestionBox(QPoint(14, 34), QPoint(721, 241));
const QRect kChoicesArea(QPoint(14, 265), QPoint(721, 660));
// Rows of 96 at steps of 99 leave 3 pixels between choices. The fourth starts at 562 and ends at
// 657, inside the area that ends at 660.
constexpr int kRowHeight = 96;
constexpr int kRowStep = 99;
const QPoint kMarkAt(740, 82);
const QRect kTimeBox(QPoint(741, 28), QPoint(862, 64));
const QRect kCounterBox(QPoint(82, 686), QPoint(139, 713));
const QRect kRightBox(QPoint(226, 686), QPoint(291, 713));
const QRect kWrongBox(QPoint(384, 686), QPoint(444, 713));
constexpr int kListX = 733, kListY = 259, kListRows = 14;

// The typed-answer box: 50 pixels high across the choices area, centred in it.
QRect AnswerBoxRect() {
    // The area is 396 high, so the box starts 173 below its top, at 438.
    const int top = kChoicesArea.top() + (kChoicesArea.height() - 50) / 2;
    return QRect(kChoicesArea.left(), top, kChoicesArea.width(), 50);
}

// A dark field with a teal frame just outside the answer box, so the learner sees where to
// type; the white answer text stands out from the field.
void DrawAnswerFrame(QPainter& p) {
    // Five pixels outward keeps the frame visible around the edit control, which covers the box
    // itself.
    const QRectF frame = QRectF(AnswerBoxRect()).adjusted(-5, -5, 5, 5);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x4f, 0xb3, 0xa9), 2));
    p.setBrush(QColor(0x10, 0x19, 0x24));
    p.drawRoundedRect(frame, 6, 6);
    p.restore();
}

CZeFont MakeFont(int height, bool bold, const std::string& face) {
    CZeFont font;
    font.SetFontEx(height, bold, face, QColor(255, 255, 255));
    return font;
}

// No trail byte of a CP949 character has one of these values, so trimming byte by byte cannot
// split a character.
bool IsTrimmable(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string TrimAnswer(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && IsTrimmable(s[b])) ++b;
    while (e > b && IsTrimmable(s[e - 1])) --e;
    return s.substr(b, e - b);
}

} // namespace

// ---- Test helpers

VsKindFields AnswerFields(int kind) {
    // Each pair is the question field, then the answer field. The typed kinds 5, 6 and 8 all
    // answer with field 1, which GoToQuestion reads directly. In an unknown kind, question field 0
    // makes the page neither draw nor speak a question.
    switch (kind) {
    case 1: return {1, 3};
    case 2: return {3, 1};
    case 3: return {2, 1};
    case 4: return {1, 2};
    case 5: return {3, 1};
    case 6: return {1, 1};
    case 7: return {4, 1};
    case 8: return {2, 1};
    default: return {0, 0};
    }
}

bool IsTypedKind(int kind) { return kind == 5 || kind == 6 || kind == 8; }

// Questions of these kinds are spoken on arrival whatever the sound switches say, and DrawPage
// leaves their text out. Kind 6 is typed as well.
bool IsListeningKind(int kind) { return kind == 4 || kind == 6; }

// Fills p with the numbers 0 to count - 1 in random order; a count of 0 or less gives an empty p.
void MakePermutation(std::vector<int>& p, int count) {
    p.assign(count > 0 ? static_cast<size_t>(count) : 0u, -1);
    if (p.empty()) return;
    // Seeded from the clock alone, so two calls within the same tick give the same order.
    std::minstd_rand rng(static_cast<std::minstd_rand::result_type>(TickCount() & 0x7FFFFFFF) | 1u);
    // Each number in turn goes to a randomly drawn free place.
    int placed = 0;
    while (placed < count) {
        const size_t r = static_cast<size_t>(rng() % static_cast<unsigned>(count));
        // A draw that hits a taken place is repeated. For count 3, the draws 2, 2, 0, 1 put 0 at
        // place 2, 1 at place 0 and 2 at place 1, so p is {1, 2, 0}.
        if (p[r] == -1) p[r] = placed++;
    }
}

// Collects up to three wrong words and the right one, w, as word indexes, and returns how many
// there are. A missing word w gives 0 and an empty list.
int BuildChoices(const CZeVsFile& file, std::vector<int>& choices, int kind, int w) {
    choices.clear();
    const CVcWord* right = file.GetWord(w);
    if (!right) return 0;
    const int a = AnswerFields(kind).answer;
    const std::string rightText = TrimAnswer(right->GetField(a));
    std::vector<int> p;
    MakePermutation(p, file.GetWordCount());
    choices.assign(4, -1);
    int j = 0;
    // Walking the shuffled indexes makes the wrong choices random without drawing a word twice.
    for (int index : p) {
        if (j >= 3) break;
        if (index == w) continue;
        const CVcWord* word = file.GetWord(index);
        if (!word || word->GetField(a).empty()) continue;
        // The same text as the right answer would be a second right choice.
        if (EqualsNoCase(TrimAnswer(word->GetField(a)), rightText)) continue;
        choices[static_cast<size_t>(j++)] = index;
    }
    // Room for the j wrong choices and one slot at the end for the right one.
    choices.resize(static_cast<size_t>(j + 1));
    if (j == 0) {
        choices[0] = w;
        return 1;
    }
    // The tick count is scrambled so that this draw does not normally start from the seed
    // MakePermutation used in the same tick.
    std::minstd_rand rng(static_cast<std::minstd_rand::result_type>((TickCount() * 2654435761u) & 0x7FFFFFFF) | 1u);
    const size_t r = static_cast<size_t>(rng() % static_cast<unsigned>(j + 1));
    // The wrong choice at r moves to the free last slot and w takes its place. With wrong words
    // {7, 2, 9} and r = 1 the result is {7, w, 9, 2}. When r is the last slot itself, w simply
    // fills it.
    choices[static_cast<size_t>(j)] = choices[r];
    choices[r] = w;
    return j + 1;
}

// Wrong (2) and unanswered (0) both become '0', so the results {1, 2, 0} give "100".
std::string BuildAnswerText(const std::vector<int>& results) {
    std::string text;
    text.reserve(results.size());
    for (int r : results) text += r == 1 ? '1' : '0';
    return text;
}

// ---- The page

CVsTestPage::CVsTestPage() = default;
CVsTestPage::~CVsTestPage() = default;

bool CVsTestPage::OnInitDialog() {
    if (!m_bmpSkin.Load(227)) return false;
    if (!CreateImageButtons(*this, kTestButtons) || !CreateImageButtons(*this, kButtons)) return false;
    m_pAnswerBox = new CVsAnsEdit(this);
    if (!m_pAnswerBox->CreateEdit(WS_CHILD | ES_CENTER | ES_AUTOHSCROLL, AnswerBoxRect(), this, IDC_ANSWER))
        return false;
    CZeFont font = MakeFont(-30, true, Gulim());
    m_pAnswerBox->SetEditFont(font);
    m_pAnswerBox->SetTextColor(QColor(255, 255, 255));
    UpdateControls();
    return true;
}

void CVsTestPage::MakeTypedSkin() {
    // Made the first time a typed test shows its answer box: the skin with the box's frame.
    if (!m_bmpTypedSkin.isNull() || m_bmpSkin.isNull()) return;
    // Painted on a copy, so tests with choices keep the plain skin.
    m_bmpTypedSkin = m_bmpSkin.Pixmap();
    {
        // The inner block ends the painter before the pixmap is handed to the answer box; Qt does
        // not expect a pixmap to be copied while it is painted on.
        QPainter p(&m_bmpTypedSkin);
        DrawAnswerFrame(p);
    }
    if (m_pAnswerBox) m_pAnswerBox->SetBkBitmap(m_bmpTypedSkin);
}

CVsSheet* CVsTestPage::Sheet() const { return dynamic_cast<CVsSheet*>(m_pSheet); }

int CVsTestPage::TestButtonId(int t) {
    return t >= 1 && t <= 5 ? kTestButtons[t - 1].id : 0;
}

// Used both to draw the numbers and to test clicks, so the two cannot drift apart. Cell 2 starts
// at 265 + 198 = 463.
QRect CVsTestPage::NumberCell(int i) {
    return QRect(kChoicesArea.left() + 10, kChoicesArea.top() + kRowStep * i, 50, kRowHeight);
}

CKsImgButton* CVsTestPage::Button(int id) const { return dynamic_cast<CKsImgButton*>(GetDlgItem(id)); }

void CVsTestPage::SetHighlight(int id, bool on) {
    if (CKsImgButton* b = Button(id)) b->SetHighlight(on);
}

void CVsTestPage::EnableButton(int id, bool on) {
    if (CKsImgButton* b = Button(id)) b->EnableButton(on);
}

void CVsTestPage::FocusAnswerBox() {
    if (m_bTyped && m_pAnswerBox) m_pAnswerBox->setFocus();
}

int CVsTestPage::WordCount() const { return m_pFile ? m_pFile->GetWordCount() : 0; }

int CVsTestPage::TestCount() const { return m_pFile ? m_pFile->GetTestCount() : 0; }

// The guard for the code that looks up the current word: when true, m_pFile is set and the word
// exists. It is false once m_order is emptied on leaving the page.
bool CVsTestPage::HasQuestion() const {
    return m_pFile && m_nCurTest > 0 && m_nQuestion >= 0 && m_nQuestion < static_cast<int>(m_order.size()) &&
           m_pFile->GetWord(m_order[static_cast<size_t>(m_nQuestion)]) != nullptr;
}

// Strict means an unfinished test whose first answers count and in which the learner can go
// neither back nor past an unsolved question. Otherwise the questions can be browsed freely and
// nothing is scored.
bool CVsTestPage::IsStrict() const {
    CZeServices* main = Services();
    return !m_bDone && main && main->StudyInfo().m_nEditable != 0;
}

// Runs f, which shows a box, and moves the deadlines on by the time it was open. It returns the
// result of f as an int, so an action without a result returns 0, as in SpeakQuestion.
template <class F>
int CVsTestPage::WithPageBox(F&& f) {
    const TickMs start = TickCount();
    const int result = f();
    // The learner was reading the program's own question: that time is not his.
    OnTimersHeld(TickCount() - start);
    return result;
}

// With 30 seconds left on a question and a box open for 12, the learner still has 30 afterwards.
// Unset deadlines stay zero, since a sum would arm them.
void CVsTestPage::OnTimersHeld(TickMs spent) {
    if (m_dwQuestionEnd) m_dwQuestionEnd += spent;
    if (m_dwAdvanceAt) m_dwAdvanceAt += spent;
    if (m_dwSoundEnd) m_dwSoundEnd += spent;
}

bool CVsTestPage::NetworkOn() const {
    // A page without a window keeps the setting's default (on).
    CZeServices* main = Services();
    // The :: reaches the free function; without it the member of the same name would hide it.
    return !main || ::NetworkOn(*main);
}

int CVsTestPage::PageMessageBox(const std::string& textCp949, unsigned type) {
    return WithPageBox([&] { return MessageBox(textCp949, type); });
}

void CVsTestPage::InitPage() {
    m_pFile = nullptr;
    m_pUFile = nullptr;
    if (CVsSheet* sheet = Sheet()) {
        m_pFile = sheet->m_pFile;
        m_pUFile = sheet->m_pUFile;
    }
    const int tests = TestCount();
    // Buttons for tests the lesson does not have are hidden.
    for (int t = 1; t <= 5; ++t)
        if (CKsImgButton* b = Button(TestButtonId(t))) b->setVisible(t <= tests);
    m_order.clear();
    m_nCurTest = 0;
    UpdateControls();
}

void CVsTestPage::ActivatePage(int flag) {
    if (flag) {
        // Marks that no test is open. If the lesson has no tests SelectTest returns early and this
        // value stays, so HasQuestion is false and the page shows no question.
        m_nCurTest = -1;
        SetTimer(kTimerId, kTimerMs);
        SelectTest(1, 1);
        UpdateControls();
        return;
    }
    if (CZeServices* main = Services()) main->Player().Stop();
    // Emptied so that the next visit builds the question order again.
    m_order.clear();
    KillTimer(kTimerId);
    // Nothing left over may act when the page is shown again.
    m_dwAdvanceAt = 0;
    m_dwSoundEnd = 0;
    m_bSounding = 0;
    UpdateControls();
}

// Returns 1 to allow leaving. Going to page 2 of module 1 first needs a score for each test,
// unless the network is off. After that an unfinished test is left only if the learner confirms.
int CVsTestPage::QueryStop(int module, int page) {
    if (module == 1 && page == 2) {
        if (!NetworkOn()) return 1;
        for (int t = 1; t <= TestCount(); ++t)
            if (!m_pUFile || m_pUFile->GetScore(t) < 0) return 0;
    }
    if (m_bDone || m_nCurTest <= 0) return 1;
    return PageMessageBox(Text(kAskStop), MB_YESNO) == IDYES ? 1 : 0;
}

// Opens test t. The forced call from ActivatePage skips the checks on leaving an open test and
// also reopens the same one.
void CVsTestPage::SelectTest(int t, int forced) {
    if (!m_pFile || t > TestCount()) return;
    if (t == m_nCurTest && !forced) return;
    CZeServices* main = Services();
    if (main) main->Player().Stop();
    if (!forced && m_nCurTest > 0 && t != m_nCurTest && t > 0 && !m_bDone) {
        // A later test waits until the open one is finished.
        if (t > m_nCurTest && NetworkOn()) return;
        // Page 1 is passed so that the check for scores does not apply and just the question to
        // the learner remains.
        if (!QueryStop(1, 1)) return;
    }
    // Here m_nTtsWord holds a question number. It must be forgotten because another test can ask
    // with another field, and question 0 would replay the earlier test's audio.
    m_nTtsWord = -1;
    m_nTtsFailedQuestion = -1;
    m_nCurTest = t;
    m_nKind = m_bDone = m_nSelected = m_nCorrectChoice = m_nRight = m_nWrong = m_nQuestion = m_bTyped = 0;
    m_dwAdvanceAt = m_dwSoundEnd = 0;
    m_bSounding = 0;
    if (t > 0) {
        m_nKind = m_pFile->GetTestKind(t);
        m_bTyped = IsTypedKind(m_nKind) ? 1 : 0;
    }
    if (m_pAnswerBox) {
        // The framed background is prepared before the box is shown.
        if (t > 0 && m_bTyped) MakeTypedSkin();
        m_pAnswerBox->ShowEdit(t > 0 && m_bTyped ? 1 : 0);
    }
    if (t > 0) {
        const int words = WordCount();
        // A new visit starts in lesson order; the order is then kept from test to test and handed
        // to GetAnswers with the results.
        if (m_order.empty())
            for (int i = 0; i < words; ++i) m_order.push_back(i);
        const int score = m_pUFile ? m_pUFile->GetScore(t) : -1;
        m_dwQuestionEnd = 0;
        // A score of -1 means the test was not taken. Any other score opens it for review: with 20
        // words and a score of 17, 3 are shown as wrong.
        if (score == -1) {
            m_bDone = 0;
        } else {
            m_bDone = 1;
            m_nRight = score;
            m_nWrong = words - score;
        }
        if (m_pUFile) m_pUFile->GetAnswers(t, m_order, m_results);
        // One result per question, whatever the result holder was loaded with.
        m_results.resize(m_order.size(), 0);
        // Comes after m_bDone is set, because a finished test gets no time limit.
        GoToQuestion(0);
    }
    UpdateControls();
    update();
}

// Sets up question index from nothing. The choices are built anew on each visit, so coming back to
// a question can show others in another order.
void CVsTestPage::GoToQuestion(int index) {
    m_nQuestion = index;
    m_nSelected = 0;
    m_nTypedMisses = 0;
    m_dwAdvanceAt = 0; // an advance meant for an earlier question never skips this one
    if (m_pAnswerBox) m_pAnswerBox->SetWindowText(std::string());
    m_strExpected.clear();
    m_choices.clear();
    if (!HasQuestion()) {
        m_nCorrectChoice = 0;
    } else {
        const int w = m_order[static_cast<size_t>(index)];
        if (m_bTyped) {
            // A typed question has one right code, kTypedRight; the text itself is compared in
            // CheckTypedAnswer.
            m_nCorrectChoice = kTypedRight;
            m_strExpected = m_pFile->GetWord(w)->GetField(1);
        } else {
            BuildChoices(*m_pFile, m_choices, m_nKind, w);
            auto it = std::find(m_choices.begin(), m_choices.end(), w);
            // Counted from 1, so the word at position 2 gives 3. Zero stands for no right choice,
            // and Answer does not accept code 0 as right.
            m_nCorrectChoice = it == m_choices.end() ? 0 : 1 + static_cast<int>(it - m_choices.begin());
        }
    }
    update();
    UpdateControls();
    const int limit = m_pFile ? m_pFile->GetTestTime(m_nCurTest) : 0;
    // A limit of 0 or less means the question has no time limit.
    if (m_bDone || limit <= 0 || !HasQuestion()) {
        m_dwQuestionEnd = 0;
        m_nRemainingMs = 0;
    } else {
        // Capped at a day, 86,400,000 ms, because a large limit times 1000 would overflow an int.
        const int ms = static_cast<int>(std::min(limit, 24 * 3600)) * 1000;
        m_dwQuestionEnd = TickCount() + static_cast<TickMs>(ms);
        m_nRemainingMs = ms;
    }
    m_nRepeatDone = 0;
    // Spoken at once when automatic advance and sound are both on, and for listening kinds in
    // every case, since their question is not drawn.
    if (m_bAutoNext && m_bSound)
        SpeakQuestion();
    else if (IsListeningKind(m_nKind))
        SpeakQuestion();
    FocusAnswerBox();
}

// Judges one answer, where code is a choice number, kTypedRight or kTimeOut. Once the right answer
// is in, further ones are ignored; after a wrong one the learner may try again.
void CVsTestPage::Answer(int code) {
    if (m_nSelected != 0 && m_nSelected == m_nCorrectChoice) return;
    CZeServices* main = Services();
    const bool right = code == m_nCorrectChoice && code != 0;
    // Read before m_nSelected is overwritten in the next step.
    const bool first = m_nSelected == 0;
    m_nSelected = code;
    const bool strict = IsStrict();
    // The first answer alone is scored, as 1 for right and 2 for wrong. A later right answer lets
    // the learner go on but leaves the result as it is.
    if (first && strict && m_nQuestion >= 0 && m_nQuestion < static_cast<int>(m_results.size())) {
        if (right) {
            ++m_nRight;
            m_results[static_cast<size_t>(m_nQuestion)] = 1;
        } else {
            ++m_nWrong;
            m_results[static_cast<size_t>(m_nQuestion)] = 2;
        }
    }
    const bool last = m_nQuestion + 1 >= static_cast<int>(m_order.size());
    // A strict test ends with the right answer to its last question, even if that question was
    // missed at first and counts as wrong.
    if (strict && right && last) {
        if (main) main->PlayAnswerSound(1);
        FinishTest();
        return;
    }
    // The right mark stays up for one second; OnTimer then moves on.
    if (m_bAutoNext && right && !last) m_dwAdvanceAt = TickCount() + 1000;
    if (main) main->PlayAnswerSound(right ? 1 : 0);
    update();
    UpdateControls();
}

// Closes the test in a fixed order: mark it done, store the score, show it, send it, tell the
// sheet, then tell the learner what comes next.
void CVsTestPage::FinishTest() {
    CZeServices* main = Services();
    // From here on IsStrict is false, so UpdateControls frees the previous and next buttons.
    m_bDone = 1;
    m_dwQuestionEnd = 0;
    m_nRemainingMs = 0;
    m_dwAdvanceAt = 0;
    m_strLastAnswerText = BuildAnswerText(m_results);
    if (m_pUFile) {
        // Stored before anything is sent, because the query for the report and the sheet's
        // completion step come after it.
        m_pUFile->SetScore(m_nCurTest, m_nRight);
        m_pUFile->SetAnswers(m_nCurTest, m_order, m_results);
    }
    // The counters show the last answer before any message about sending it.
    UpdateControls();
    // repaint draws at once, where update would wait for the event loop and could come after the
    // report.
    repaint();
    if (main && MayReport(*main)) {
        const std::string index = m_pUFile ? m_pUFile->BuildIndexQuery() : std::string();
        const CNetResult sent = main->Transfers().Report(
            Utf8ToCp949("테스트결과"),
            VsTestResultUrl(StudyServer(*main), main->StudyInfo(), index, m_nCurTest, m_nRight, m_strLastAnswerText),
            StudyMsg::ResultSendFailed);
        if (!sent && sent.m_failure) MessageBox(StudyMessage(*sent.m_failure), MB_OK);
    }
    if (CVsSheet* sheet = Sheet()) sheet->ReportCompletion();
    UpdateControls();
    update();
    if (main) main->PumpWait(1000);
    PageMessageBox(Text(m_nCurTest >= TestCount() ? kGoRecording : kGoNextTest), MB_OK);
}

// Speaks the question field, reusing the audio while the question stays the same. The end of the
// sound, plus half a second, goes into m_dwSoundEnd, from which OnTimer starts the next
// repetition.
void CVsTestPage::SpeakQuestion() {
    if (!HasQuestion()) return;
    CZeServices* main = Services();
    if (!main) return;
    if (m_nTtsWord != m_nQuestion) {
        const int field = AnswerFields(m_nKind).question;
        const std::string& text = m_pFile->GetWord(m_order[static_cast<size_t>(m_nQuestion)])->GetField(field);
        // Field 3 is not spoken. Freeing the buffer keeps the audio of an earlier question from
        // being played by the code below.
        if (field == 3 || field == 0 || text.empty()) {
            m_speech.FreeSpeechBuffer();
        } else if (m_nTtsFailedQuestion == m_nQuestion) {
            // Already reported for this question: stay silent on the same schedule.
            m_dwSoundEnd = TickCount() + 500;
            return;
        } else {
            CTTSLib& tts = main->GetTts();
            tts.SetSpeed(100);
            if (main->Transfers().Speak(tts, text, m_speech)) {
                m_nTtsWord = m_nQuestion;
            } else {
                m_nTtsFailedQuestion = m_nQuestion;
                m_speech.FreeSpeechBuffer();
                const int code = tts.m_nLastError;
                WithPageBox([&] {
                    ShowTtsError(code);
                    return 0;
                });
                // A failed question still gets an end time, so OnTimer counts it as a silent
                // repetition. It is set after the box closes and counts from then.
                m_dwSoundEnd = TickCount() + 500;
                return;
            }
        }
    }
    if (m_speech.HasData()) {
        main->Player().Close();
        if (main->Player().OpenBuffer(m_speech.m_pData, static_cast<size_t>(m_speech.m_nSize), 0)) {
            const TickMs length = std::min<unsigned>(main->Player().m_nLength, 3600u * 1000u);
            main->Player().Play(0);
            // 1800 ms of audio, for example, ends the turn 2300 ms from now.
            m_dwSoundEnd = TickCount() + length + 500;
        }
    }
}

// Compares the typed text with the expected word, ignoring case and outer blanks. An empty box is
// not counted as an answer.
void CVsTestPage::CheckTypedAnswer() {
    if (!m_bTyped || !m_pAnswerBox || !HasQuestion()) return;
    if (m_nSelected != 0 && m_nSelected == m_nCorrectChoice) return;
    const std::string typed = TrimAnswer(m_pAnswerBox->GetWindowText());
    if (typed.empty()) return;
    // The lesson's word is trimmed too: a stored trailing space must not make it unanswerable.
    if (EqualsNoCase(typed, TrimAnswer(m_strExpected))) {
        Answer(kTypedRight);
    } else {
        // Code 1 stands for any wrong text here, as the right code of a typed question is
        // kTypedRight.
        Answer(1);
        ++m_nTypedMisses;
        // The third miss fills in the word. The learner still has to confirm it to go on, and the
        // score keeps the first miss.
        if (m_nTypedMisses >= 3) m_pAnswerBox->SetWindowText(m_strExpected);
    }
}

void CVsTestPage::OnTimer(unsigned id) {
    if (id != kTimerId) return CZePage::OnTimer(id);
    // Nothing happens behind a message box.
    if (MessageBoxDepth() > 0) return;
    const TickMs now = TickCount();
    if (m_dwSoundEnd && now >= m_dwSoundEnd) {
        // Cleared before SpeakQuestion, which sets the end time of the next playing.
        m_dwSoundEnd = 0;
        if (m_bAutoNext && m_bSound) {
            ++m_nRepeatDone;
            // The playing just ended has been counted, so with a count of 3 the test passes at 1
            // and 2 and fails at 3: three playings in all.
            if (m_nRepeat == kEndlessRepeat || m_nRepeatDone < m_nRepeat)
                SpeakQuestion();
            else
                m_bSounding = 0;
        } else {
            m_bSounding = 0;
        }
    }
    if (!m_bDone && m_nCurTest > 0 && m_dwQuestionEnd) {
        // Read again, since SpeakQuestion above can take a while and may have moved the deadline.
        const TickMs t = TickCount();
        if (t < m_dwQuestionEnd) {
            m_nRemainingMs = static_cast<int>(m_dwQuestionEnd - t);
            update(kTimeBox);
        } else {
            m_dwQuestionEnd = 0;
            m_nRemainingMs = 0;
            update(kTimeBox);
            // Running out of time counts as a wrong first answer. If the learner has already
            // answered, it changes nothing.
            if (m_nSelected == 0) Answer(kTimeOut);
        }
    }
    // Goes through the next command, which clears m_dwAdvanceAt and applies the same rules as the
    // button.
    if (m_dwAdvanceAt && TickCount() >= m_dwAdvanceAt) OnCommand(IDC_NEXT);
    SetHighlight(IDC_PLAY, m_bSounding);
}

void CVsTestPage::OnCommand(int id) {
    for (int t = 1; t <= 5; ++t)
        if (id == TestButtonId(t)) return SelectTest(t, 0);
    switch (id) {
    case IDC_PLAY:
        m_nRepeatDone = 0;
        if (!m_bSound) break;
        m_nTtsFailedQuestion = -1; // asked again: synthesis is tried again
        // Without automatic advance each press speaks once. With it a press starts the round of
        // repetitions, and further presses do not start another while m_bSounding is set.
        if (!m_bAutoNext) {
            SpeakQuestion();
        } else if (!m_bSounding) {
            m_bSounding = 1;
            SpeakQuestion();
        }
        SetHighlight(IDC_PLAY, m_bSounding);
        FocusAnswerBox();
        break;
    case IDC_NEXT:
        m_dwAdvanceAt = 0;
        // A strict test moves on only after the right answer (the button is disabled before).
        if (m_nCurTest > 0 && IsStrict() && !(m_nSelected != 0 && m_nSelected == m_nCorrectChoice)) break;
        if (m_nQuestion + 1 < static_cast<int>(m_order.size())) GoToQuestion(m_nQuestion + 1);
        break;
    case IDC_PREV:
        if (m_nCurTest > 0 && IsStrict()) break;
        if (m_nQuestion > 0) GoToQuestion(m_nQuestion - 1);
        break;
    case IDC_OK:
        CheckTypedAnswer();
        break;
    case IDC_REPEAT_DOWN:
    case IDC_REPEAT_UP:
        // Kept between 1 and kEndlessRepeat, the top step, which is shown as endless.
        if (id == IDC_REPEAT_DOWN && m_nRepeat > 1) --m_nRepeat;
        if (id == IDC_REPEAT_UP && m_nRepeat < kEndlessRepeat) ++m_nRepeat;
        update();
        break;
    case IDC_AUTO:
        m_bAutoNext = !m_bAutoNext;
        SetHighlight(IDC_AUTO, m_bAutoNext);
        break;
    case IDC_SOUND:
        m_bSound = !m_bSound;
        SetHighlight(IDC_SOUND, m_bSound);
        break;
    default:
        // Returns without UpdateControls, as the command did not change this page.
        CZePage::OnCommand(id);
        return;
    }
    UpdateControls();
}

qintptr CVsTestPage::OnMessage(unsigned msg, quintptr wParam, qintptr lParam) {
    // Enter in the answer box checks once (its second notice, 1047, is not a check).
    if (msg == WM_EDIT_ENTER_KEY && wParam == 1) {
        CheckTypedAnswer();
        return 0;
    }
    return CZePage::OnMessage(msg, wParam, lParam);
}

// In a choice test only the number cells react, not the text beside them. In a typed test a click
// in the area gives the box the focus.
void CVsTestPage::OnLButtonDown(const QPoint& pt) {
    if (!HasQuestion()) return;
    if (m_bTyped) {
        if (kChoicesArea.contains(pt)) FocusAnswerBox();
        return;
    }
    for (int i = 0; i < static_cast<int>(m_choices.size()) && i < 4; ++i) {
        if (!NumberCell(i).contains(pt)) continue;
        // A second click on the same choice is ignored, so it does not sound again.
        if (m_nSelected != i + 1) Answer(i + 1);
        return;
    }
}

void CVsTestPage::mousePressEvent(QMouseEvent* event) {
    Guarded([&] {
        if (event->button() == Qt::LeftButton) OnLButtonDown(event->position().toPoint());
    });
}

// Shows the strict rules on the buttons. OnCommand repeats the checks because the timer calls it
// directly, past a disabled button.
void CVsTestPage::UpdateControls() {
    const bool strict = m_nCurTest > 0 && IsStrict();
    if (strict) {
        EnableButton(IDC_NEXT, m_nSelected != 0 && m_nSelected == m_nCorrectChoice);
        EnableButton(IDC_PREV, false);
    } else {
        EnableButton(IDC_NEXT, true);
        EnableButton(IDC_PREV, true);
    }
    EnableButton(IDC_OK, m_bTyped != 0);
    SetHighlight(IDC_AUTO, m_bAutoNext);
    SetHighlight(IDC_SOUND, m_bSound);
    for (int t = 1; t <= 5; ++t) SetHighlight(TestButtonId(t), t == m_nCurTest);
}

void CVsTestPage::DrawPage(QPainter& dc) {
    if (m_pAnswerBox && m_pAnswerBox->IsEditVisible() && !m_bmpTypedSkin.isNull())
        dc.drawPixmap(0, 0, m_bmpTypedSkin);
    else
        CZePage::DrawPage(dc);
    CZeServices* main = Services();
    if (!HasQuestion() || !main) return;
    const int w = m_order[static_cast<size_t>(m_nQuestion)];
    const CVcWord* word = m_pFile->GetWord(w);
    const VsKindFields fields = AnswerFields(m_nKind);

    if (!IsListeningKind(m_nKind) && fields.question) {
        const std::string& text = word->GetField(fields.question);
        // Field 1 is set large, bold and centred; other fields can be longer and are set smaller
        // from the left.
        if (fields.question == 1) {
            CZeFont font = MakeFont(-PointsToPixels(40), true, Batang());
            font.DrawTextCentred(dc, text, kQuestionBox, DT_WORDBREAK | DT_CENTER, true);
        } else {
            CZeFont font = MakeFont(-PointsToPixels(26), false, Batang());
            font.DrawTextCentred(dc, text, kQuestionBox, DT_WORDBREAK | DT_LEFT, false);
        }
    }

    if (!m_bTyped) {
        CZeFont number = MakeFont(-PointsToPixels(30), false, Batang());
        CZeFont choice = MakeFont(-PointsToPixels(18), false, Batang());
        for (int i = 0; i < static_cast<int>(m_choices.size()) && i < 4; ++i) {
            const QRect cell = NumberCell(i);
            number.DrawTextColoured(dc, StrFormat("%d.", i + 1), cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            const QRect textRect(QPoint(cell.right() + 1, cell.top()), QPoint(kChoicesArea.right(), cell.bottom()));
            if (const CVcWord* c = m_pFile->GetWord(m_choices[static_cast<size_t>(i)]))
                choice.DrawTextCentred(dc, c->GetField(fields.answer), textRect, DT_WORDBREAK | DT_LEFT, false);
        }
        // Codes that match none of the choices shown draw no check mark.
        if (m_nSelected >= 1 && m_nSelected <= 4 && m_nSelected <= static_cast<int>(m_choices.size())) {
            const QRect cell = NumberCell(m_nSelected - 1);
            const QSize size = main->BmpCheck().GetBitmapSize();
            main->BmpCheck().DrawTransparent(dc, cell.center().x() - size.width() / 2 - 10,
                                             cell.center().y() - size.height() / 2, QColor(192, 192, 192));
        }
    }

    // A finished test shows the stored result of the first answer. An open one shows the latest
    // answer, so the mark can turn to right after a retry while the stored result stays wrong.
    if (m_nSelected != 0 || m_bDone) {
        bool right;
        if (m_bDone)
            right = m_nQuestion < static_cast<int>(m_results.size()) && m_results[static_cast<size_t>(m_nQuestion)] == 1;
        else
            right = m_nSelected == m_nCorrectChoice;
        (right ? main->BmpRight() : main->BmpWrong()).DrawBitmap(dc, kMarkAt.x(), kMarkAt.y());
    }
    if (m_nRemainingMs > 0) {
        // Rounded up, so 59,001 ms shows "01 : 00" and the clock does not read zero while time is
        // left.
        const int seconds = (m_nRemainingMs + 999) / 1000;
        CZeFont font = MakeFont(-24, true, Gulim());
        font.DrawTextColoured(dc, StrFormat("%02d : %02d", seconds / 60, seconds % 60), kTimeBox,
                              DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    CKsImgButton* down = Button(IDC_REPEAT_DOWN);
    CKsImgButton* up = Button(IDC_REPEAT_UP);
    if (down && up) {
        const QRect repeatBox(QPoint(down->geometry().right() + 1, down->geometry().top()),
                              QPoint(up->geometry().left() - 1, up->geometry().bottom()));
        CZeFont font = MakeFont(-14, true, Batang());
        font.DrawTextColoured(dc, m_nRepeat >= kEndlessRepeat ? Text(kEndless) : std::to_string(m_nRepeat) + Text(kTimesSuffix),
                              repeatBox, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    CZeFont status = MakeFont(-16, true, Batang());
    const unsigned centred = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    status.DrawTextColoured(dc, StrFormat("%d/%d", m_nQuestion + 1, WordCount()), kCounterBox, centred);
    status.DrawTextColoured(dc, StrFormat("%d", std::max(m_nRight, 0)), kRightBox, centred);
    status.DrawTextColoured(dc, StrFormat("%d", std::max(m_nWrong, 0)), kWrongBox, centred);

    // Passes the index before the current question, -1 on the first, so the word being asked is
    // not the list's current one.
    if (CVsSheet* sheet = Sheet()) sheet->DrawWordList(dc, kListX, kListY, kListRows, m_nQuestion - 1);
}
