// The LS study page: sentence and continuous playback on the real player (SDL's dummy
// output), placed with SeekTo and stepped with timer 1; the blanks, the fill-out and its
// upload on a study server of our own; topic gating, Save MP3, and screenshots.
#include "grab_support.h"
#include "ls_test_support.h"
#include "modules/ls/ls_rules.h"
#include "modules/ls/ls_study_page.h"
#include "../test_support.h"
#include "ui/bitmap_slider.h"
#include "ui/command_ids.h"
#include "ui/edit.h"
#include "ui/image_button.h"
#include "ui/word_draw.h"
#include "net/data_transfer.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QImage>

namespace {

using namespace lstest;

class LsStudyTest : public LsFixture {
  protected:
    void SetUp() override {
        LsFixture::SetUp();
        m_audio = SilentMp3(3000);
        ASSERT_FALSE(m_audio.empty());
    }
    // `topics` topics of three sentences each, the sheet loaded and the study page shown.
    void Open(int topics = 2) {
        for (int t = 0; t < topics; ++t)
            AddTopic(MakeTopic(ThreeSentences(), {1, 2}, m_audio));
        MakeSheet();
        m_page = static_cast<CLsStudyPage*>(m_sheet->GetPage(0));
        m_main->m_widget.show();
        m_page->show();
        m_page->ActivatePage(1);
    }
    CZeMCIPlayer& Player() { return m_main->m_player; }
    int Pos() { return static_cast<int>(Player().GetPosition()); }
    // Types text into blank i through the answer box.
    void Type(int i, const std::string& text) {
        m_page->SelectBlank(i, 0);
        ASSERT_EQ(m_page->m_nCurBlank, i);
        m_page->AnswerBox()->SetWindowText(text);
    }
    void FillAll(const std::vector<std::string>& texts) {
        for (size_t i = 0; i < texts.size(); ++i)
            Type(static_cast<int>(i), texts[i]);
    }
    QImage Shot(const std::string& name) {
        QApplication::processEvents();
        QImage img = m_page->grab().toImage();
        img.save(QString::fromStdString(ShotPath("ls", name + ".png").string()));
        return img;
    }

