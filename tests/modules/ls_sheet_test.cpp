// The LS sheet: its pages in order, the records it binds, and the unit-complete notice on
// a study server of our own.
#include "ls_test_support.h"
#include "modules/ls/ls_rec_page.h"
#include "modules/ls/ls_study_page.h"
#include "modules/ls/ls_test_page.h"
#include "ui/image_button.h"

namespace {

using namespace lstest;

const char kComplete[] = "/onlinestudy_v2_proc/study_complete.asp";

// Drives ReportCompletion directly on a sheet with its records set by hand, so no page has to be
// played through to reach a finished unit.
class LsSheetTest : public LsFixture {
  protected:
    // Adds the topics before MakeSheet, so the sheet is built with both already there.
    void TwoTopics() {
        const std::vector<char> audio = SilentMp3(300);
        AddTopic(MakeTopic(ThreeSentences(), {1}, audio));
        AddTopic(MakeTopic(ThreeSentences(), {2}, audio));
        MakeSheet();
    }
    // Both topics filled out and tested, only the first recorded.
    void AllButTheLastRecording() {
        CZeLsUFile& u = m_sheet->m_lsUFile;
        // A piece counts as done from 0 upwards, and -1 marks it open. A test score of 0 is
        // therefore a finished test, not a missing one.
        for (int t = 0; t < 2; ++t) {
            u.SetStudy(t, 3);
            u.SetTest(t, 0);
        }
        // Index 1 stays unrecorded, so each test decides how the last piece arrives.
        u.SetRecorded(0, 1);
    }
};

TEST_F(LsSheetTest, PagesInOrderAndLoadBindsTheRecords) {
    TwoTopics();
    ASSERT_EQ(m_sheet->GetPageCount(), 3);
    // A dynamic_cast gives null for a page of another class, so this pins the order that the
    // static_cast on GetPage relies on elsewhere.
    EXPECT_NE(dynamic_cast<CLsStudyPage*>(m_sheet->GetPage(0)), nullptr);
    EXPECT_NE(dynamic_cast<CLsTestPage*>(m_sheet->GetPage(1)), nullptr);
    EXPECT_NE(dynamic_cast<CLsRecPage*>(m_sheet->GetPage(2)), nullptr);
    EXPECT_EQ(m_sheet->GetPage(0)->GetTemplateId(), 136);
    EXPECT_EQ(m_sheet->GetPage(1)->GetTemplateId(), 223);
    EXPECT_EQ(m_sheet->GetPage(2)->GetTemplateId(), 139);
    EXPECT_EQ(m_sheet->m_pFile, &m_sheet->m_lsFile);
    EXPECT_EQ(m_sheet->m_pUFile, &m_sheet->m_lsUFile);
    EXPECT_EQ(m_sheet->m_nLastTopic, -1);
    // Topic buttons: two shown, three hidden.
    auto* study = static_cast<CLsStudyPage*>(m_sheet->GetPage(0));
    // Button ids count from IDC_TOPIC1 with a zero-based topic: +1 is the second topic, +2 a third
    // that this unit lacks.
    EXPECT_FALSE(study->Button(CLsStudyPage::IDC_TOPIC1 + 1)->isHidden());
    EXPECT_TRUE(study->Button(CLsStudyPage::IDC_TOPIC1 + 2)->isHidden());
    // The last topic survives a new load.
    m_sheet->m_nLastTopic = 1;
    m_sheet->Load();
    EXPECT_EQ(m_sheet->m_nLastTopic, 1);
}

TEST_F(LsSheetTest, CompletionGoesOnceWhenTheLastPieceArrives) {
    TwoTopics();
    StartServer(2);
    CZeLsUFile& u = m_sheet->m_lsUFile;
    m_sheet->ReportCompletion(); // nothing done yet
    AllButTheLastRecording();
    m_sheet->ReportCompletion();
    u.SetRecorded(1, 1);
    u.SetTest(1, -1);
    m_sheet->ReportCompletion(); // the second test missing
    // Checked before the last call, so the single request counted below can only come from that
    // call.
    EXPECT_EQ(m_server->Requests(kComplete), 0);
    u.SetTest(1, 0);
    m_sheet->ReportCompletion();
    EXPECT_EQ(m_server->Requests(kComplete), 1);
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(LsSheetTest, NothingWithoutNetworkOrStoring) {
    TwoTopics();
    StartServer(2);
    AllButTheLastRecording();
    m_sheet->m_lsUFile.SetRecorded(1, 1);
    // The two switches are turned off one at a time, so each must hold the notice back alone.
    Config().m_bNetwork = 0;
    m_sheet->ReportCompletion();
    Config().m_bNetwork = 1;
    m_main->m_studyInfo.m_nEditable = 0;
    m_sheet->ReportCompletion();
    EXPECT_EQ(m_server->Requests(kComplete), 0);
    EXPECT_EQ(m_server->Requests(kComplete, 400), 0);
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(LsSheetTest, ARefusedNoticeShowsItsMessageOnce) {
    TwoTopics();
    StartServer(2);
    AllButTheLastRecording();
    m_sheet->m_lsUFile.SetRecorded(1, 1);
    // Every piece is done, so the notice does go out; only the changed index makes the server
    // refuse it.
    m_sheet->m_lsUFile.m_nPIdx += 1000; // the server answers "FALSE"
    m_sheet->ReportCompletion();
    EXPECT_EQ(m_server->Requests(kComplete, 400), 1);
    EXPECT_EQ(m_messages, std::vector<std::string>{K("학습완료를 전송하지 못했습니다.")});
}

TEST_F(LsSheetTest, OnlyTheFirstFiveTopicsCount) {
    const std::vector<char> audio = SilentMp3(300);
    for (int t = 0; t < 6; ++t)
        AddTopic(MakeTopic(ThreeSentences(), {1}, audio));
    MakeSheet();
    StartServer(5);
    CZeLsUFile& u = m_sheet->m_lsUFile;
    // Stops at index 4. The sixth topic stays open, and the notice would be held back if it
    // counted.
    for (int t = 0; t < 5; ++t) {
        u.SetStudy(t, 1);
        u.SetTest(t, 1);
        u.SetRecorded(t, 1);
    }
    m_sheet->ReportCompletion();
    EXPECT_EQ(m_server->Requests(kComplete), 1);
}

} // namespace
