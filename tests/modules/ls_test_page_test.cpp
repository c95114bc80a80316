// The LS test page: first-answer scoring and the automatic move on a test clock, the
// finished test on a study server of our own, topic gating, the 30-question limit,
// speaking the question through the real text-to-speech server, the passage window, and
// screenshots.
#include "grab_support.h"
#include "../test_support.h"
#include "ls_test_support.h"
#include "modules/ls/ls_test_page.h"
#include "modules/ls/ls_topic_view.h"
#include "text/tick_count.h"
#include "tts_test_support.h"
#include "ui/dialog.h"
#include "ui/image_button.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>

namespace {

using namespace lstest;

class LsTestPageTest : public LsFixture {
  protected:
    void SetUp() override {
        LsFixture::SetUp();
        m_audio = SilentMp3(300);
        m_main->m_tts.SetServer("127.0.0.1", ttstest::UnusedPort());
        m_main->m_tts.SetTimeouts(2000, 5000);
    }
    // Topics with the given right choices, every fill-out submitted; the test page shown.
    void Open(const std::vector<std::vector<int>>& topics) {
        for (const auto& answers : topics)
            AddTopic(MakeTopic(ThreeSentences(), answers, m_audio));
        for (int t = 0; t < static_cast<int>(topics.size()); ++t)
            m_sheet->m_lsUFile.SetStudy(t, 1);
        MakeSheet();
        m_page = static_cast<CLsTestPage*>(m_sheet->GetPage(1));
        m_main->m_widget.show();
        m_page->show();
        m_page->ActivatePage(1);
    }
    void Click(int choice) {
        const QRect cell = CLsTestPage::NumberCell(choice - 1);
        m_page->OnLButtonDown(cell.center());
    }
    bool Enabled(int id) const { return m_page->Button(id)->isEnabled(); }
    QImage Shot(QWidget* w, const std::string& name) {
        QApplication::processEvents();
        QImage img = w->grab().toImage();
        img.save(QString::fromStdString(ShotPath("ls", name + ".png").string()));
        return img;
    }