    std::vector<char> m_audio;
    CLsStudyPage* m_page = nullptr;
};

TEST_F(LsStudyTest, OpensTheLastTopicWithItsLayoutAndAudio) {
    Open();
    EXPECT_EQ(m_page->m_nTopic, 0);
    EXPECT_EQ(m_page->m_nBlankCount, 5);
    ASSERT_EQ(m_page->m_layouts.GetSize(), 3);
    EXPECT_EQ(m_page->m_blanks[4]->m_strRight, "days"); // "four days" gives two blanks
    EXPECT_EQ(m_page->m_blanks[3]->m_strRight, "four");
    EXPECT_EQ(m_page->m_blanks[1]->m_nSentenceNo, 1);
    EXPECT_NEAR(static_cast<int>(Player().m_nLength), 3000, 150); // whole MP3 frames
    EXPECT_EQ(m_page->PositionSlider()->GetRangeMax(), static_cast<int>(Player().m_nLength));
    // Sentences follow one another on one line: sentence 1 starts where 0 ended.
    const CZeWord* last0 = m_page->m_layouts[0]->m_wordList[m_page->m_layouts[0]->m_wordList.GetSize() - 1];
    const CZeWord* first1 = m_page->m_layouts[1]->m_wordList[0];
    EXPECT_TRUE(first1->m_rcBox.top == last0->m_rcBox.top || first1->m_rcBox.left == 18);
    EXPECT_GT(first1->m_rcBox.left + (first1->m_rcBox.top - last0->m_rcBox.top) * 1000, last0->m_rcBox.right);
}

TEST_F(LsStudyTest, RepeatTwoPlaysTwiceAndRestsAtTheSentenceStart) {
    Open();
    m_page->m_nRepeat = 2;
    m_page->SelectSentence(1, 1, 0);
    ASSERT_TRUE(m_page->m_bPlaying);
    EXPECT_LT(std::abs(Pos() - 1000), 150);
    Player().SeekTo(1990);
    m_page->OnTimer(1);
    EXPECT_TRUE(m_page->m_bPlaying); // not at the end yet
    EXPECT_EQ(m_page->m_nRepeatDone, 0);
    Player().SeekTo(2000);
    m_page->OnTimer(1);
    EXPECT_TRUE(m_page->m_bPlaying); // the second play, from the start
    EXPECT_EQ(m_page->m_nRepeatDone, 1);
    EXPECT_LT(std::abs(Pos() - 1000), 150);
    Player().SeekTo(2050);
    m_page->OnTimer(1);
    EXPECT_FALSE(m_page->m_bPlaying);
    EXPECT_EQ(m_page->m_nRepeatDone, 0);
    EXPECT_EQ(Pos(), 1000);
    EXPECT_FALSE(m_page->Button(CLsStudyPage::IDC_PLAY)->GetHighlight());
}

TEST_F(LsStudyTest, EndlessKeepsRepeating) {
    Open();
    EXPECT_EQ(m_page->m_nRepeat, kLsRepeatEndless);
    m_page->SelectSentence(0, 1, 0);
    for (int i = 0; i < 8; ++i) {
        Player().SeekTo(1000);
        m_page->OnTimer(1);
        ASSERT_TRUE(m_page->m_bPlaying) << i;
        EXPECT_LT(Pos(), 150) << i;
    }
}

TEST_F(LsStudyTest, PlayWithoutASentenceStopsAtTheNextTick) {
    Open();
    ASSERT_EQ(m_page->m_nSentence, -1);
    m_page->SendCommand(CLsStudyPage::IDC_PLAY);
    EXPECT_TRUE(m_page->m_bPlaying);
    m_page->OnTimer(1);
    EXPECT_FALSE(m_page->m_bPlaying);
}

TEST_F(LsStudyTest, ContinuousModeMovesTheHighlightAndStopsAtTheLength) {
    Open();
    m_page->SendCommand(CLsStudyPage::IDC_CONTINUOUS);
    ASSERT_TRUE(m_page->m_bContinuous);
    m_page->SendCommand(CLsStudyPage::IDC_PLAY);
    ASSERT_TRUE(m_page->m_bPlaying);
    const struct { int at, sentence; } steps[] = {{400, 0}, {1000, 0}, {1001, 1}, {1800, 1}, {2500, 2}};
    for (const auto& s : steps) {
        Player().SeekTo(s.at);
        m_page->OnTimer(1);
        EXPECT_EQ(m_page->m_nSentence, s.sentence) << s.at;
        EXPECT_TRUE(m_page->m_bPlaying) << s.at;
    }
    Player().SeekTo(static_cast<int>(Player().m_nLength));
    m_page->OnTimer(1);
    EXPECT_FALSE(m_page->m_bPlaying);
}

TEST_F(LsStudyTest, ASentenceTimedPastTheAudioStillEnds) {
    AddTopic(MakeTopic({{"one <B>two</B>", 0, 1000}, {"three", 1000, 9000}}, {1}, m_audio));
    MakeSheet();
    m_page = static_cast<CLsStudyPage*>(m_sheet->GetPage(0));
    m_page->ActivatePage(1);
    m_page->m_nRepeat = 2;
    m_page->SelectSentence(1, 1, 0);
    Player().SeekTo(9000); // clamped to the length
    m_page->OnTimer(1);
    EXPECT_TRUE(m_page->m_bPlaying);
    EXPECT_EQ(m_page->m_nRepeatDone, 1);
    Player().SeekTo(9000);
    m_page->OnTimer(1);
    EXPECT_FALSE(m_page->m_bPlaying);
    EXPECT_EQ(Pos(), 1000);
}

TEST_F(LsStudyTest, ClicksSelectSentenceAndBlankAndEnterMovesOn) {
    Open();
    const CZeBlank* b1 = m_page->m_blanks[1];
    const QPoint inBlank((b1->m_rcBox.left + b1->m_rcBox.right) / 2,
                         (b1->m_rcBox.top + b1->m_rcBox.bottom) / 2);
    m_page->OnLButtonDown(inBlank);
    EXPECT_EQ(m_page->m_nSentence, 1);
    EXPECT_TRUE(m_page->m_bPlaying);
    EXPECT_EQ(m_page->m_nCurBlank, 1);
    CZeEdit* box = m_page->AnswerBox();
    ASSERT_TRUE(box->isVisible());
    EXPECT_EQ(box->geometry(), QRect(QPoint(b1->m_rcBox.left - 2, b1->m_rcBox.top - 2),
                                     QPoint(b1->m_rcBox.right + 1, b1->m_rcBox.bottom)));
    EXPECT_EQ(box->BkColor(), QColor(255, 255, 255));
    box->SetWindowText("  Reserve\x08  ");
    // Enter: the box turns yellow and the next blank (sentence 2) opens.
    m_page->OnMessage(WM_EDIT_ENTER_CHAR, 1, 0);
    EXPECT_EQ(m_page->m_blanks[1]->m_strLearner, "Reserve");
    EXPECT_EQ(m_page->m_nCurBlank, 2);
    EXPECT_EQ(m_page->m_nSentence, 2);
    EXPECT_EQ(box->BkColor(), QColor(255, 255, 0));
    // A click outside every sentence closes the box; the colour stays.
    m_page->OnLButtonDown(QPoint(700, 640));
    EXPECT_EQ(m_page->m_nCurBlank, -1);
    EXPECT_FALSE(box->isVisible());
    m_page->SelectBlank(0, 0);
    EXPECT_EQ(box->BkColor(), QColor(255, 255, 0));
}

TEST_F(LsStudyTest, SubmitWithAnEmptyBlankKeepsEverything) {
    Open();
    FillAll({"trip", "", "budget", "four", "days"});
    m_page->SubmitFillOut();
    EXPECT_EQ(Count(K("빈칸을 모두 입력하세요.")), 1);
    EXPECT_FALSE(m_page->m_bDone);
    EXPECT_EQ(m_sheet->m_lsUFile.GetStudy(0), -1);
    EXPECT_EQ(m_page->m_blanks[0]->m_strLearner, "trip");
    EXPECT_EQ(m_page->m_blanks[3]->m_strLearner, "four");
    EXPECT_TRUE(m_main->m_waits.empty());
}

TEST_F(LsStudyTest, SubmitOnTheServerStoresAnswersThenReportsTheCount) {
    StartServer(2);
    Open();
    FillAll({"Trip", "reserve", "budgets", "four", "days"});
    m_page->SubmitFillOut();
    EXPECT_TRUE(m_page->m_bDone);
    EXPECT_EQ(m_page->m_nRight, 4);
    EXPECT_EQ(m_sheet->m_lsUFile.GetStudy(0), 4);
    EXPECT_EQ(m_server->Upload("zeltest01", UploadKind::LsAnswers, 1), "Trip\x08reserve\x08"
                                                                       "budgets\x08"
                                                                       "four\x08"
                                                                       "days");
    EXPECT_EQ(Progress().GetInt("study1"), 4);
    EXPECT_EQ(m_main->m_waits, std::vector<int>{1000});
    ASSERT_FALSE(m_messages.empty());
    EXPECT_EQ(m_messages.back(), K("틀린부분을 재 학습한 후 Test로 이동해 주세요"));
    EXPECT_EQ(Count(K("학습완료를 전송하지 못했습니다.")), 0);
}

TEST_F(LsStudyTest, FailedAnswerUploadSendsNothingMore) {
    Open();
    Config().m_bNetwork = 1;
    for (int refused = 0; refused < 2; ++refused) {
        SCOPED_TRACE(refused);
        if (refused) {
            // The server refuses the upload: the name is of a day it does not hold.
            StartServer(2);
            m_main->m_studyInfo.m_strDate = "20080620";
        } else {
            Config().m_strStudyServer = DeadServer();
        }
        m_messages.clear();
        m_page->SelectTopic(0, 1);
        m_sheet->m_lsUFile.SetStudy(0, -1);
        m_page->SelectTopic(0, 1);
        FillAll({"trip", "reserve", "budget", "four", "days"});
        m_page->SubmitFillOut();
        EXPECT_EQ(Count(K("채점결과를 전송하지 못했습니다.")), 1);
        EXPECT_EQ(Count(K("학습결과를 전송하지 못했습니다.")), 0);
        EXPECT_EQ(Count(K("틀린부분을 재 학습한 후 Test로 이동해 주세요")), 0);
        EXPECT_TRUE(m_main->m_waits.empty());
        EXPECT_TRUE(m_page->m_bDone); // submitted here all the same
        EXPECT_EQ(m_sheet->m_lsUFile.GetStudy(0), 5);
    }
    m_main->m_studyInfo.m_strDate = "20080619";
    EXPECT_EQ(Progress().GetInt("study1"), -1);
}

TEST_F(LsStudyTest, RefusedReportShowsItsMessageAndNoCompletion) {
    StartServer(1);
    Open(1);
    // Everything else done, so only the refused report stands between us and completion.
    m_sheet->m_lsUFile.SetTest(0, 2);
    m_sheet->m_lsUFile.SetRecorded(0, 1);
    m_sheet->m_lsUFile.m_nPIdx += 1000; // not the learner's lesson: the report is refused
    FillAll({"trip", "reserve", "budget", "four", "days"});
    m_page->SubmitFillOut();
    EXPECT_FALSE(m_server->Upload("zeltest01", UploadKind::LsAnswers, 1).empty());
    EXPECT_EQ(Count(K("학습결과를 전송하지 못했습니다.")), 1);
    EXPECT_EQ(Count(K("학습완료를 전송하지 못했습니다.")), 0);
    EXPECT_EQ(Count(K("틀린부분을 재 학습한 후 Test로 이동해 주세요")), 0);
    EXPECT_TRUE(m_main->m_waits.empty());
    EXPECT_TRUE(m_page->m_bDone);
}

// The server is away when the learner submits: the answers are kept in the outbox with the
// fill-out report and the unit-complete notice behind them, the page says only that the
// answers were not sent, and nothing else is tried. Once the server is back, the re-send
// delivers the three in that order, once.
TEST_F(LsStudyTest, AnswersKeptInTheOutboxCarryTheirReportsBehindThem) {
    StartServer(1);
    Open(1);
    // Everything else done, so the fill-out makes the unit complete.
    m_sheet->m_lsUFile.SetTest(0, 2);
    m_sheet->m_lsUFile.SetRecorded(0, 1);
    CZeTransferRunner& runner = m_main->Transfers();
    ASSERT_TRUE(runner.Outbox().Open(m_dir / "outbox", Config().m_strStudyServer, m_main->m_studyInfo.m_strId));
    const int port = m_server->Port();
    m_server.reset();
    FillAll({"trip", "reserve", "budget", "four", "weeks"});
    m_page->SubmitFillOut();
    EXPECT_EQ(m_messages.back(), K("채점결과를 전송하지 못했습니다."));
    EXPECT_EQ(Count(K("학습결과를 전송하지 못했습니다.")), 0);
    EXPECT_EQ(Count(K("학습완료를 전송하지 못했습니다.")), 0);
    EXPECT_EQ(Count(K("틀린부분을 재 학습한 후 Test로 이동해 주세요")), 0);
    EXPECT_TRUE(m_page->m_bDone);
    EXPECT_EQ(m_sheet->m_lsUFile.GetStudy(0), 4);

    const std::vector<std::string> names = runner.Outbox().List();
    ASSERT_EQ(names.size(), 3u);
    COutboxEntry answers, fillout, complete;
    ASSERT_TRUE(runner.Outbox().Read(names[0], answers));
    ASSERT_TRUE(runner.Outbox().Read(names[1], fillout));
    ASSERT_TRUE(runner.Outbox().Read(names[2], complete));
    EXPECT_EQ(answers.m_strKind, "upload");
    EXPECT_EQ(answers.m_strFileName, LsAnswerUploadName(m_main->m_studyInfo, 1));
    EXPECT_EQ(std::string(answers.m_body.begin(), answers.m_body.end()), "trip\x08reserve\x08"
                                                                         "budget\x08"
                                                                         "four\x08"
                                                                         "weeks");
    EXPECT_EQ(fillout.m_strUrl, LsFilloutResultUrl(m_main->StudyServer(), m_main->m_studyInfo,
                                                   m_sheet->IndexQuery(), 1, 4));
    EXPECT_EQ(fillout.m_strAfter, names[0]);
    EXPECT_EQ(complete.m_strUrl, StudyCompleteUrl(m_main->StudyServer(), m_main->m_studyInfo, 2, m_sheet->IndexQuery()));
    EXPECT_EQ(complete.m_strAfter, names[1]);

    // The server is back on its address: the next start sends what waits.
    m_server = std::make_unique<lstest::StudyServer>(m_dir / "server", 1, port);
    ASSERT_EQ(m_server->Port(), port);
    EXPECT_EQ(runner.ResendOutbox(), 3);
    EXPECT_EQ(m_server->Paths(), (std::vector<std::string>{"POST /onlinestudy_v2_proc/lns_upload.asp",
                                                           "GET /onlinestudy_v2_proc/study_upload.asp",
                                                           "GET /onlinestudy_v2_proc/study_complete.asp"}));
    EXPECT_EQ(runner.UnsentCount(), 0);
    EXPECT_EQ(m_server->Upload("zeltest01", UploadKind::LsAnswers, 1), "trip\x08reserve\x08"
                                                                       "budget\x08"
                                                                       "four\x08"
                                                                       "weeks");
    EXPECT_EQ(Progress().GetInt("study1"), 4);
}

TEST_F(LsStudyTest, WithoutNetworkOrStoringNothingIsSentButTheClosingComes) {
    StartServer(2);
    Open();
    for (int variant = 0; variant < 2; ++variant) {
        SCOPED_TRACE(variant);
        Config().m_bNetwork = variant == 0 ? 0 : 1;
        m_main->m_studyInfo.m_nEditable = variant == 0 ? 1 : 0;
        m_main->m_waits.clear();
        m_messages.clear();
        m_sheet->m_lsUFile.SetStudy(0, -1);
        m_page->SelectTopic(0, 1);
        FillAll({"trip", "x", "budget", "four", "days"});
        m_page->SubmitFillOut();
        EXPECT_EQ(m_sheet->m_lsUFile.GetStudy(0), 4);
        EXPECT_EQ(m_main->m_waits, std::vector<int>{1000});
        EXPECT_EQ(m_messages.back(), K("틀린부분을 재 학습한 후 Test로 이동해 주세요"));
    }
    Config().m_bNetwork = 1;
    EXPECT_TRUE(m_server->Upload("zeltest01", UploadKind::LsAnswers, 1).empty());
    EXPECT_EQ(Progress().GetInt("study1"), -1);
}

TEST_F(LsStudyTest, AfterARestartASubmittedTopicShowsItsStoredAnswers) {
    StartServer(2);
    Open();
    FillAll({"trip", "reserved", "budget", "four", "weeks"});
    m_page->SubmitFillOut();
    ASSERT_EQ(m_sheet->m_lsUFile.GetStudy(0), 3);
    // A new run: the result holder filled from the server as the main window does.
    NewSheet();
    const int t = m_sheet->m_lsUFile.m_nTIdx, si = m_sheet->m_lsUFile.m_nSIdx, p = m_sheet->m_lsUFile.m_nPIdx;
    m_sheet->m_lsUFile.Reset(m_sheet->m_lsFile.GetTopicCount());
    m_sheet->m_lsUFile.m_nTIdx = t;
    m_sheet->m_lsUFile.m_nSIdx = si;
    m_sheet->m_lsUFile.m_nPIdx = p;
    m_sheet->m_lsUFile.SetStudy(0, Progress().GetInt("study1"));
    CZeDataFile block;
    std::string body;
    DownloadToString(
        LnsDownloadUrl(m_main->StudyServer(), m_main->m_studyInfo, m_sheet->m_lsUFile.BuildIndexQuery(), 1),
        body);
    ASSERT_TRUE(DownloadDataFile(
        LnsDownloadUrl(m_main->StudyServer(), m_main->m_studyInfo, m_sheet->m_lsUFile.BuildIndexQuery(), 1),
        block));
    m_sheet->m_lsUFile.ReadAnswerBlock(0, block);
    (void)body;
    MakeSheet();
    m_page = static_cast<CLsStudyPage*>(m_sheet->GetPage(0));
    m_main->m_widget.show();
    m_page->show();
    m_page->ActivatePage(1);
    ASSERT_TRUE(m_page->m_bDone);
    EXPECT_EQ(m_page->m_nRight, 3);
    EXPECT_EQ(m_page->m_blanks[1]->m_strLearner, "reserved");
    EXPECT_EQ(m_page->m_blanks[4]->m_strLearner, "weeks");
    // Blanks are read-only now.
    m_page->SelectBlank(0, 0);
    EXPECT_EQ(m_page->m_nCurBlank, -1);
    const QImage img = Shot("study-submitted");
    // The wrong blank is struck through in red and its right text is red above it.
    auto reds = [&](const QRect& r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QRgb c = img.pixel(x, y);
                n += qRed(c) > 150 && qGreen(c) < 80 && qBlue(c) < 80;
            }
        return n;
    };
    for (int i : {1, 4}) {
        const CZeRect& b = m_page->m_blanks[i]->m_rcBox;
        EXPECT_GT(reds(QRect(b.left, (b.top + b.bottom) / 2, b.Width(), 1)), b.Width() / 2) << i;
        EXPECT_GT(reds(QRect(b.left, b.top + 3 - b.Height(), b.Width(), b.Height() - 3)), 0) << i;
    }
    const CZeRect& ok = m_page->m_blanks[0]->m_rcBox;
    EXPECT_EQ(reds(QRect(ok.left - 2, ok.top - 12, ok.Width() + 4, ok.Height() + 12)), 0);
}

