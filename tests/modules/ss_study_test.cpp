// The SS sheet, lecture page and study page: the study schedule on a test clock (plays,
// gaps, steps), the drag check on the real sentence box, the leave questions, the study
// report against a study server, the lecture in the embedded browser, and screenshots.
#include "modules/ss/ss_lect_page.h"
#include "modules/ss/ss_rules.h"
#include "modules/ss/ss_rec_page.h"
#include "modules/ss/ss_study_page.h"
#include "modules/ss/ss_test_page.h"
#include "ss_fixture.h"
#include "ui/edit.h"
#include "ui/image_button.h"
#include "ui/web_browser.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextCursor>

namespace {

using namespace sstest;

class SsStudyTest : public SsFixture {
  protected:
    void Open(int n) {
        AddSentences(n);
        Load();
        m_page = static_cast<CSsStudyPage*>(m_sheet->GetPage(CSsSheet::kPageStudy));
        m_sheet->SetCurrentPage(CSsSheet::kPageStudy, 0);
        m_page->ActivatePage(1);
    }
    bool Enabled(int id) const { return m_page->GetDlgItem(id)->isEnabled(); }
    // Selects the characters [from, to) of the sentence box as the widget counts them.
    void Select(int from, int to) {
        QTextCursor c = m_page->m_edSentence->textCursor();
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        m_page->m_edSentence->setTextCursor(c);
    }
    // Runs timer ticks every 500 ms until the step changes or limit ticks passed; returns
    // the clock of every counted play's start (the gap set anew) on the way.
    std::vector<TickMs> TickThroughStep(int limit = 200) {
        std::vector<TickMs> starts;
        const int step = m_sheet->m_nStep;
        TickMs gap = m_page->m_dwGapEnd;
        for (int i = 0; i < limit && m_sheet->m_nStep == step; ++i) {
            m_clock.Advance(500);
            m_page->OnTimer(CSsStudyPage::kTimerPlay);
            if (m_page->m_dwGapEnd != 0 && m_page->m_dwGapEnd != gap) starts.push_back(m_clock.Now());
            gap = m_page->m_dwGapEnd;
        }
        return starts;
    }
    // A right drag over "like" of the current sentence ("I like apples...").
    void DragRight() {
        Select(2, 6);
        m_page->SendCommand(CSsStudyPage::IDC_CONFIRM);
    }