    CTestClock m_clock;
    std::vector<char> m_audio;
    CLsTestPage* m_page = nullptr;
};

TEST_F(LsTestPageTest, WrongThenRightScoresWrongAndMovesOnAfterOneAndAHalfSeconds) {
    Open({{2, 3, 1}});
    ASSERT_EQ(m_page->m_nQuestion, 0);
    EXPECT_FALSE(Enabled(CLsTestPage::IDC_NEXT));
    EXPECT_FALSE(Enabled(CLsTestPage::IDC_PREV));
    Click(4);
    EXPECT_EQ(m_page->m_nWrong, 1);
    EXPECT_FALSE(Enabled(CLsTestPage::IDC_NEXT));
    Click(2);
    EXPECT_EQ(m_page->m_nRight, 0);
    EXPECT_EQ(m_page->m_nWrong, 1);
    EXPECT_EQ(m_page->m_firstChoices[0], 4);
    EXPECT_TRUE(Enabled(CLsTestPage::IDC_NEXT));
    EXPECT_EQ(m_main->m_answerSounds, (std::vector<int>{0, 1}));
    // The move comes at the first 500 ms tick at or after 1.5 s.
    for (int tick = 1; tick <= 2; ++tick) {
        m_clock.Advance(500);
        m_page->OnTimer(1);
        EXPECT_EQ(m_page->m_nQuestion, 0) << tick;
    }
    m_clock.Advance(499);
    m_page->OnTimer(1);
    EXPECT_EQ(m_page->m_nQuestion, 0);
    m_clock.Advance(1);
    m_page->OnTimer(1);
    EXPECT_EQ(m_page->m_nQuestion, 1);
    EXPECT_EQ(m_page->m_nSelected, -1);
    // Auto off: a right answer stays.
    m_page->SendCommand(CLsTestPage::IDC_AUTO);
    EXPECT_FALSE(m_page->m_bAutoNext);
    Click(3);
    m_clock.Advance(5000);
    m_page->OnTimer(1);
    EXPECT_EQ(m_page->m_nQuestion, 1);
    m_page->SendCommand(CLsTestPage::IDC_NEXT);
    EXPECT_EQ(m_page->m_nQuestion, 2);
}

TEST_F(LsTestPageTest, ATransferMovesThePendingMoveOn) {
    Open({{1, 1}});
    Click(1);
    const TickMs due = m_page->m_dwAdvanceAt;
    ASSERT_EQ(due, m_clock.Now() + 1500);
    // A transfer of the window held the timers for 0.8 s.
    CZeTimerHold& hold = m_main->Transfers().TimerHold();
    hold.Hold();
    hold.Release(800);
    EXPECT_EQ(m_page->m_dwAdvanceAt, due + 800);
    m_clock.Advance(1500);
    m_page->OnTimer(1);
    EXPECT_EQ(m_page->m_nQuestion, 0);
    m_clock.Advance(800);
    m_page->OnTimer(1);
    EXPECT_EQ(m_page->m_nQuestion, 1);
}

TEST_F(LsTestPageTest, APendingMoveDoesNotFireAfterThePageWasLeft) {
    Open({{1, 1}});
    Click(1);
    m_page->ActivatePage(0);
    m_clock.Advance(2000);
    m_page->OnTimer(1); // timer 1 is never killed
    EXPECT_EQ(m_page->m_nQuestion, 0);
}

TEST_F(LsTestPageTest, TheLastRightAnswerFinishesOnce) {
    Open({{1, 2}});
    Click(1);
    m_page->SendCommand(CLsTestPage::IDC_NEXT);
    Click(2);
    EXPECT_TRUE(m_page->m_bDone);
    EXPECT_EQ(m_sheet->m_lsUFile.GetTest(0), 2);
    EXPECT_EQ(m_sheet->m_lsUFile.GetFirstChoice(0, 0), 1);
    EXPECT_EQ(m_sheet->m_lsUFile.GetFirstChoice(0, 1), 2);
    EXPECT_EQ(m_main->m_waits, std::vector<int>{1000});
    EXPECT_EQ(Count(K("Recording 버턴을 눌러 녹음을 시작하세요")), 1);
    Click(3);
    Click(1);
    EXPECT_EQ(Count(K("Recording 버턴을 눌러 녹음을 시작하세요")), 1);
    EXPECT_EQ(m_sheet->m_lsUFile.GetTest(0), 2);
    // The done test is browsed: the marker on the right choice, "<-" open.
    EXPECT_EQ(m_page->m_nSelected, 2);
    EXPECT_TRUE(Enabled(CLsTestPage::IDC_PREV));
    m_page->SendCommand(CLsTestPage::IDC_PREV);
    EXPECT_EQ(m_page->m_nQuestion, 0);
    EXPECT_EQ(m_page->m_nSelected, 1);
    // Leaving a done test asks nothing.
    EXPECT_EQ(m_page->QueryStop(1, 0), 1);
}

TEST_F(LsTestPageTest, ResultOnTheServer) {
    // Two topics, the server knowing one: the second's report is refused.
    Open({{1, 2}, {3}});
    StartServer(1);
    m_sheet->m_lsUFile.SetRecorded(0, 1);
    m_sheet->m_lsUFile.SetRecorded(1, 1);
    Click(2); // wrong first
    Click(1);
    m_page->SendCommand(CLsTestPage::IDC_NEXT);
    Click(2);
    ASSERT_TRUE(m_page->m_bDone);
    EXPECT_EQ(Progress().GetInt("test1"), 1);
    EXPECT_EQ(Count(K("결과전송 실패")), 0);
    EXPECT_EQ(m_server->Requests("/onlinestudy_v2_proc/study_complete.asp"), 0); // topic 2 untested
    m_page->SelectTopic(1, 0);
    ASSERT_EQ(m_page->m_nTopic, 1);
    Click(3);
    EXPECT_EQ(Count(K("결과전송 실패")), 1);
    EXPECT_EQ(m_sheet->m_lsUFile.GetTest(1), 1); // the score stays
    // The completion check ran all the same.
    EXPECT_EQ(m_server->Requests("/onlinestudy_v2_proc/study_complete.asp"), 1);
}

TEST_F(LsTestPageTest, ServerDownOrNotStoring) {
    Open({{1}, {1}, {1}});
    Config().m_bNetwork = 1;
    Config().m_strStudyServer = DeadServer();
    Click(1);
    EXPECT_EQ(Count(K("결과전송 실패")), 1);
    EXPECT_EQ(m_sheet->m_lsUFile.GetTest(0), 1);
    StartServer(3);
    m_main->m_studyInfo.m_nEditable = 0;
    m_page->SelectTopic(1, 0);
    Click(1);
    Config().m_bNetwork = 0;
    m_main->m_studyInfo.m_nEditable = 1;
    m_page->SelectTopic(2, 0);
    Click(1);
    Config().m_bNetwork = 1;
    EXPECT_EQ(Progress().GetInt("test2"), -1);
    EXPECT_EQ(Progress().GetInt("test3"), -1);
    EXPECT_EQ(Count(K("결과전송 실패")), 1);
    EXPECT_EQ(m_main->m_waits.size(), 3u);
}

TEST_F(LsTestPageTest, TopicGating) {
    Open({{1}, {1}, {1}, {}, {1}});
    m_sheet->m_lsUFile.SetStudy(2, -1);
    m_page->SelectTopic(1, 0); // topic 1's test is open
    EXPECT_EQ(m_page->m_nTopic, 0);
    EXPECT_EQ(m_sheet->m_nLastTopic, 1);
    m_page->SendCommand(CLsTestPage::IDC_TOPIC1 + 2);
    EXPECT_EQ(m_page->m_nTopic, 0);
    EXPECT_EQ(m_sheet->m_nLastTopic, 2);
    // Activation: the last topic unless the topic before it has no test score.
    m_page->ActivatePage(0);
    m_page->ActivatePage(1);
    EXPECT_EQ(m_page->m_nTopic, 0);
    Click(1);
    m_page->SendCommand(CLsTestPage::IDC_TOPIC1 + 1);
    EXPECT_EQ(m_page->m_nTopic, 1);
    Click(1);
    m_page->SelectTopic(2, 0); // its fill-out is open
    EXPECT_EQ(m_page->m_nTopic, 1);
    m_sheet->m_lsUFile.SetStudy(2, 0);
    m_page->SelectTopic(2, 0);
    Click(1);
    m_page->SelectTopic(3, 0); // no questions: nothing to ask
    ASSERT_EQ(m_page->m_nTopic, 3);
    EXPECT_EQ(m_page->m_nQuestion, -1);
    EXPECT_FALSE(Enabled(CLsTestPage::IDC_NEXT));
    EXPECT_FALSE(Enabled(CLsTestPage::IDC_PREV));
    EXPECT_FALSE(Enabled(CLsTestPage::IDC_PLAY));
    Click(1);
    m_page->SendCommand(CLsTestPage::IDC_PLAY);
    m_page->SendCommand(CLsTestPage::IDC_NEXT);
    EXPECT_EQ(m_sheet->m_lsUFile.GetTest(3), -1);
    Shot(m_page, "test-no-questions");
    // The topic after one without questions is not blocked by it.
    m_page->SelectTopic(4, 0);
    EXPECT_EQ(m_page->m_nTopic, 4);
    // Moving back to an earlier topic asks nothing.
    m_page->SelectTopic(0, 0);
    EXPECT_EQ(m_page->m_nTopic, 0);
    // Leaving an open test for another page asks.
    m_page->SelectTopic(4, 0);
    m_answer = IDNO;
    EXPECT_EQ(m_page->QueryStop(1, 0), 0);
    EXPECT_EQ(m_messages.back(), K("TEST가 완료되지 않았습니다.\n중지하시겠습니까?"));
}

TEST_F(LsTestPageTest, ThirtyOneQuestionsStoreThirty) {
    Open({std::vector<int>(31, 3)});
    EXPECT_EQ(m_page->QuestionCount(), 30);
    for (int q = 0; q < 30; ++q) {
        ASSERT_EQ(m_page->m_nQuestion, q);
        Click(q % 2 ? 1 : 3); // every second question wrong first
        if (!m_page->m_bDone && m_page->m_nSelected != 3) Click(3);
        if (!m_page->m_bDone) m_page->SendCommand(CLsTestPage::IDC_NEXT);
    }
    ASSERT_TRUE(m_page->m_bDone);
    EXPECT_EQ(m_sheet->m_lsUFile.GetTest(0), 15);
    EXPECT_EQ(m_page->m_nWrong, 15);
    for (int q = 0; q < 30; ++q)
        EXPECT_EQ(m_sheet->m_lsUFile.GetFirstChoice(0, q), q % 2 ? 1 : 3) << q;
    EXPECT_EQ(m_sheet->m_lsUFile.GetFirstChoice(1, 0), -1); // nothing written past them
    const QImage img = Shot(m_page, "test-done");
    (void)img;
}

TEST_F(LsTestPageTest, PlaySpeaksEachQuestionOnceThroughTheServer) {
    ttstest::ServerProcess tts;
    ASSERT_TRUE(tts.Start({}, true));
    m_main->m_tts.SetServer("127.0.0.1", tts.Port());
    Open({{1, 1}, {2}});
    m_page->SendCommand(CLsTestPage::IDC_PLAY);
    EXPECT_EQ(m_page->m_nSynthesisCount, 1);
    ASSERT_TRUE(m_page->m_speech.HasData());
    EXPECT_GT(m_main->m_player.m_nLength, 0u);
    m_page->SendCommand(CLsTestPage::IDC_PLAY);
    EXPECT_EQ(m_page->m_nSynthesisCount, 1); // kept for the same question
    Click(1);
    m_page->SendCommand(CLsTestPage::IDC_NEXT);
    Click(1); // finishes topic 1
    m_page->SelectTopic(1, 0);
    ASSERT_EQ(m_page->m_nQuestion, 0);
    m_page->SendCommand(CLsTestPage::IDC_PLAY);
    EXPECT_EQ(m_page->m_nSynthesisCount, 2); // another topic's question 1, spoken anew
    EXPECT_TRUE(m_messages.size() == 1);     // only the closing message of topic 1
    tts.Stop();
    m_page->SendCommand(CLsTestPage::IDC_PREV); // not on an open test
    m_page->m_speech.FreeSpeechBuffer();
    m_page->SendCommand(CLsTestPage::IDC_PLAY);
    ASSERT_EQ(m_messages.size(), 2u);
    EXPECT_NE(m_messages.back().find("Error"), std::string::npos) << m_messages.back();
}

TEST_F(LsTestPageTest, PassageWindow) {
    Open({{1}, {1}});
    m_page->SendCommand(CLsTestPage::IDC_VIEW);
    CLSTopicViewDlg* view = m_page->TopicView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->windowTitle(), QString::fromUtf8("지문보기"));
    EXPECT_EQ(view->width(), 500);
    EXPECT_EQ(view->TextBox()->geometry(), view->rect().adjusted(10, 10, -10, -10));
    // Never over the question or the right/wrong mark.
    auto onScreen = [&](const QRect& r) { return QRect(m_page->mapToGlobal(r.topLeft()), r.size()); };
    EXPECT_FALSE(view->frameGeometry().intersects(onScreen(CLsTestPage::QuestionRect()))) << view->geometry().y();
    EXPECT_FALSE(view->frameGeometry().intersects(onScreen(QRect(CLsTestPage::MarkAt(), QSize(120, 132)))));
    EXPECT_TRUE(view->TextBox()->toPlainText().isEmpty()); // not yet
    PumpFor(700);
    const QString text = view->TextBox()->toPlainText();
    // One space between two sentences.
    EXPECT_TRUE(text.startsWith("Minho's family is planning a trip to Jeju. His father"))
        << text.toStdString();
    EXPECT_FALSE(text.contains("<B>"));
    EXPECT_TRUE(view->TextBox()->isReadOnly());
    Shot(view, "test-passage-window");
    // The text box follows the window.
    view->resize(600, 300);
    QApplication::processEvents();
    EXPECT_EQ(view->TextBox()->geometry(), QRect(10, 10, 580, 280));
    // Escape asks the owner to close it; the button opens a new one.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(view, &esc);
    QApplication::processEvents();
    EXPECT_EQ(m_page->TopicView(), nullptr);
    m_page->SendCommand(CLsTestPage::IDC_VIEW);
    ASSERT_NE(m_page->TopicView(), nullptr);
    m_page->SendCommand(CLsTestPage::IDC_VIEW); // the button closes it
    EXPECT_EQ(m_page->TopicView(), nullptr);
    // Topic change and deactivation close it.
    m_page->SendCommand(CLsTestPage::IDC_VIEW);
    Click(1);
    m_page->SelectTopic(1, 0);
    EXPECT_EQ(m_page->TopicView(), nullptr);
    m_page->SendCommand(CLsTestPage::IDC_VIEW);
    m_page->ActivatePage(0);
    EXPECT_EQ(m_page->TopicView(), nullptr);
}