TEST_F(LsStudyTest, TopicGating) {
    Open(3);
    m_page->SendCommand(CLsStudyPage::IDC_TOPIC1 + 2); // topic 3 while topic 1 is open
    EXPECT_EQ(m_page->m_nTopic, 0);
    m_page->SendCommand(CLsStudyPage::IDC_TOPIC1 + 1);
    EXPECT_EQ(m_page->m_nTopic, 0);
    EXPECT_TRUE(m_messages.empty());
    // Not the test or recording page while the fill-out is open, and no question asked.
    EXPECT_EQ(m_page->QueryStop(2, 1), 0);
    EXPECT_EQ(m_page->QueryStop(2, 2), 0);
    EXPECT_TRUE(m_messages.empty());
    // Another module: the question.
    m_answer = IDNO;
    EXPECT_EQ(m_page->QueryStop(1, 0), 0);
    EXPECT_EQ(m_messages.back(), K("학습이 완료되지 않았습니다.\n중지하시겠습니까?"));
    m_answer = IDYES;
    FillAll({"trip", "reserve", "budget", "four", "days"});
    m_page->SubmitFillOut();
    m_page->SendCommand(CLsStudyPage::IDC_TOPIC1 + 1);
    EXPECT_EQ(m_page->m_nTopic, 1);
    EXPECT_EQ(m_sheet->m_nLastTopic, 1);
    m_page->SendCommand(CLsStudyPage::IDC_TOPIC1 + 2); // topic 3 while topic 2 is open
    EXPECT_EQ(m_page->m_nTopic, 1);
    // An earlier topic after the question.
    m_messages.clear();
    m_page->SendCommand(CLsStudyPage::IDC_TOPIC1);
    EXPECT_EQ(m_page->m_nTopic, 0);
    EXPECT_EQ(Count(K("학습이 완료되지 않았습니다.\n중지하시겠습니까?")), 1);
    // Back on the page, the last topic opens again.
    m_page->ActivatePage(0);
    m_sheet->m_nLastTopic = 1;
    m_page->ActivatePage(1);
    EXPECT_EQ(m_page->m_nTopic, 1);
}

