// The WS sheet against a study server of our own: who may upload a result file at which
// stage (checked on the server side), the check-up and completion reports, and the
// messages of a result file that cannot be written or sent.
#include "ws_fixture.h"

using namespace wstest;

namespace {
class WsSheetTest : public WsFixture {};
} // namespace

TEST_F(WsSheetTest, ResultUploadPermissionCheckedOnTheServer) {
    StartServer();
    struct Case {
        int network, editable, reviewer, stage, n;
        bool uploaded;
    } cases[] = {
        {1, 1, 0, 0, 1, true},  {1, 1, 0, 1, 2, true},  {1, 1, 0, 2, 3, false}, {1, 0, 1, 2, 3, true},
        {1, 1, 0, 3, 4, true},  {1, 1, 0, 4, 5, false}, {1, 0, 1, 4, 5, true},  {1, 0, 1, 1, 2, false},
        {1, 0, 1, 3, 4, false}, {0, 1, 1, 2, 3, false}, {0, 1, 0, 1, 2, false},
    };
    MakeSheet();
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(StrFormat("case %d: network %d editable %d reviewer %d stage %d n %d", k, c.network,
                               c.editable, c.reviewer, c.stage, c.n));
        Network(c.network);
        m_main->m_studyInfo.m_nEditable = c.editable;
        m_main->m_studyInfo.m_bReviewer = c.reviewer;
        U().Study1 = 7;
        U().Study2 = c.stage;
        U().Study3 = 40 + k;
        U().m_strFeedback = StrFormat("case %d ", k) + K("피드백");
        U().m_strDraftPart[0] = K("초안 draft");
        U().m_strDraft = U().ComposeDraft();
        m_messages.clear();
        EXPECT_EQ(m_sheet->UploadResultFile(c.n), c.uploaded ? 1 : 0);
        EXPECT_TRUE(m_messages.empty()) << "a refusal or an upload shows nothing";
        Network(1);
        CZeWsUFile back;
        const bool has = ServerResult(c.n, back);
        if (c.uploaded) {
            ASSERT_TRUE(has);
            EXPECT_EQ(back.Study1, 7);
            EXPECT_EQ(back.Study2, c.stage);
            EXPECT_EQ(back.Study3, 40 + k);
            EXPECT_EQ(back.m_strFeedback, U().m_strFeedback);
            EXPECT_EQ(back.m_strDraft, K("초안 draft") + "\r\n\r\n\r\n\r\n");
        } else {
            EXPECT_TRUE(!has || back.m_strFeedback != U().m_strFeedback);
        }
        ++k;
    }
    // The "ws" file stays in the working folder.
    EXPECT_TRUE(fs::exists(m_dir / "work" / "ws"));
}

TEST_F(WsSheetTest, ResultFileThatCannotBeWrittenOrSent) {
    StartServer();
    MakeSheet();
    // The working folder's "ws" cannot be written: a folder stands in its way.
    fs::create_directories(m_dir / "work" / "ws" / "x");
    EXPECT_EQ(m_sheet->UploadResultFile(1), 0);
    EXPECT_EQ(Count(K("결과파일을 만들 수 없습니다.")), 1);
    fs::remove_all(m_dir / "work" / "ws");
    // A report then is not sent either.
    m_messages.clear();
    fs::create_directories(m_dir / "work" / "ws" / "x");
    EXPECT_EQ(m_sheet->ReportCheckup(3), 0);
    EXPECT_EQ(Requests("study_upload"), 0);
    fs::remove_all(m_dir / "work" / "ws");
    // A server that is gone: the upload fails with its message, no report follows.
    m_messages.clear();
    StopServer();
    EXPECT_EQ(m_sheet->ReportCheckup(3), 0);
    EXPECT_EQ(Count(K("결과파일 업로드를 실패하였습니다.")), 1);
    EXPECT_EQ(Count(K("결과를 전송하지 못했습니다.")), 0);
}

TEST_F(WsSheetTest, CheckupReportFollowsTheUpload) {
    StartServer();
    MakeSheet();
    U().Study1 = 2;
    U().m_checkupAnswers.Add("two");
    U().m_checkupAnswers.Add("school");
    EXPECT_EQ(m_sheet->ReportCheckup(2), 1);
    EXPECT_TRUE(m_messages.empty());
    EXPECT_EQ(Progress().GetInt("Study1"), 2);
    CZeWsUFile back;
    ASSERT_TRUE(ServerResult(1, back));
    EXPECT_EQ(back.Study1, 2);
    ASSERT_EQ(back.m_checkupAnswers.GetSize(), 2);
    EXPECT_EQ(back.m_checkupAnswers.GetAt(1), "school");
    // The result number is the stage + 1: the stage stays 0.
    EXPECT_EQ(Progress().GetInt("Study2"), 0);
}

TEST_F(WsSheetTest, CompletionIsReportedFromStageFourWithTheRecording) {
    StartServer();
    MakeSheet();
    U().Recording = 1;
    U().Study2 = 3;
    m_sheet->ReportStudyComplete();
    EXPECT_EQ(Requests("study_complete"), 0);
    U().Study2 = 4;
    U().Recording = 0;
    m_sheet->ReportStudyComplete();
    EXPECT_EQ(Requests("study_complete"), 0);
    U().Recording = 1;
    Network(0);
    m_sheet->ReportStudyComplete();
    EXPECT_EQ(Requests("study_complete"), 0);
    Network(1);
    // The editable value is not consulted.
    m_main->m_studyInfo.m_nEditable = 0;
    m_sheet->ReportStudyComplete();
    EXPECT_EQ(Requests("study_complete"), 1);
    EXPECT_TRUE(m_messages.empty());
}