    CSsStudyPage* m_page = nullptr;
};

TEST_F(SsStudyTest, SheetHoldsFourPagesInOrder) {
    CSsSheet sheet(*m_main);
    ASSERT_EQ(sheet.GetPageCount(), 4);
    EXPECT_NE(dynamic_cast<CSsLectPage*>(sheet.GetPage(0)), nullptr);
    EXPECT_NE(dynamic_cast<CSsStudyPage*>(sheet.GetPage(1)), nullptr);
    EXPECT_NE(dynamic_cast<CSsTestPage*>(sheet.GetPage(2)), nullptr);
    EXPECT_NE(dynamic_cast<CSsRecPage*>(sheet.GetPage(3)), nullptr);
    const int templates[] = {226, 224, 227, 228};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(sheet.GetPage(i)->GetTemplateId(), templates[i]);
    EXPECT_EQ(sheet.m_nCurSentence, -1);
    EXPECT_EQ(sheet.m_nStep, 0);
    EXPECT_EQ(sheet.m_nMark, 0);
}

TEST_F(SsStudyTest, SelectSentenceKeepsOrResetsAndFillsTheBox) {
    AddSentences(3);
    m_sheet->m_ssFile.GetSentence(2)->m_strText = K("나는 <B>사과를</B> 좋아한다");
    Load();
    auto* study = static_cast<CSsStudyPage*>(m_sheet->GetPage(1));
    EXPECT_EQ(m_sheet->m_nCurSentence, 0);
    EXPECT_EQ(study->m_edSentence->GetWindowText(), "I like apples number 0.");
    m_sheet->SelectSentence(2, 0);
    EXPECT_EQ(study->m_edSentence->GetWindowText(), K("나는 사과를 좋아한다"));
    m_sheet->m_nStep = 2;
    m_sheet->m_nMark = 1;
    m_sheet->SelectSentence(2, 0); // already current: nothing changes
    EXPECT_EQ(m_sheet->m_nStep, 2);
    EXPECT_EQ(m_sheet->m_nMark, 1);
    m_sheet->SelectSentence(2, 1); // forced: starts again
    EXPECT_EQ(m_sheet->m_nStep, 0);
    EXPECT_EQ(m_sheet->m_nMark, 0);
    m_sheet->m_nMark = 2;
    m_sheet->SelectSentence(7, 0); // past the end: the box keeps its text
    EXPECT_EQ(m_sheet->m_nCurSentence, 7);
    EXPECT_EQ(m_sheet->GetCurrentSentence(), nullptr);
    EXPECT_EQ(m_sheet->m_nMark, 0);
    EXPECT_EQ(study->m_edSentence->GetWindowText(), K("나는 사과를 좋아한다"));
    // Once the study is done every sentence opens at step 3.
    m_sheet->m_ssUFile.Study2 = 1;
    m_sheet->SelectSentence(1, 0);
    EXPECT_EQ(m_sheet->m_nStep, 3);
}

TEST_F(SsStudyTest, LoadKeepsStepAndMarkWhenSentenceZeroIsCurrent) {
    AddSentences(2);
    Load();
    m_sheet->m_nStep = 1;
    m_sheet->m_nMark = 2;
    ASSERT_EQ(m_sheet->Load(), 1);
    EXPECT_EQ(m_sheet->m_nCurSentence, 0);
    EXPECT_EQ(m_sheet->m_nStep, 1);
    EXPECT_EQ(m_sheet->m_nMark, 2);
}

TEST_F(SsStudyTest, ThreeCountedPlaysWithGapsThenTheDragStep) {
    Open(2);
    const TickMs first = m_clock.Now();
    const unsigned length = m_main->m_player.m_nLength;
    ASSERT_GE(length, 900u); // the scripted one-second clip
    EXPECT_EQ(m_page->m_dwGapEnd, first + 2 * length + 500);
    EXPECT_EQ(m_tts.Texts(), std::vector<std::string>{"I like apples number 0."});
    EXPECT_EQ(m_page->m_nRepeat, 0);
    EXPECT_FALSE(Enabled(CSsStudyPage::IDC_NEXT));
    EXPECT_FALSE(Enabled(CSsStudyPage::IDC_READ));
    EXPECT_FALSE(Enabled(CSsStudyPage::IDC_CONFIRM));

    std::vector<int> repeats;
    std::vector<TickMs> starts;
    TickMs gap = m_page->m_dwGapEnd, lastStart = first;
    for (int i = 0; i < 100 && m_sheet->m_nStep == 0; ++i) {
        m_clock.Advance(500);
        const TickMs due = gap;
        m_page->OnTimer(CSsStudyPage::kTimerPlay);
        if (m_page->m_dwGapEnd != 0 && m_page->m_dwGapEnd != gap) {
            // The first tick at or past the gap starts the next play, and its gap runs
            // from that start.
            EXPECT_GE(m_clock.Now(), due);
            EXPECT_LT(m_clock.Now() - 500, due);
            EXPECT_EQ(m_page->m_dwGapEnd, m_clock.Now() + 2 * length + 500);
            starts.push_back(m_clock.Now());
            repeats.push_back(m_page->m_nRepeat);
            lastStart = m_clock.Now();
        }
        gap = m_page->m_dwGapEnd;
        if (m_sheet->m_nStep == 1) {
            EXPECT_GE(m_clock.Now(), lastStart + 2 * length + 500);
            EXPECT_LT(m_clock.Now() - 500, lastStart + 2 * length + 500);
        }
    }
    EXPECT_EQ(starts.size(), 2u);
    EXPECT_EQ(repeats, (std::vector<int>{1, 2})); // shown as 2 회 and 3 회
    ASSERT_EQ(m_sheet->m_nStep, 1);
    EXPECT_EQ(m_page->m_dwGapEnd, 0);
    EXPECT_EQ(m_tts.Texts().size(), 1u); // the clip is kept for the sentence
    EXPECT_TRUE(Enabled(CSsStudyPage::IDC_CONFIRM));
    EXPECT_TRUE(Enabled(CSsStudyPage::IDC_READ));
    EXPECT_FALSE(Enabled(CSsStudyPage::IDC_NEXT));

    // Read in step 1 plays the whole sentence and counts nothing.
    m_page->SendCommand(CSsStudyPage::IDC_READ);
    EXPECT_EQ(m_page->m_nRepeat, 0);
    EXPECT_EQ(m_page->m_dwGapEnd, 0);
    EXPECT_EQ(m_main->m_player.m_bPlaying, 1);
    for (int i = 0; i < 20; ++i) {
        m_clock.Advance(500);
        m_page->OnTimer(CSsStudyPage::kTimerPlay);
    }
    EXPECT_EQ(m_sheet->m_nStep, 1);
    EXPECT_EQ(m_page->m_nRepeat, 0);
}

TEST_F(SsStudyTest, ATransferHoldingTheTimersMovesTheGapOn) {
    Open(1);
    const TickMs gap = m_page->m_dwGapEnd;
    ASSERT_NE(gap, 0);
    m_page->OnTimersHeld(3000);
    EXPECT_EQ(m_page->m_dwGapEnd, gap + 3000);
    m_clock.Set(gap); // the old end is no longer the end
    m_page->OnTimer(CSsStudyPage::kTimerPlay);
    EXPECT_EQ(m_page->m_nRepeat, 0);
    m_clock.Set(gap + 3000);
    m_page->OnTimer(CSsStudyPage::kTimerPlay);
    EXPECT_EQ(m_page->m_nRepeat, 1);
    // No gap pending: nothing to move.
    m_page->ActivatePage(0);
    m_page->OnTimersHeld(3000);
    EXPECT_EQ(m_page->m_dwGapEnd, 0);
}

TEST_F(SsStudyTest, FailedSpeechLeavesTheStepWithoutAGap) {
    m_tts.SetFail(true);
    Open(2);
    EXPECT_EQ(m_page->m_dwGapEnd, 0);
    EXPECT_EQ(m_tts.Texts().size(), 1u);
    for (int i = 0; i < 20; ++i) {
        m_clock.Advance(500);
        m_page->OnTimer(CSsStudyPage::kTimerPlay);
    }
    EXPECT_EQ(m_sheet->m_nStep, 0);
    EXPECT_EQ(m_page->m_nRepeat, 0);
    EXPECT_FALSE(Enabled(CSsStudyPage::IDC_NEXT));
    // "->" sent anyway does not skip an unfinished sentence... it is disabled, and its
    // state stays right after a failed play of the next sentence too.
    m_sheet->m_ssUFile.Study2 = 0;
    m_page->UpdateControls();
    EXPECT_FALSE(Enabled(CSsStudyPage::IDC_NEXT));
    // Coming back tries again.
    m_tts.SetFail(false);
    m_page->ActivatePage(0);
    m_page->ActivatePage(1);
    EXPECT_NE(m_page->m_dwGapEnd, 0);
}

TEST_F(SsStudyTest, ArrowsUpdateTheButtonsAfterSelecting) {
    // Browsing a finished study: on the sentence reached, a failed play must not leave
    // "->" as it was before the move.
    Open(3);
    m_sheet->m_nStep = 3;
    m_page->UpdateControls();
    ASSERT_TRUE(Enabled(CSsStudyPage::IDC_NEXT));
    m_tts.SetFail(true);
    m_page->SendCommand(CSsStudyPage::IDC_NEXT);
    EXPECT_EQ(m_sheet->m_nCurSentence, 1);
    EXPECT_EQ(m_sheet->m_nStep, 0);
    EXPECT_EQ(m_page->m_dwGapEnd, 0);
    EXPECT_FALSE(Enabled(CSsStudyPage::IDC_NEXT)); // no skipping the failed sentence
    EXPECT_FALSE(Enabled(CSsStudyPage::IDC_PREV));
}

TEST_F(SsStudyTest, RightDragPausesThenPlaysThePart) {
    Open(2);
    TickThroughStep();
    ASSERT_EQ(m_sheet->m_nStep, 1);
    const size_t spoken = m_tts.Texts().size();
    // During the pause the timer fires and does nothing.
    int stepsDuringPause = -1;
    m_main->m_onPump = [&](int ms) {
        for (int t = 0; t < ms; t += 500) {
            m_clock.Advance(500);
            m_page->OnTimer(CSsStudyPage::kTimerPlay);
        }
        stepsDuringPause = m_sheet->m_nStep;
        EXPECT_EQ(m_page->m_dwGapEnd, 0);
        EXPECT_EQ(m_tts.Texts().size(), spoken);
    };
    Select(1, 7); // " like " with its spaces
    m_page->SendCommand(CSsStudyPage::IDC_CONFIRM);
    EXPECT_EQ(m_main->m_answerSounds, std::vector<int>{1});
    EXPECT_EQ(m_main->m_waits, std::vector<int>{1500});
    EXPECT_EQ(stepsDuringPause, 1);
    EXPECT_EQ(m_sheet->m_nMark, 1);
    ASSERT_EQ(m_sheet->m_nStep, 2);
    EXPECT_EQ(m_tts.Texts().back(), "like"); // the part, freshly synthesised
    EXPECT_NE(m_page->m_dwGapEnd, 0);
}

TEST_F(SsStudyTest, DragChecksOnTheSentenceBox) {
    Open(1);
    m_sheet->m_ssFile.GetSentence(0)->m_strText = K("나는 <B>사과를</B> 좋아한다");
    m_sheet->SelectSentence(0, 1);
    m_sheet->m_nStep = 1;
    m_page->UpdateControls();
    // "나는 사과를 좋아한다": widget positions, not CP949 bytes.
    const struct {
        int from, to;
        int sound; // -1: nothing happens
    } cases[] = {
        {0, 0, -1}, // no selection
        {3, 6, 1},  // 사과를
        {2, 7, 1},  // with the spaces around it
        {3, 5, 0},  // 사과
        {0, 6, 0},  // with a neighbouring word
    };
    for (const auto& c : cases) {
        m_main->m_answerSounds.clear();
        m_sheet->m_nStep = 1;
        m_sheet->m_nMark = 0;
        Select(c.from, c.to);
        m_page->SendCommand(CSsStudyPage::IDC_CONFIRM);
        if (c.sound < 0) {
            EXPECT_TRUE(m_main->m_answerSounds.empty()) << c.from;
            EXPECT_EQ(m_sheet->m_nMark, 0);
            continue;
        }
        EXPECT_EQ(m_main->m_answerSounds, std::vector<int>{c.sound}) << c.from << "-" << c.to;
        EXPECT_EQ(m_sheet->m_nMark, c.sound == 1 ? 1 : 2);
        EXPECT_EQ(m_sheet->m_nStep, c.sound == 1 ? 2 : 1);
    }
    // Letter case matters.
    m_sheet->m_ssFile.GetSentence(0)->m_strText = "I <B>like</B> it. Like";
    m_sheet->SelectSentence(0, 1);
    m_sheet->m_nStep = 1;
    m_main->m_answerSounds.clear();
    Select(10, 14); // "Like"
    m_page->SendCommand(CSsStudyPage::IDC_CONFIRM);
    EXPECT_EQ(m_main->m_answerSounds, std::vector<int>{0});
}

TEST_F(SsStudyTest, LeavingInStepTwoAndComingBackPlaysAgain) {
    Open(2);
    TickThroughStep();
    DragRight();
    ASSERT_EQ(m_sheet->m_nStep, 2);
    m_clock.Advance(500);
    m_page->OnTimer(CSsStudyPage::kTimerPlay);
    m_page->ActivatePage(0);
    EXPECT_EQ(m_page->m_dwGapEnd, 0);
    EXPECT_FALSE(m_page->IsTimerSet(CSsStudyPage::kTimerPlay));
    const size_t spoken = m_tts.Texts().size();
    m_page->ActivatePage(1);
    EXPECT_EQ(m_sheet->m_nStep, 2);
    EXPECT_NE(m_page->m_dwGapEnd, 0);
    EXPECT_EQ(m_page->m_nRepeat, 0);
    EXPECT_EQ(m_tts.Texts().size(), spoken); // the part's clip is kept
    // The three plays run to step 3.
    TickThroughStep();
    EXPECT_EQ(m_sheet->m_nStep, 3);
    EXPECT_TRUE(Enabled(CSsStudyPage::IDC_NEXT));
    EXPECT_TRUE(Enabled(CSsStudyPage::IDC_READ));
}

TEST_F(SsStudyTest, ReadInStepThreePlaysTheWholeSentence) {
    Open(2);
    TickThroughStep();
    DragRight();
    TickThroughStep();
    ASSERT_EQ(m_sheet->m_nStep, 3);
    m_page->SendCommand(CSsStudyPage::IDC_READ);
    EXPECT_EQ(m_tts.Texts().back(), "I like apples number 0.");
    EXPECT_EQ(m_page->m_dwGapEnd, 0);
}

TEST_F(SsStudyTest, LastSentenceFinishesOnceAndOpensTheTest) {
    Open(2);
    for (int s = 0; s < 2; ++s) {
        TickThroughStep();
        DragRight();
        TickThroughStep();
        ASSERT_EQ(m_sheet->m_nStep, 3) << s;
        if (s == 0) {
            EXPECT_EQ(m_page->m_bTestOpen, 0);
            EXPECT_EQ(m_page->QueryStop(MODULE_SS, 2), 0);
            m_page->SendCommand(CSsStudyPage::IDC_NEXT);
            ASSERT_EQ(m_sheet->m_nCurSentence, 1);
            EXPECT_EQ(m_sheet->m_nStep, 0);
            EXPECT_NE(m_page->m_dwGapEnd, 0); // the next sentence plays at once
        }
    }
    EXPECT_EQ(m_sheet->m_ssUFile.Study2, 1);
    EXPECT_EQ(m_page->m_bTestOpen, 1);
    EXPECT_EQ(Count(K("Test 버턴을 눌러 Test를 실시해 주세요.")), 1);
    EXPECT_TRUE(Enabled(CSsStudyPage::IDC_PREV));
    EXPECT_EQ(m_page->QueryStop(MODULE_SS, 2), 1);
    m_page->SendCommand(CSsStudyPage::IDC_NEXT); // last sentence, study done: nothing
    EXPECT_EQ(Count(K("Test 버턴을 눌러 Test를 실시해 주세요.")), 1);
    // Browsing back keeps every sentence at step 3.
    m_page->SendCommand(CSsStudyPage::IDC_PREV);
    EXPECT_EQ(m_sheet->m_nCurSentence, 0);
    EXPECT_EQ(m_sheet->m_nStep, 3);
}

TEST_F(SsStudyTest, QueryStopAsksOnlyWhereItShould) {
    Open(2);
    const struct {
        int study2, test, testOpen, module, page, answer;
        int want;
        bool asked;
    } cases[] = {
        {1, 1, 0, MODULE_SS, 3, IDNO, 1, false}, {0, 0, 0, MODULE_SS, 2, IDYES, 0, false},
        {0, 0, 1, MODULE_SS, 2, IDNO, 1, false}, {1, 0, 1, MODULE_SS, 3, IDYES, 0, false},
        {0, 0, 0, MODULE_SS, 0, IDYES, 1, true}, {0, 0, 0, MODULE_SS, 0, IDNO, 0, true},
        {0, 0, 0, MODULE_VS, 0, IDNO, 0, true},  {1, 0, 1, MODULE_WS, 1, IDYES, 1, true},
    };
    for (const auto& c : cases) {
        m_sheet->m_ssUFile.Study2 = c.study2;
        m_sheet->m_ssUFile.test = c.test;
        m_page->m_bTestOpen = c.testOpen;
        m_answer = c.answer;
        m_messages.clear();
        EXPECT_EQ(m_page->QueryStop(c.module, c.page), c.want) << c.module << "/" << c.page;
        EXPECT_EQ(m_messages,
                  c.asked ? std::vector<std::string>{SsLeaveQuestion()} : std::vector<std::string>{});
    }
    auto* lect = static_cast<CSsLectPage*>(m_sheet->GetPage(0));
    const struct {
        int study2, module, page, want;
    } lectCases[] = {
        {0, MODULE_SS, 1, 1}, {0, MODULE_SS, 2, 0}, {0, MODULE_SS, 3, 0},
        {1, MODULE_SS, 3, 1}, {0, MODULE_VS, 0, 1},
    };
    m_messages.clear();
    for (const auto& c : lectCases) {
        m_sheet->m_ssUFile.Study2 = c.study2;
        EXPECT_EQ(lect->QueryStop(c.module, c.page), c.want) << c.module << "/" << c.page;
    }
    EXPECT_TRUE(m_messages.empty());
}

// ---- Against the study server.

class SsStudyServerTest : public SsStudyTest {
  protected:
    // Studies every sentence of the lesson to the end.
    void StudyAll() {
        for (int s = 0; s < m_sheet->GetSentenceCount(); ++s) {
            TickThroughStep();
            DragRight();
            TickThroughStep();
            ASSERT_EQ(m_sheet->m_nStep, 3);
            if (s + 1 < m_sheet->GetSentenceCount()) m_page->SendCommand(CSsStudyPage::IDC_NEXT);
        }
    }
};

TEST_F(SsStudyServerTest, StudyReportedOnceAndFoundAfterARestart) {
    StartServer();
    Open(2);
    ASSERT_EQ(LoggedRequests("study_upload.asp"), 0);
    StudyAll();
    EXPECT_EQ(Requests("study_upload.asp"), 1);
    EXPECT_TRUE(m_messages == std::vector<std::string>{K("Test 버턴을 눌러 Test를 실시해 주세요.")});
    EXPECT_EQ(m_sheet->m_nStep, 3); // the report does not reset the finished sentence
    // A later run: the server says the study is done; every sentence opens at step 3.
    NewSheet();
    m_sheet->m_ssUFile = CZeSsUFile();
    Refresh();
    EXPECT_EQ(m_sheet->m_ssUFile.Study2, 1);
    Load();
    m_page = static_cast<CSsStudyPage*>(m_sheet->GetPage(1));
    m_page->ActivatePage(1);
    for (int s = 0; s < 2; ++s) {
        m_sheet->SelectSentence(s, 0);
        EXPECT_EQ(m_sheet->m_nStep, 3);
    }
    EXPECT_EQ(m_page->m_dwGapEnd, 0);
    EXPECT_EQ(m_page->QueryStop(MODULE_SS, 2), 1);
}

TEST_F(SsStudyServerTest, RefusedOrMissingServerShowsTheMessage) {
    StartServer();
    m_sheet->m_ssUFile.m_nPIdx += 1000; // not the learner's lesson: the server refuses
    Open(1);
    StudyAll();
    EXPECT_EQ(m_sheet->m_ssUFile.Study2, 1);
    EXPECT_EQ(m_messages, (std::vector<std::string>{K("학습결과를 전송하지 못했습니다."),
                                                    K("Test 버턴을 눌러 Test를 실시해 주세요.")}));
    StopServer();
    m_messages.clear();
    m_sheet->m_ssUFile.Study2 = 0;
    EXPECT_EQ(m_sheet->UploadResult(CSsSheet::kResultStudy), 0);
    EXPECT_EQ(m_messages, std::vector<std::string>{K("학습결과를 전송하지 못했습니다.")});
    m_messages.clear();
    EXPECT_EQ(m_sheet->UploadResult(CSsSheet::kResultTest), 0);
    EXPECT_EQ(m_messages, std::vector<std::string>{K("테스트결과를 전송하지 못했습니다.")});
}

TEST_F(SsStudyServerTest, NothingSentWhenResultsMayNotBeStored) {
    StartServer();
    for (int pass = 0; pass < 2; ++pass) {
        m_main->m_studyInfo.m_nEditable = pass == 0 ? 0 : 1;
        m_main->m_config.m_bNetwork = pass == 0 ? 1 : 0;
        m_sheet->m_ssUFile.Study2 = 0;
        m_sheet->m_ssUFile.Recording = 0;
        NewSheet();
        m_sheet->m_ssFile.Reset();
        Open(1);
        StudyAll();
        EXPECT_EQ(m_sheet->m_ssUFile.Study2, 1);
        EXPECT_EQ(m_sheet->UploadResult(CSsSheet::kResultTest), 1);
        m_sheet->m_ssUFile.Recording = 1;
        m_sheet->ReportStudyComplete();
    }
    EXPECT_EQ(Requests("study_upload.asp"), 0);
    EXPECT_EQ(Requests("study_complete.asp"), 0);
    EXPECT_EQ(Count(K("학습결과를 전송하지 못했습니다.")), 0);
}

} // namespace