TEST_F(LsStudyTest, SaveMp3WritesTheTopicsMp3) {
    AddTopic(MakeTopic(ThreeSentences(), {1}, m_audio));
    const std::vector<char> mp3 = SilentMp3(500);
    m_sheet->m_lsFile.GetTopic(0)->m_mp3.SetData(mp3.data(), mp3.size());
    AddTopic(MakeTopic(ThreeSentences(), {1}, m_audio)); // no MP3
    MakeSheet();
    m_page = static_cast<CLsStudyPage*>(m_sheet->GetPage(0));
    m_page->ActivatePage(1);
    EXPECT_TRUE(m_page->Button(CLsStudyPage::IDC_MP3)->isEnabled());
    std::string chosen;
    QString offered, folder;
    SetModalDialogHook([&](QDialog& dialog) {
        auto* fd = dynamic_cast<QFileDialog*>(&dialog);
        if (!fd) return static_cast<int>(QDialog::Rejected);
        EXPECT_EQ(fd->defaultSuffix(), "mp3");
        offered = fd->selectedFiles().value(0);
        folder = fd->directory().absolutePath();
        fd->selectFile(QString::fromStdString(chosen));
        return static_cast<int>(QDialog::Accepted);
    });
    chosen = (m_dir / "saved.mp3").string();
    m_sheet->m_lsFile.GetTopic(0)->m_audio.m_strPath = "C:\\lessons\\ls\\jeju trip.mp3";
    m_page->SendCommand(CLsStudyPage::IDC_MP3);
    EXPECT_EQ(m_messages.back(), K("파일이 저장되었습니다."));
    // The topic's file name, without its folder, in the learner's music folder (or home).
    QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    if (music.isEmpty() || !QDir(music).exists()) music = QDir::homePath();
    EXPECT_EQ(QFileInfo(offered).fileName(), QStringLiteral("jeju trip.mp3"));
    EXPECT_EQ(folder, QDir(music).absolutePath());
    // Without a name: the day and the topic; the folder of the last save, for the run.
    m_sheet->m_lsFile.GetTopic(0)->m_audio.m_strPath.clear();
    chosen = (m_dir / "again.mp3").string();
    m_page->SendCommand(CLsStudyPage::IDC_MP3);
    EXPECT_EQ(QFileInfo(offered).fileName(), QStringLiteral("20080619_LS_Topic1.mp3"));
    EXPECT_EQ(folder, QDir(QString::fromStdString(m_dir.string())).absolutePath());
    chosen = (m_dir / "saved.mp3").string();
    const std::vector<char> saved = ReadAll(m_dir / "saved.mp3");
    EXPECT_EQ(saved, mp3);
    chosen = "/proc/x.mp3"; // no file can be made there

    m_page->SendCommand(CLsStudyPage::IDC_MP3);
    EXPECT_EQ(m_messages.back(), K("파일을 저장하지 못했습니다."));
    // Cancelled: nothing written, nothing said.
    const size_t said = m_messages.size();
    SetModalDialogHook([](QDialog&) { return static_cast<int>(QDialog::Rejected); });
    m_page->SendCommand(CLsStudyPage::IDC_MP3);
    EXPECT_EQ(m_messages.size(), said);
    // A topic without an MP3 offers none.
    FillAll({"trip", "reserve", "budget", "four", "days"});
    m_page->SubmitFillOut();
    m_page->SelectTopic(1, 0);
    EXPECT_FALSE(m_page->Button(CLsStudyPage::IDC_MP3)->isEnabled());
}

