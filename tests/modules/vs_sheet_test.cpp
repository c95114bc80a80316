// The VS sheet: its pages, the word lists and the unit-complete notice, sent to a small
// in-process study server.
#include "settings/config.h"
#include "modules/vs/vs_rec_page.h"
#include "modules/vs/vs_sheet.h"
#include "modules/vs/vs_study_page.h"
#include "modules/vs/vs_test_page.h"
#include "test_main_window.h"
#include "text/cp949.h"
#include "text/message_box.h"
#include "text/strutil.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <QImage>
#include <QPainter>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Fixture that builds a sheet on a test main window and swaps in a message box handler that stores
// the text and answers IDOK, so a notice lands in m_messages instead of waiting for a click. Tests
// fill the sheet's m_vsFile and m_vsUFile directly, then ask the sheet for rows, drawings or a
// completion report.
class VsSheetTest : public ::testing::Test {
protected:
    // The handler goes in before the window and the sheet are built, so a message raised during
    // construction is recorded too.
    void SetUp() override {
        m_oldHandler = SetMessageBoxHandler([this](const std::string& text, unsigned) {
            m_messages.push_back(text);
            return IDOK;
        });
        m_main = std::make_unique<CTestMainWindow>();
        m_sheet = std::make_unique<CVsSheet>(*m_main);
    }
    // The sheet was built on a reference to the main window, so it goes first. The old handler
    // returns last, because the test handler captures this fixture and must not outlive it.
    void TearDown() override {
        m_sheet.reset();
        m_main.reset();
        SetMessageBoxHandler(m_oldHandler);
    }
    // Appends n words whose field 1 is "word0", "word1" and so on, with the same number in the
    // meaning in field 3. Numbering restarts at 0 on each call, so tests call it once.
    void AddWords(int n) {
        for (int i = 0; i < n; ++i) {
            auto* w = new CVcWord;
            w->SetField(1, StrFormat("word%d", i));
            w->SetField(3, Utf8ToCp949("뜻") + StrFormat("%d", i));
            m_sheet->m_vsFile.m_words.Add(w);
        }
    }
    // Renders a list into a fresh image and says whether the row's cells hold a pixel of colour.
    QImage Render(bool marked, int last, int englishFirst = 1) {
        // Fifteen rows of 29 pixels. The black ground means that any white or red pixel was put
        // there by the drawing code.
        QImage image(200, 29 * 15, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter dc(&image);
        // englishFirst reaches only the marked list; the plain list takes no word order.
        if (marked)
            m_sheet->DrawMarkedWordList(dc, 0, 0, 15, last, englishFirst);
        else
            m_sheet->DrawWordList(dc, 0, 0, 15, last);
        return image;
    }
    // Counts exact colour matches in the first 131 columns of one row; row 8 covers y 232 to 260.
    // Blended edge pixels of the text do not match, so callers ask for more than a few pixels, not
    // for an exact number.
    static int CountColour(const QImage& image, int row, QRgb colour) {
        int n = 0;
        for (int y = row * 29; y < row * 29 + 29; ++y)
            for (int x = 0; x < 131; ++x)
                if (image.pixel(x, y) == colour) ++n;
        return n;
    }

    MessageBoxHandler m_oldHandler;
    std::vector<std::string> m_messages;
    std::unique_ptr<CTestMainWindow> m_main;
    // Declared after m_main, so default destruction would also remove the sheet before the window
    // it refers to.
    std::unique_ptr<CVsSheet> m_sheet;
};

// The page order is a contract: other tests cast page 0 to CVsStudyPage without a check.
TEST_F(VsSheetTest, PagesInOrderWithTheirTemplates) {
    ASSERT_EQ(m_sheet->GetPageCount(), 3);
    EXPECT_NE(dynamic_cast<CVsStudyPage*>(m_sheet->GetPage(0)), nullptr);
    EXPECT_NE(dynamic_cast<CVsTestPage*>(m_sheet->GetPage(1)), nullptr);
    EXPECT_NE(dynamic_cast<CVsRecPage*>(m_sheet->GetPage(2)), nullptr);
    EXPECT_EQ(m_sheet->GetPage(0)->GetTemplateId(), 131);
    EXPECT_EQ(m_sheet->GetPage(1)->GetTemplateId(), 134);
    EXPECT_EQ(m_sheet->GetPage(2)->GetTemplateId(), 138);
}

// Load succeeds with an empty word list, and HasData stays 0 until a word exists. The word added
// after Load counts at once, so HasData looks at the live list and not at a state kept by Load.
TEST_F(VsSheetTest, LoadBindsTheSheetsOwnRecordsAndHasDataFollowsTheWords) {
    EXPECT_EQ(m_sheet->HasData(), 0);
    ASSERT_EQ(m_sheet->Load(), 1);
    // The sheet points at its own members, so later changes to m_vsFile and m_vsUFile are seen
    // without another Load.
    EXPECT_EQ(m_sheet->m_pFile, &m_sheet->m_vsFile);
    EXPECT_EQ(m_sheet->m_pUFile, &m_sheet->m_vsUFile);
    EXPECT_EQ(m_sheet->HasData(), 0);
    AddWords(1);
    EXPECT_EQ(m_sheet->HasData(), 1);
    // The study page took the files on InitPage.
    auto* study = static_cast<CVsStudyPage*>(m_sheet->GetPage(0));
    EXPECT_EQ(study->m_pFile, &m_sheet->m_vsFile);
}

// The current word sits on the last row once the list is full, so the first word shown is last -
// 14, or 0 when that is negative: last = 20 starts at word 6, last = 3 starts at word 0.
TEST_F(VsSheetTest, ListRowsRevealWordsUpToTheLastOne) {
    AddWords(30);
    m_sheet->Load();
    CVsListRow row;
    // last = -1: only empty rows.
    for (int k = 0; k < 15; ++k) EXPECT_FALSE(m_sheet->GetListRow(k, 15, -1, false, 1, row)) << k;
    // last = 20: words 6..20 numbered "7." to "21.", the current word on the last row.
    for (int k = 0; k < 15; ++k) {
        ASSERT_TRUE(m_sheet->GetListRow(k, 15, 20, false, 1, row)) << k;
        // The index counts from 0 and the printed number from 1, so word 6 is labelled "7.".
        EXPECT_EQ(row.index, 6 + k);
        EXPECT_EQ(row.number, StrFormat("%d.", 7 + k));
        EXPECT_EQ(row.text, StrFormat("word%d", 6 + k));
    }
    // last = 3: words 0..3 on the first rows, the rest empty.
    for (int k = 0; k < 15; ++k) EXPECT_EQ(m_sheet->GetListRow(k, 15, 3, false, 1, row), k <= 3) << k;
    // The blink list shows the meaning when Korean comes first.
    ASSERT_TRUE(m_sheet->GetListRow(0, 15, 0, true, 0, row));
    // With 0 as the word order, the row text comes from field 3 and not from field 1.
    EXPECT_EQ(row.text, Utf8ToCp949("뜻") + "0");
}

TEST_F(VsSheetTest, DrawnListsShowTextOnlyInRevealedRows) {
    AddWords(30);
    m_sheet->Load();
    const QRgb white = qRgb(255, 255, 255);
    QImage none = Render(false, -1);
    for (int k = 0; k < 15; ++k) EXPECT_EQ(CountColour(none, k, white), 0) << k;
    QImage some = Render(false, 20);
    for (int k = 0; k < 15; ++k) EXPECT_GT(CountColour(some, k, white), 10) << k;
    // For viewing only; the result of saving is not checked.
    some.save("/tmp/vs_sheet_list.png");
}

// Marks exist for indexes up to 199, while the word list may be longer. The 210 words let the
// visible rows cross that limit.
TEST_F(VsSheetTest, KnownWordsAreRedButNeverPastIndex199) {
    AddWords(210);
    m_sheet->Load();
    m_sheet->m_vsUFile.SetKnownMark(199, 1);
    m_sheet->m_vsUFile.SetKnownMark(200, 1); // refused by the record: no mark exists there
    // Written straight into the array, while 199 goes through SetKnownMark; both must turn their
    // rows red.
    m_sheet->m_vsUFile.m_nKnownMark[198] = 1;
    CVsListRow row;
    // Rows of last = 205: words 191..205; 198 and 199 red, 200 never.
    for (int k = 0; k < 15; ++k) {
        ASSERT_TRUE(m_sheet->GetListRow(k, 15, 205, true, 1, row));
        EXPECT_EQ(row.red, row.index == 198 || row.index == 199) << row.index;
    }
    const QRgb red = qRgb(255, 0, 0);
    QImage image = Render(true, 205);
    // The first visible word is 205 - 14 = 191, so word 199 is on row 8. Rows 9 and 6, words 200
    // and 197, are the unmarked neighbours of the red pair.
    EXPECT_GT(CountColour(image, 199 - 191, red), 10);
    EXPECT_EQ(CountColour(image, 200 - 191, red), 0);
    EXPECT_EQ(CountColour(image, 197 - 191, red), 0);
    // The plain list never shows red.
    QImage plain = Render(false, 205);
    for (int k = 0; k < 15; ++k) EXPECT_EQ(CountColour(plain, k, red), 0);
}

// A study server that answers study_complete.asp with a chosen reply and keeps the queries.
class CompleteServer {
public:
    // The route is registered and the port bound before the thread starts, so Port() is valid as
    // soon as the constructor returns.
    explicit CompleteServer(std::string reply) : m_reply(std::move(reply)) {
        m_server.Get("/onlinestudy_v2_proc/study_complete.asp", [this](const httplib::Request& req, httplib::Response& res) {
            // Requests are handled on the server's threads while the test thread reads the list,
            // so both sides take the mutex.
            std::lock_guard<std::mutex> lock(m_mutex);
            std::string query;
            // Flattens the decoded parameters to "key=value;" text, which lets a test search for
            // one pair whatever its position.
            for (const auto& [k, v] : req.params) query += k + "=" + v + ";";
            m_queries.push_back(query);
            res.set_content(m_reply, "text/plain");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        // listen_after_bind blocks until the server is stopped, hence the separate thread.
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // stop() only reaches a server that runs: wait for it.
        while (!m_server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // stop() makes the listening call return, and only then can join() finish. Destroying a thread
    // that is still joinable would end the program.
    ~CompleteServer() {
        m_server.stop();
        m_thread.join();
    }
    int Port() const { return m_port; }
    // Returns a copy made under the lock, so the caller can inspect it while the server keeps
    // running.
    std::vector<std::string> Queries() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_queries;
    }

private:
    httplib::Server m_server;
    std::string m_reply;
    std::mutex m_mutex;
    std::vector<std::string> m_queries;
    std::thread m_thread;
    int m_port = 0;
};

class VsCompletionTest : public VsSheetTest {
protected:
    // Starts one step short of nothing done: three words, two tests without a score, no recording
    // reported, and an editable session. The base SetUp must run first, since it creates the
    // window and the sheet filled here.
    void SetUp() override {
        VsSheetTest::SetUp();
        AddWords(3);
        m_sheet->m_vsFile.m_nTestCount = 2;
        // -1 stands for a test not yet taken. Zero would not do, because a score of 0 counts as a
        // result.
        m_sheet->m_vsUFile.m_nScore.fill(-1);
        m_main->m_studyInfo.m_nEditable = 1;
        m_main->m_studyInfo.m_strId = "kim";
        m_main->m_studyInfo.m_strSemester = "ESL5";
        m_main->m_studyInfo.m_strVolume = "Vol04";
        m_main->m_studyInfo.m_strDate = "20080619";
        m_sheet->Load();
    }
    // Must be called before ReportCompletion, which contacts the address held in the settings.
    void UseServer(CompleteServer& server) { m_main->m_config.m_strStudyServer = StrFormat("127.0.0.1:%d", server.Port()); }
};

TEST_F(VsCompletionTest, SentExactlyWhenTheLastMissingPieceArrives) {
    CompleteServer server("TRUE");
    UseServer(server);
    CZeVsUFile& u = m_sheet->m_vsUFile;
    u.SetScore(1, 3);
    m_sheet->ReportCompletion(); // test 2 and the recording missing
    // A score of 0 completes the test; only the recording still holds the notice back.
    u.SetScore(2, 0);
    m_sheet->ReportCompletion(); // the recording missing
    EXPECT_TRUE(server.Queries().empty());
    u.m_bRecordingDone = 1;
    m_sheet->ReportCompletion();
    // Stops the test here if nothing arrived, since the lines below read the first query.
    ASSERT_EQ(server.Queries().size(), 1u);
    EXPECT_NE(server.Queries()[0].find("lect=VS"), std::string::npos) << server.Queries()[0];
    EXPECT_NE(server.Queries()[0].find("id=kim"), std::string::npos) << server.Queries()[0];
    EXPECT_NE(server.Queries()[0].find("tIdx="), std::string::npos) << server.Queries()[0];
    EXPECT_TRUE(m_messages.empty());
}

// The same three pieces in another order: whichever comes last triggers the notice. The lower-case
// reply is accepted as success, just like "TRUE" above.
TEST_F(VsCompletionTest, RecordingFirstThenTheLastTestSendsOnTheTest) {
    CompleteServer server("true");
    UseServer(server);
    CZeVsUFile& u = m_sheet->m_vsUFile;
    u.m_bRecordingDone = 1;
    u.SetScore(2, 1);
    m_sheet->ReportCompletion();
    EXPECT_TRUE(server.Queries().empty());
    u.SetScore(1, 0);
    m_sheet->ReportCompletion();
    EXPECT_EQ(server.Queries().size(), 1u);
    EXPECT_TRUE(m_messages.empty());
}

// Every piece of the unit is complete, so only the two switches can hold the notice back. Each
// case has at least one of them off, and staying silent is not reported as an error.
TEST_F(VsCompletionTest, NothingSentWithoutNetworkOrEditableSession) {
    CompleteServer server("TRUE");
    UseServer(server);
    CZeVsUFile& u = m_sheet->m_vsUFile;
    u.m_bRecordingDone = 1;
    u.SetScore(1, 1);
    u.SetScore(2, 1);
    struct Case { int editable, network; };
    for (Case c : {Case{0, 1}, Case{1, 0}, Case{0, 0}}) {
        m_main->m_studyInfo.m_nEditable = c.editable;
        m_main->m_config.m_bNetwork = c.network;
        m_sheet->ReportCompletion();
    }
    EXPECT_TRUE(server.Queries().empty());
    EXPECT_TRUE(m_messages.empty());
}

// The request reaches the server once and is not repeated after the refusal. The learner gets one
// message, and the recording flag and scores stay as they were.
TEST_F(VsCompletionTest, ARefusedNoticeShowsOneMessageAndKeepsTheResults) {
    CompleteServer server("FALSE");
    UseServer(server);
    CZeVsUFile& u = m_sheet->m_vsUFile;
    u.m_bRecordingDone = 1;
    u.SetScore(1, 1);
    u.SetScore(2, 2);
    m_sheet->ReportCompletion();
    EXPECT_EQ(server.Queries().size(), 1u);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], Utf8ToCp949("학습완료를 전송하지 못했습니다."));
    EXPECT_EQ(u.m_bRecordingDone, 1);
    EXPECT_EQ(u.GetScore(2), 2);
}

} // namespace