namespace {

TEST_F(SsStudyTest, LectureFromTheStudySiteUnloadedOnLeaving) {
    StartServer();
    AddSentences(1);
    Load();
    auto* lect = static_cast<CSsLectPage*>(m_sheet->GetPage(0));
    ASSERT_NE(lect->m_pBrowser, nullptr);
    int loads = 0;
    QObject::connect(lect->m_pBrowser, &CWebBrowser2::DownloadComplete, [&] { ++loads; });
    lect->show();
    lect->ActivatePage(1);
    const std::string address = StrFormat(
        "http://127.0.0.1:%d/OnlineStudy_V2_Proc/SS_Lect_OnlineStudy.asp?sIdx=7&semester=ESL5", m_port);
    EXPECT_EQ(lect->LectureAddress(), address);
    ASSERT_TRUE(PumpUntil([&] { return loads >= 1; }));
    EXPECT_EQ(Requests("SS_Lect_OnlineStudy.asp"), 1);
    EXPECT_EQ(lect->m_pBrowser->geometry(), QRect(10, 8, 846, 715));
    ASSERT_TRUE(PumpUntil([&] { return !lect->m_pBrowser->View()->property("title").toString().isEmpty(); }, 10000));
    Shot(lect, "lecture.png");
    // Shown again without leaving: the lecture is already there, no second load.
    const int navigations = lect->m_pBrowser->NavigateCount();
    lect->ActivatePage(1);
    EXPECT_EQ(lect->m_pBrowser->NavigateCount(), navigations);
    // Leaving unloads it (the view and its page are released); coming back loads it from
    // the start in a new view.
    lect->ActivatePage(0);
    EXPECT_EQ(lect->m_pBrowser->GetLocationURL(), "about:blank");
    EXPECT_EQ(lect->m_pBrowser->View(), nullptr);
    lect->ActivatePage(1);
    EXPECT_EQ(lect->m_pBrowser->NavigateCount(), navigations + 2);
    EXPECT_NE(lect->m_pBrowser->View(), nullptr);
    EXPECT_TRUE(PumpUntil([&] { return LoggedRequests("SS_Lect_OnlineStudy.asp") >= 2; }));
    lect->ActivatePage(0);
}

TEST_F(SsStudyTest, ScreenshotsOfStepZeroAndAWrongDrag) {
    AddSentences(3);
    m_sheet->m_ssFile.GetSentence(0)->m_strText = "Don't forget <B>to bring</B> your passport.";
    m_sheet->m_ssFile.GetSentence(0)->m_strMeaning = K("(잊지 말고) 가져오는 것");
    Load();
    m_page = static_cast<CSsStudyPage*>(m_sheet->GetPage(1));
    m_page->show();
    m_page->ActivatePage(1);
    Shot(m_page, "study-step0.png");
    TickThroughStep();
    ASSERT_EQ(m_sheet->m_nStep, 1);
    Select(0, 12); // "Don't forget"
    m_page->SendCommand(CSsStudyPage::IDC_CONFIRM);
    ASSERT_EQ(m_sheet->m_nMark, 2);
    Shot(m_page, "study-step1-wrong.png");
    // The wrong mark and the meaning are drawn: the mark's corner is not the skin's.
    const QImage image = m_page->grab().toImage();
    const QImage skin = m_page->m_bmpSkin.toImage();
    EXPECT_NE(image.pixel(741 + 60, 39 + 60), skin.pixel(741 + 60, 39 + 60));
}

} // namespace