TEST_F(LsStudyTest, RepeatValueAndVolume) {
    Open(1);
    for (int i = 0; i < 7; ++i)
        m_page->SendCommand(CLsStudyPage::IDC_REPEAT_DOWN);
    EXPECT_EQ(m_page->m_nRepeat, 1);
    for (int i = 0; i < 7; ++i)
        m_page->SendCommand(CLsStudyPage::IDC_REPEAT_UP);
    EXPECT_EQ(m_page->m_nRepeat, kLsRepeatEndless);
    m_page->OnMessage(WM_SLIDER_MOVED, CLsStudyPage::IDC_VOLUME, 70);
    EXPECT_EQ(m_main->m_level, 70);
    // The position slider selects the sentence at its position and plays it.
    m_page->OnMessage(WM_SLIDER_MOVED, CLsStudyPage::IDC_POSITION, 1500);
    EXPECT_EQ(m_page->m_nSentence, 1);
    EXPECT_TRUE(m_page->m_bPlaying);
    // Leaving the page stops and closes the player.
    m_page->ActivatePage(0);
    EXPECT_FALSE(m_page->m_bPlaying);
    EXPECT_LT(Player().m_nDeviceId, 0);
}

TEST_F(LsStudyTest, ScreenshotOfAnOpenTopicWithTheAnswerBox) {
    Open();
    Type(0, "trip");
    m_page->OnMessage(WM_EDIT_ENTER_CHAR, 1, 0);
    m_page->AnswerBox()->SetWindowText("res");
    m_page->SelectSentence(1, 0, 0);
    const QImage img = Shot("study-open");
    // The box covers its blank; every word lies inside the passage area.
    const CZeRect& b = m_page->m_blanks[1]->m_rcBox;
    EXPECT_TRUE(m_page->AnswerBox()->geometry().contains(QRect(b.left, b.top, b.Width(), b.Height())));
    for (const CZeSentence* s : m_page->m_layouts)
        for (const CZeWord* w : s->m_wordList)
            EXPECT_TRUE(CLsStudyPage::PassageRect().contains(ToQRect(w->m_rcBox))) << w->m_strWord;
    // The current sentence is highlighted in blue.
    const CZeRect band = m_page->m_layouts[1]->m_rgnHit.Rects().front();
    EXPECT_EQ(img.pixel(band.left + 1, band.top + 1), qRgb(0, 0, 255));
}

} // namespace