TEST_F(LsTestPageTest, ScreenshotOfARunningTestWithTheMarker) {
    Open({{2, 1}});
    Click(3);
    const QImage img = Shot(m_page, "test-running");
    // The wrong mark at (743, 35) differs from the bare skin there.
    const QImage skin = m_page->m_bmpSkin.toImage();
    int differ = 0;
    for (int y = 35; y < 75; ++y)
        for (int x = 743; x < 783; ++x)
            differ += img.pixel(x, y) != skin.pixel(x, y);
    EXPECT_GT(differ, 50);
}

TEST_F(LsTestPageTest, TheCheckLeavesTheNumberAloneAndTextsKeepTheirMargins) {
    Open({{2, 1}});
    const QImage before = m_page->grab().toImage();
    Click(3);
    const QImage after = Shot(m_page, "test-margins");
    // Every white pixel of the chosen number is still there: the check is drawn beside it.
    const QRect number = CLsTestPage::NumberTextRect(2);
    const int white = CountColour(before, number, qRgb(255, 255, 255));
    ASSERT_GT(white, 20);
    EXPECT_EQ(CountColour(after, number, qRgb(255, 255, 255)), white);
    EXPECT_FALSE(DifferenceBox(before, after, CLsTestPage::NumberCell(2).adjusted(-10, 0, 0, 0)).isEmpty());
    // The mark's card fits on the page.
    EXPECT_LE(CLsTestPage::MarkAt().x() + m_main->m_bmpRight.GetBitmapSize().width(), m_page->width());
    // No text within 8 pixels of the question box's and the choice texts' edges.
    const QImage skin = m_page->m_bmpSkin.toImage();
    const QRect q = CLsTestPage::QuestionRect();
    EXPECT_FALSE(DifferenceBox(skin, before, q).isEmpty());
    EXPECT_TRUE(DifferenceBox(skin, before, QRect(q.left(), q.top(), 8, q.height())).isEmpty());
    EXPECT_TRUE(DifferenceBox(skin, before, QRect(q.left(), q.top(), q.width(), 8)).isEmpty());
    for (int r = 0; r < 4; ++r) {
        const QRect c = CLsTestPage::ChoiceTextRect(r);
        EXPECT_FALSE(DifferenceBox(skin, before, c).isEmpty()) << r;
        EXPECT_TRUE(DifferenceBox(skin, before, QRect(c.left(), c.top(), 8, c.height())).isEmpty()) << r;
    }
}

} // namespace
