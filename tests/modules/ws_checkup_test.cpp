// The WS check-up page played offscreen against a study server of our own: blanks from
// the check-up text and the passage, the answer box and Enter, Confirm with its message,
// scoring that ignores case, the upload and report, a failed upload, a later run finding
// the check-up scored; the page locks; the skins' contrast behind the writing pages'
// texts; screenshots of the open and the scored check-up.
#include "modules/ws/ws_checkup_page.h"
#include "modules/ws/ws_rules.h"
#include "resources/skin_bitmaps.h"
#include "ui/command_ids.h"
#include "ui/edit.h"
#include "grab_support.h"
#include "ws_fixture.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <cmath>

using namespace wstest;

namespace {

class WsCheckupTest : public WsFixture {
  protected:
    CWsCheckupPage* Page() { return dynamic_cast<CWsCheckupPage*>(m_sheet->GetPage(0)); }
    void Show() {
        Page()->ActivatePage(1);
        Page()->show();
    }
    void ClickBlank(int i) {
        const CZeRect& r = Page()->m_blanks.GetAt(i)->m_rcBox;
        const QPointF at((r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0);
        QMouseEvent press(QEvent::MouseButtonPress, at, Page()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Page(), &press);
    }
    // Types into the answer box and presses Enter there (its notices are posted).
    void TypeAndEnter(const std::string& cp949) {
        CZeEdit* box = Page()->m_pAnswerBox;
        box->SetWindowText(cp949);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(box, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(box, &release);
        QCoreApplication::processEvents();
    }
    std::vector<std::string> Rights() {
        std::vector<std::string> r;
        for (const CZeBlank* b : Page()->m_blanks)
            r.push_back(b->m_strRight);
        return r;
    }
};

double Luminance(QColor c) {
    auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}
double Contrast(QColor a, QColor b) {
    double la = Luminance(a), lb = Luminance(b);
    if (la < lb) std::swap(la, lb);
    return (la + 0.05) / (lb + 0.05);
}

} // namespace

TEST_F(WsCheckupTest, BlanksComeFromTheTextAndThePassage) {
    m_sheet->m_wsFile.m_strReading = "A <B>bus</B> trip.";
    MakeSheet();
    Show();
    // A marked phrase of two words gives two blanks, in text order.
    EXPECT_EQ(Rights(), (std::vector<std::string>{"two", "school", "bus", "bus"}));
    EXPECT_EQ(Page()->m_nBlankCount, 4);
    EXPECT_EQ(Page()->m_nScore, -1);
    // The passage heading is laid out as words of the text.
    bool heading = false;
    for (const CZeWord* w : Page()->m_sentence.m_wordList)
        heading |= w->m_strWord == "<<Reading";
    EXPECT_TRUE(heading);
    // Without a passage there is no heading.
    m_sheet->m_wsFile.m_strReading.clear();
    Show();
    heading = false;
    for (const CZeWord* w : Page()->m_sentence.m_wordList)
        heading |= w->m_strWord == "<<Reading";
    EXPECT_FALSE(heading);
    EXPECT_EQ(Page()->m_nBlankCount, 3);
}

TEST_F(WsCheckupTest, AnsweredScoredUploadedAndReportedThenFoundScored) {
    StartServer();
    MakeSheet();
    Show();
    EXPECT_TRUE(Enabled(Page(), CWsCheckupPage::IDC_CONFIRM));
    Shot(Page(), "checkup-open");
    // Click the first blank: the answer box opens over it.
    ClickBlank(0);
    EXPECT_EQ(Page()->m_nCurBlank, 0);
    EXPECT_FALSE(Page()->m_pAnswerBox->isHidden());
    const CZeRect& b0 = Page()->m_blanks.GetAt(0)->m_rcBox;
    EXPECT_EQ(Page()->m_pAnswerBox->geometry(),
              QRect(b0.left - 2, b0.top - 2, b0.Width() + 4, b0.Height() + 3));
    TypeAndEnter("  TWO ");
    EXPECT_EQ(Page()->m_nCurBlank, 1);
    EXPECT_EQ(Page()->m_blanks.GetAt(0)->m_strLearner, "TWO");
    TypeAndEnter("School");
    // An empty blank: the message, nothing stored or sent.
    Page()->OnCommand(CWsCheckupPage::IDC_CONFIRM);
    EXPECT_EQ(Count(K("빈칸을 모두 입력하세요.")), 1);
    EXPECT_EQ(U().Study1, -1);
    EXPECT_EQ(Requests("wns_upload"), 0);
    ClickBlank(2);
    TypeAndEnter("car");
    // Enter on the last blank keeps the box there.
    EXPECT_EQ(Page()->m_nCurBlank, 2);
    Shot(Page(), "checkup-typing");
    Page()->OnCommand(CWsCheckupPage::IDC_CONFIRM);
    EXPECT_EQ(U().Study1, 2);
    EXPECT_EQ(Page()->m_nScore, 2);
    EXPECT_FALSE(Enabled(Page(), CWsCheckupPage::IDC_CONFIRM));
    EXPECT_TRUE(Page()->m_pAnswerBox->isHidden());
    // The server holds result file 1 with the score and the answers in blank order.
    CZeWsUFile back;
    ASSERT_TRUE(ServerResult(1, back));
    EXPECT_EQ(back.Study1, 2);
    EXPECT_EQ(back.Study2, 0);
    ASSERT_EQ(back.m_checkupAnswers.GetSize(), 3);
    EXPECT_EQ(back.m_checkupAnswers.GetAt(0), "TWO");
    EXPECT_EQ(back.m_checkupAnswers.GetAt(1), "School");
    EXPECT_EQ(back.m_checkupAnswers.GetAt(2), "car");
    EXPECT_EQ(Progress().GetInt("Study1"), 2);
    EXPECT_EQ(Requests("study_upload"), 1);
    // Scored: clicks choose no blank, leaving asks nothing.
    ClickBlank(0);
    EXPECT_EQ(Page()->m_nCurBlank, -1);
    m_messages.clear();
    EXPECT_EQ(Page()->QueryStop(4, 1), 1);
    EXPECT_TRUE(m_messages.empty());
    Shot(Page(), "checkup-scored");

    // A later run finds the check-up scored, read-only, with the answers.
    Restart(1, 0);
    Show();
    EXPECT_EQ(Page()->m_nScore, 2);
    EXPECT_FALSE(Enabled(Page(), CWsCheckupPage::IDC_CONFIRM));
    EXPECT_EQ(Page()->m_blanks.GetAt(2)->m_strLearner, "car");
    EXPECT_TRUE(Page()->m_blanks.GetAt(2)->IsWrong());
    EXPECT_FALSE(Page()->m_blanks.GetAt(0)->IsWrong());
}

TEST_F(WsCheckupTest, FailedUploadSendsNoReport) {
    StartServer();
    MakeSheet();
    Show();
    StopServer();
    for (int i = 0; i < 3; ++i)
        Page()->m_blanks.GetAt(i)->m_strLearner = "x";
    Page()->OnCommand(CWsCheckupPage::IDC_CONFIRM);
    EXPECT_EQ(Count(K("결과파일 업로드를 실패하였습니다.")), 1);
    EXPECT_EQ(Count(K("결과를 전송하지 못했습니다.")), 0);
    // The score stays in memory and the page stays scored.
    EXPECT_EQ(U().Study1, 0);
    EXPECT_EQ(Page()->m_nScore, 0);
}

// The server is away at Confirm: result file 1 is kept in the outbox with the check-up
// report behind it, the page says only that the file was not sent, and once the server is
// back the re-send delivers the file, then the report.
TEST_F(WsCheckupTest, AKeptResultFileCarriesTheCheckupReportBehindIt) {
    StartServer();
    MakeSheet();
    Show();
    OpenOutbox();
    const int port = m_port;
    StopServer();
    const size_t before = Paths().size();
    for (int i = 0; i < 3; ++i)
        Page()->m_blanks.GetAt(i)->m_strLearner = Page()->m_blanks.GetAt(i)->m_strRight;
    Page()->OnCommand(CWsCheckupPage::IDC_CONFIRM);
    EXPECT_EQ(Count(K("결과파일 업로드를 실패하였습니다.")), 1);
    EXPECT_EQ(Count(K("결과를 전송하지 못했습니다.")), 0);
    EXPECT_EQ(U().Study1, 3);
    CZeTransferRunner& runner = m_main->Transfers();
    const std::vector<std::string> names = runner.Outbox().List();
    ASSERT_EQ(names.size(), 2u);
    COutboxEntry file, report;
    ASSERT_TRUE(runner.Outbox().Read(names[0], file));
    ASSERT_TRUE(runner.Outbox().Read(names[1], report));
    EXPECT_EQ(file.m_strFileName, WsTestUploadName(m_main->m_studyInfo, 1));
    EXPECT_EQ(report.m_strUrl, WsCheckupResultUrl(Server(), m_main->m_studyInfo, U().BuildIndexQuery(), 3));
    EXPECT_EQ(report.m_strAfter, names[0]);

    StartServer(port);
    EXPECT_EQ(runner.ResendOutbox(), 2);
    const std::vector<std::string> paths = Paths();
    // After the fixture's own study_download on the restart: the file, then the report.
    ASSERT_GE(paths.size(), before + 3);
    EXPECT_EQ(std::vector<std::string>(paths.end() - 2, paths.end()),
              (std::vector<std::string>{"POST /onlinestudy_v2_proc/wns_upload.asp",
                                        "GET /onlinestudy_v2_proc/study_upload.asp"}));
    EXPECT_EQ(runner.UnsentCount(), 0);
    EXPECT_EQ(Progress().GetInt("Study1"), 3);
    CZeWsUFile back;
    ASSERT_TRUE(ServerResult(1, back));
    EXPECT_EQ(back.Study1, 3);
    EXPECT_EQ(back.m_checkupAnswers.GetSize(), 3);
}

TEST_F(WsCheckupTest, StoredAnswersFillOnlyTheBlanksThereAre) {
    MakeSheet();
    U().Study1 = 1;
    U().m_checkupAnswers.Add("two");
    Show();
    EXPECT_EQ(Page()->m_blanks.GetAt(0)->m_strLearner, "two");
    EXPECT_EQ(Page()->m_blanks.GetAt(1)->m_strLearner, "");
    for (const char* a : {"school", "bus", "extra", "more"})
        U().m_checkupAnswers.Add(a);
    Show();
    EXPECT_EQ(Page()->m_blanks.GetSize(), 3);
    EXPECT_EQ(Page()->m_blanks.GetAt(2)->m_strLearner, "bus");
    // An open check-up forgets answers stored without a score.
    U().Study1 = -1;
    Show();
    EXPECT_EQ(U().m_checkupAnswers.GetSize(), 0);
    EXPECT_EQ(Page()->m_blanks.GetAt(0)->m_strLearner, "");
}

TEST_F(WsCheckupTest, LocksAndTheQuestionOnLeaving) {
    MakeSheet();
    Show();
    struct Case {
        int study1, stage, offers, page;
        int allowed;
    } cases[] = {
        {-1, 0, 1, 1, 0}, {-1, 0, 1, 2, 0}, {-1, 3, 1, 3, 0}, {0, 0, 1, 2, 0},  {0, 2, 1, 3, 0},
        {0, 0, 1, 1, 1},  {0, 1, 1, 2, 1},  {0, 3, 1, 3, 1},  {-1, 0, 0, 1, 1}, {-1, 1, 0, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(StrFormat("study1 %d stage %d offers %d page %d", c.study1, c.stage, c.offers, c.page));
        U().Study1 = c.study1;
        U().Study2 = c.stage;
        m_sheet->m_wsFile.m_bCheckup = c.offers;
        Page()->m_nScore = c.study1 >= 0 ? c.study1 : -1;
        m_messages.clear();
        m_answer = IDYES;
        EXPECT_EQ(Page()->QueryStop(4, c.page), c.allowed);
        // A refused page asks nothing; an allowed one asks only while the check-up is open.
        EXPECT_EQ(m_messages.size(), c.allowed && c.study1 < 0 ? 1u : 0u);
    }
    // Another module: only the question, with one line.
    U().Study1 = -1;
    Page()->m_nScore = -1;
    m_messages.clear();
    m_answer = IDNO;
    EXPECT_EQ(Page()->QueryStop(1, 0), 0);
    EXPECT_EQ(m_messages, std::vector<std::string>{K("학습이 완료되지 않았습니다. 중지 하시겠습니까?")});
}

TEST_F(WsCheckupTest, ReviewerCannotConfirm) {
    NewWindow(0, 1);
    MakeSheet();
    Show();
    EXPECT_FALSE(Enabled(Page(), CWsCheckupPage::IDC_CONFIRM));
    for (int i = 0; i < 3; ++i)
        Page()->m_blanks.GetAt(i)->m_strLearner = "x";
    Page()->OnCommand(CWsCheckupPage::IDC_CONFIRM);
    EXPECT_EQ(U().Study1, -1);
    EXPECT_TRUE(m_messages.empty());
}

TEST(WsSkins, TextsOfTheWritingPagesAreLegible) {
    // Page skin, a point inside its text area, and the colours the Parts draw there.
    struct Case {
        int skin, x, y;
    } cases[] = {{293, 400, 300}, {291, 400, 300}, {290, 400, 400}};
    const QColor texts[] = {QColor(255, 255, 255), QColor(255, 255, 0), QColor(255, 0, 0)};
    for (const Case& c : cases) {
        const QImage skin = LoadSkinBitmap(c.skin).toImage();
        ASSERT_FALSE(skin.isNull());
        const QColor back = skin.pixelColor(c.x, c.y);
        for (const QColor& t : texts)
            EXPECT_GE(Contrast(t, back), 4.5) << "skin " << c.skin << " text " << t.name().toStdString();
    }
}

// The correction over a blank of the first line lies on the dark well, as every other one.
TEST_F(WsCheckupTest, TheCorrectionAboveTheFirstLineLiesOnTheWell) {
    Network(0);
    MakeSheet();
    Show();
    for (int i = 0; i < 3; ++i)
        Page()->m_blanks.GetAt(i)->m_strLearner = "x";
    Page()->OnCommand(CWsCheckupPage::IDC_CONFIRM);
    ASSERT_EQ(Page()->m_nScore, 0);
    const QImage img = Page()->grab().toImage();
    const QImage skin = Page()->m_bmpSkin.toImage();
    Shot(Page(), "checkup-first-line-correction");
    const CZeRect& b = Page()->m_blanks.GetAt(0)->m_rcBox;
    ASSERT_EQ(b.top, 20); // the first line
    const QRect above(b.left - 6, 0, b.Width() + 12, b.top + 3);
    EXPECT_GE(WorstContrastBehindText(img, skin, above, qRgb(255, 0, 0)), kMinTextContrast);
}