namespace {

// Blank i's box grown by 2 pixels: where its text may be drawn.
QRect Grown(const CZeBlank& b) {
    return QRect(b.m_rcBox.left - 2, b.m_rcBox.top - 2, b.m_rcBox.Width() + 4, b.m_rcBox.Height() + 4);
}

} // namespace

TEST_F(LsStudyTest, CorrectionsReadOnTheBlueBandAndAboveTheFirstLine) {
    Open();
    EXPECT_TRUE(m_page->Button(CLsStudyPage::IDC_SUBMIT)->isEnabled());
    FillAll({"journey", "reserved", "budget", "four", "weeks"});
    m_page->SubmitFillOut();
    ASSERT_TRUE(m_page->m_bDone);
    // Submitted: its button no longer looks as if it did something.
    EXPECT_FALSE(m_page->Button(CLsStudyPage::IDC_SUBMIT)->isEnabled());
    m_page->SelectSentence(0, 0, 1); // the blue band on the first sentence
    const QImage img = Shot("study-corrections-on-band");
    const QImage skin = m_page->m_bmpSkin.toImage();
    const CZeBlank& first = *m_page->m_blanks[0];
    ASSERT_EQ(first.m_rcBox.top, 40); // on the first line
    const QRect above(first.m_rcBox.left - 6, first.m_rcBox.top + 3 - first.m_rcBox.Height(),
                      first.m_rcBox.Width() + 12, first.m_rcBox.Height());
    // The correction lies partly on the blue band, and its red stands out from what is
    // drawn right around it.
    EXPECT_GT(CountColour(img, above, qRgb(0, 0, 255)), 10);
    EXPECT_GE(TextContrastInBox(img, above, qRgb(255, 0, 0)), kMinTextContrast);
    // The artwork behind the correction is the dark well, not the frame around it.
    EXPECT_GE(WorstContrastBehindText(img, skin, above, qRgb(255, 0, 0)), kMinTextContrast);
}

TEST_F(LsStudyTest, ATypedAnswerWiderThanItsBlankStaysInside) {
    Open();
    const CZeBlank& blank = *m_page->m_blanks[0]; // "trip"
    m_page->SelectBlank(-1, 1);
    const QImage empty = m_page->grab().toImage();
    const QRect box = Grown(blank);
    const QRect line(18, box.top(), 704, box.height());
    // Slightly too wide: drawn smaller, whole (clear of both edges of its box).
    Type(0, "TRIP");
    m_page->SelectBlank(-1, 1);
    const QImage shrunk = Shot("study-wide-answer");
    QRect drawn = DifferenceBox(empty, shrunk, line);
    ASSERT_FALSE(drawn.isEmpty());
    EXPECT_TRUE(box.contains(drawn)) << drawn.left() << ".." << drawn.right() << " in " << box.left() << ".."
                                     << box.right();
    EXPECT_GT(drawn.left(), box.left());
    EXPECT_LT(drawn.right(), box.right());
    // Far too wide: cut at the box's edge, still never over the neighbouring words.
    Type(0, "SOMETHING MUCH LONGER THAN A TRIP");
    m_page->SelectBlank(-1, 1);
    drawn = DifferenceBox(empty, m_page->grab().toImage(), line);
    ASSERT_FALSE(drawn.isEmpty());
    EXPECT_TRUE(box.contains(drawn));
}
