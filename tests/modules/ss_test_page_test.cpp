// The SS test page: the answer check, the blanks laid out over the item rows, the word
// banks, Tab and clicks, the test report against a study server, and screenshots.
#include "modules/ss/ss_study_page.h"
#include "modules/ss/ss_test_page.h"
#include "grab_support.h"
#include "ss_fixture.h"
#include "ui/command_ids.h"
#include "ui/dialog.h"
#include "ui/edit.h"
#include "ui/image_button.h"

#include <QApplication>
#include <QImage>

#include <set>

namespace {

using namespace sstest;

class SsTestPageTest : public SsFixture {
  protected:
    // n sentences of `items` items each, the study done, the test page shown.
    void Open(int n, int items) {
        AddSentences(n, items);
        m_sheet->m_ssUFile.Study2 = 1;
        Load();
        m_page = static_cast<CSsTestPage*>(m_sheet->GetPage(CSsSheet::kPageTest));
        m_sheet->SetCurrentPage(CSsSheet::kPageTest, 0);
        m_page->show();
        m_page->ActivatePage(1);
    }
    bool Enabled(int id) const { return m_page->GetDlgItem(id)->isEnabled(); }
    // Types text in the answer box and commits it with OK.
    void Answer(int blank, const std::string& text) {
        m_page->SelectBlank(blank, 0);
        m_page->m_edAnswer->SetWindowText(text);
        m_page->SendCommand(CSsTestPage::IDC_OK);
    }
    // A point inside item k's blank (its first run).
    QPoint InBlank(int k) const {
        const CZeRect& b = m_page->m_blanks[static_cast<size_t>(k)].first;
        return QPoint((b.left + b.right) / 2, (b.top + b.bottom) / 2);
    }
    void AnswerAllRight() {
        for (int k = 0; k < m_page->m_nItemCount; ++k)
            Answer(k, StrFormat("word%d", k));
    }

    CSsTestPage* m_page = nullptr;
};

TEST_F(SsTestPageTest, RowsBlanksAndBanksOfASentence) {
    Open(2, 3);
    EXPECT_EQ(m_page->m_nItemCount, 3);
    EXPECT_EQ(m_page->m_nCurBlank, 0);
    EXPECT_EQ(m_page->m_nResult, 0);
    const int tops[] = {222, 305, 388};
    for (int k = 0; k < 3; ++k) {
        const CZeSentence* laid = m_page->m_itemLayouts.GetAt(k);
        ASSERT_NE(laid, nullptr);
        EXPECT_EQ(laid->m_nSentenceNo, k);
        // "Item k <B>wordk</B> here.": the first word at the row's left + 50.
        EXPECT_EQ(laid->m_wordList.GetAt(0)->m_rcBox.left, 76);
        EXPECT_EQ(laid->m_wordList.GetAt(0)->m_rcBox.top, tops[k]);
        EXPECT_EQ(m_page->m_expected[static_cast<size_t>(k)], StrFormat("word%d", k));
        const SsBlankArea& blank = m_page->m_blanks[static_cast<size_t>(k)];
        ASSERT_EQ(blank.runs.size(), 1u);
        const CZeRect& box = laid->m_wordList.GetAt(2)->m_rcBox;
        EXPECT_EQ(blank.first, (CZeRect{box.left, box.top, box.right, box.bottom}));
        // The bank: the item's choice and its right answer.
        std::set<std::string> bank(m_page->m_wordBank[static_cast<size_t>(k)].Items().begin(),
                                   m_page->m_wordBank[static_cast<size_t>(k)].Items().end());
        EXPECT_EQ(bank, (std::set<std::string>{StrFormat("other%d", k), StrFormat("word%d", k)}));
    }
    EXPECT_TRUE(m_page->m_expected[3].empty());
    EXPECT_TRUE(m_page->m_wordBank[3].IsEmpty());
}

TEST_F(SsTestPageTest, ABlankThatWrapsCoversBothLinesWithItsBoxOnTheFirst) {
    AddSentences(1, 0);
    CSsSentence* s = m_sheet->m_ssFile.GetSentence(0);
    // A marked phrase of forty short words starts on the first line and cannot fit on it.
    std::string phrase;
    for (int i = 0; i < 40; ++i)
        phrase += i ? " ab" : "ab";
    s->m_items.Add("Start <B>" + phrase + "</B> end");
    m_sheet->m_ssUFile.Study2 = 1;
    Load();
    m_page = static_cast<CSsTestPage*>(m_sheet->GetPage(CSsSheet::kPageTest));
    m_page->ActivatePage(1);
    const SsBlankArea& blank = m_page->m_blanks[0];
    ASSERT_EQ(blank.runs.size(), 2u);
    EXPECT_EQ(blank.first, blank.runs[0]);
    EXPECT_GT(blank.runs[1].top, blank.runs[0].top);
    EXPECT_EQ(blank.runs[1].left, 76); // the second line starts at the row's text left
    // A click on the second line's part selects the blank too.
    m_page->SelectBlank(-1, 0);
    m_page->OnLButtonDown(QPoint(blank.runs[1].left + 2, blank.runs[1].top + 2));
    EXPECT_EQ(m_page->m_nCurBlank, 0);
}

TEST_F(SsTestPageTest, CheckTable) {
    Open(2, 2);
    // Missing answers: the message, nothing else changes.
    Answer(0, "word0");
    m_page->SelectBlank(1, 0);
    m_page->m_edAnswer->SetWindowText("word1"); // typed, not committed
    m_page->SendCommand(CSsTestPage::IDC_CONFIRM);
    EXPECT_EQ(m_messages, std::vector<std::string>{K("빈칸을 모두 입력하세요.")});
    EXPECT_EQ(m_page->m_nResult, 0);
    EXPECT_TRUE(m_main->m_answerSounds.empty());
    // Enter commits: the box posts both notices, the second one counts.
    m_page->OnMessage(WM_EDIT_ENTER_KEY, 1, 0);
    EXPECT_TRUE(m_page->m_answers[1].empty());
    m_page->OnMessage(WM_EDIT_ENTER_CHAR, 2, 0);
    EXPECT_TRUE(m_page->m_answers[1].empty());
    m_page->OnMessage(WM_EDIT_ENTER_CHAR, 1, 0);
    EXPECT_EQ(m_page->m_answers[1], "word1");
    // A wrong answer: the wrong sound and mark; the learner may try again.
    Answer(0, "wrong");
    m_page->SendCommand(CSsTestPage::IDC_CONFIRM);
    EXPECT_EQ(m_page->m_nResult, 2);
    EXPECT_EQ(m_main->m_answerSounds, std::vector<int>{0});
    EXPECT_TRUE(Enabled(CSsTestPage::IDC_CONFIRM));
    EXPECT_FALSE(Enabled(CSsTestPage::IDC_NEXT));
    // Case and surrounding spaces do not matter.
    Answer(0, "  WORD0 ");
    EXPECT_EQ(m_page->m_answers[0], "WORD0");
    m_page->SelectBlank(1, 0);
    m_page->m_edAnswer->SetWindowText("left in the box");
    m_page->SendCommand(CSsTestPage::IDC_CONFIRM);
    EXPECT_EQ(m_page->m_nResult, 1);
    EXPECT_EQ(m_main->m_answerSounds, (std::vector<int>{0, 1}));
    // After a right check the text in the box lands in the selected blank, the box empties.
    EXPECT_EQ(m_page->m_answers[1], "left in the box");
    EXPECT_EQ(m_page->m_nCurBlank, -1);
    EXPECT_EQ(m_page->m_edAnswer->GetWindowText(), "");
    EXPECT_FALSE(Enabled(CSsTestPage::IDC_CONFIRM));
    EXPECT_TRUE(Enabled(CSsTestPage::IDC_NEXT));
    // Right: clicks are ignored and Confirm does nothing more.
    m_page->OnLButtonDown(InBlank(0));
    EXPECT_EQ(m_page->m_nCurBlank, -1);
    m_page->SendCommand(CSsTestPage::IDC_CONFIRM);
    EXPECT_EQ(m_main->m_answerSounds.size(), 2u);
}

TEST_F(SsTestPageTest, ItemsWithoutMarksAndSentencesWithoutItems) {
    AddSentences(2, 0);
    m_sheet->m_ssFile.GetSentence(1)->m_items.Add("no marks at all");
    m_sheet->m_ssFile.GetSentence(1)->m_items.Add("one <B>mark</B>");
    m_sheet->m_ssUFile.Study2 = 1;
    Load();
    m_page = static_cast<CSsTestPage*>(m_sheet->GetPage(CSsSheet::kPageTest));
    m_page->ActivatePage(1);
    // Sentence 0 has no items: "->" before any check, Confirm right at once.
    EXPECT_EQ(m_page->m_nItemCount, 0);
    EXPECT_EQ(m_page->m_nCurBlank, -1);
    EXPECT_TRUE(Enabled(CSsTestPage::IDC_NEXT));
    m_page->SendCommand(CSsTestPage::IDC_CONFIRM);
    EXPECT_EQ(m_page->m_nResult, 1);
    m_page->SendCommand(CSsTestPage::IDC_NEXT);
    ASSERT_EQ(m_sheet->m_nCurSentence, 1);
    EXPECT_EQ(m_page->m_nItemCount, 2);
    EXPECT_FALSE(m_page->m_blanks[0].Exists());
    Answer(1, "Mark");
    m_page->SendCommand(CSsTestPage::IDC_CONFIRM);
    EXPECT_EQ(m_page->m_nResult, 1); // the unmarked item needs nothing
}

TEST_F(SsTestPageTest, TabAndClicks) {
    Open(1, 3);
    m_page->SelectBlank(-1, 0);
    m_page->OnTabKey(); // no blank: nothing
    EXPECT_EQ(m_page->m_nCurBlank, -1);
    m_page->OnLButtonDown(InBlank(2));
    EXPECT_EQ(m_page->m_nCurBlank, 2);
    m_page->m_edAnswer->SetWindowText("typed");
    m_page->OnTabKey(); // wraps to the first and commits the last
    EXPECT_EQ(m_page->m_nCurBlank, 0);
    EXPECT_EQ(m_page->m_answers[2], "typed");
    m_page->OnTabKey();
    EXPECT_EQ(m_page->m_nCurBlank, 1);
    // The word-bank grid is a hint only; a click there changes nothing... but a click in
    // the clickable area off any blank leaves no blank selected.
    m_page->OnLButtonDown(QPoint(100, 40));
    EXPECT_EQ(m_page->m_nCurBlank, 1);
    m_page->OnLButtonDown(QPoint(30, 600));
    EXPECT_EQ(m_page->m_nCurBlank, -1);
    m_page->OnLButtonDown(QPoint(100, 620)); // outside the area: ignored
    EXPECT_EQ(m_page->m_nCurBlank, -1);
}

TEST_F(SsTestPageTest, FiveItemsAndFourWordBanksStayInTheirRows) {
    AddSentences(1, 0);
    CSsSentence* s = m_sheet->m_ssFile.GetSentence(0);
    for (int k = 0; k < 5; ++k)
        s->m_items.Add(StrFormat("Five %d <B>w%d</B>.", k, k));
    for (int k = 0; k < 4; ++k)
        for (int j = 0; j < 4; ++j)
            s->m_choices[static_cast<size_t>(k)].Add(StrFormat("c%d%d", k, j));
    m_sheet->m_ssUFile.Study2 = 1;
    Load();
    m_page = static_cast<CSsTestPage*>(m_sheet->GetPage(CSsSheet::kPageTest));
    m_page->show();
    m_page->ActivatePage(1);
    EXPECT_EQ(m_page->m_nItemCount, 4);
    for (int k = 0; k < 4; ++k) {
        const CKsStringArray& bank = m_page->m_wordBank[static_cast<size_t>(k)];
        EXPECT_EQ(bank.GetSize(), 3);
        EXPECT_NE(std::find(bank.Items().begin(), bank.Items().end(), StrFormat("w%d", k)),
                  bank.Items().end());
    }
    (void)m_page->grab();
    for (int k = 0; k < 4; ++k)
        Answer(k, StrFormat("w%d", k));
    m_page->SendCommand(CSsTestPage::IDC_CONFIRM);
    EXPECT_EQ(m_page->m_nResult, 1);
    (void)m_page->grab();
}

TEST_F(SsTestPageTest, ComingBackStartsAtTheFirstSentenceWithEmptyAnswers) {
    Open(3, 1);
    AnswerAllRight();
    m_page->SendCommand(CSsTestPage::IDC_CONFIRM);
    m_page->SendCommand(CSsTestPage::IDC_NEXT);
    ASSERT_EQ(m_sheet->m_nCurSentence, 1);
    Answer(0, "half");
    m_page->ActivatePage(0);
    EXPECT_FALSE(m_page->m_edAnswer->IsEditVisible());
    m_page->ActivatePage(1);
    EXPECT_EQ(m_sheet->m_nCurSentence, 0);
    EXPECT_EQ(m_page->m_nResult, 0);
    EXPECT_TRUE(m_page->m_answers[0].empty());
    EXPECT_TRUE(m_page->m_edAnswer->IsEditVisible());
    // The study page moved along, and shows the finished study's step.
    EXPECT_EQ(m_sheet->m_nStep, 3);
}

TEST_F(SsTestPageTest, QueryStopTable) {
    Open(1, 1);
    const struct {
        int study2, test, module, page, answer, want;
        bool asked;
    } cases[] = {
        {1, 1, MODULE_SS, 3, IDNO, 1, false},  {1, 0, MODULE_SS, 3, IDYES, 0, false},
        {1, 0, MODULE_SS, 2, IDYES, 0, false}, {1, 0, MODULE_SS, 1, IDYES, 1, true},
        {1, 0, MODULE_SS, 0, IDNO, 0, true},   {1, 0, MODULE_VS, 0, IDNO, 0, true},
    };
    for (const auto& c : cases) {
        m_sheet->m_ssUFile.Study2 = c.study2;
        m_sheet->m_ssUFile.test = c.test;
        m_answer = c.answer;
        m_messages.clear();
        EXPECT_EQ(m_page->QueryStop(c.module, c.page), c.want) << c.module << "/" << c.page;
        EXPECT_EQ(m_messages,
                  c.asked ? std::vector<std::string>{SsLeaveQuestion()} : std::vector<std::string>{});
    }
}

TEST_F(SsTestPageTest, TestReportedOnceAtTheLastRightSentence) {
    StartServer();
    Open(2, 1);
    for (int s = 0; s < 2; ++s) {
        AnswerAllRight();
        m_page->SendCommand(CSsTestPage::IDC_CONFIRM);
        ASSERT_EQ(m_page->m_nResult, 1);
        if (s == 0) {
            EXPECT_EQ(LoggedRequests("study_upload.asp"), 0);
            m_page->SendCommand(CSsTestPage::IDC_NEXT);
        }
    }
    EXPECT_EQ(Requests("study_upload.asp"), 1);
    EXPECT_EQ(m_sheet->m_ssUFile.test, 1);
    EXPECT_EQ(m_messages, std::vector<std::string>{
                              K("Test가 종료 되었으니 Recording 버턴을 눌러 녹음 학습을 시작하세요.")});
    m_page->SendCommand(CSsTestPage::IDC_NEXT); // last sentence, test done: nothing
    EXPECT_EQ(m_messages.size(), 1u);
    // A later run: the server holds the test; "->" is enabled on every sentence.
    NewSheet();
    m_sheet->m_ssUFile = CZeSsUFile();
    Refresh();
    EXPECT_EQ(m_sheet->m_ssUFile.test, 1);
    Load();
    m_page = static_cast<CSsTestPage*>(m_sheet->GetPage(CSsSheet::kPageTest));
    m_page->ActivatePage(1);
    for (int s = 0; s < 2; ++s) {
        EXPECT_TRUE(Enabled(CSsTestPage::IDC_NEXT)) << s;
        m_page->SendCommand(CSsTestPage::IDC_NEXT);
    }
    EXPECT_EQ(Requests("study_upload.asp"), 1);
}

TEST_F(SsTestPageTest, ItemlessLastSentenceFinishesOnNext) {
    StartServer();
    AddSentences(1, 0);
    m_sheet->m_ssUFile.Study2 = 1;
    Load();
    m_page = static_cast<CSsTestPage*>(m_sheet->GetPage(CSsSheet::kPageTest));
    m_page->ActivatePage(1);
    m_page->SendCommand(CSsTestPage::IDC_NEXT);
    EXPECT_EQ(m_sheet->m_ssUFile.test, 1);
    EXPECT_EQ(Requests("study_upload.asp"), 1);
}

TEST_F(SsTestPageTest, RefusedReportShowsItsMessageFirstAndTheTestStaysFinished) {
    StartServer();
    m_sheet->m_ssUFile.m_nPIdx += 1000;
    Open(1, 1);
    AnswerAllRight();
    m_page->SendCommand(CSsTestPage::IDC_CONFIRM);
    EXPECT_EQ(m_sheet->m_ssUFile.test, 1);
    EXPECT_EQ(m_messages, (std::vector<std::string>{
                              K("테스트결과를 전송하지 못했습니다."),
                              K("Test가 종료 되었으니 Recording 버턴을 눌러 녹음 학습을 시작하세요.")}));
    EXPECT_TRUE(Enabled(CSsTestPage::IDC_NEXT));
}

TEST_F(SsTestPageTest, NothingSentWithoutTheRightToStore) {
    StartServer();
    m_main->m_studyInfo.m_nEditable = 0;
    Open(1, 1);
    AnswerAllRight();
    m_page->SendCommand(CSsTestPage::IDC_CONFIRM);
    EXPECT_EQ(m_sheet->m_ssUFile.test, 1);
    EXPECT_EQ(Requests("study_upload.asp"), 0);
}

TEST_F(SsTestPageTest, Screenshots) {
    AddSentences(1, 0);
    CSsSentence* s = m_sheet->m_ssFile.GetSentence(0);
    s->m_strText = "I <B>have never been to</B> Jeju Island before.";
    const char* items[] = {"I have never <B>been</B> to Jeju Island before.",
                           "She <B>has been</B> to Japan twice.", "<B>Have</B> you ever been to Busan?"};
    const char* choices[][2] = {{"gone", "went"}, {"has gone", "have been"}, {"Did", "Are"}};
    for (int k = 0; k < 3; ++k) {
        s->m_items.Add(items[k]);
        for (const char* c : choices[k])
            s->m_choices[static_cast<size_t>(k)].Add(c);
    }
    m_sheet->m_ssUFile.Study2 = 1;
    Load();
    m_page = static_cast<CSsTestPage*>(m_sheet->GetPage(CSsSheet::kPageTest));
    m_page->show();
    m_page->ActivatePage(1);
    Answer(0, "been");
    m_page->SelectBlank(1, 0);
    m_page->m_edAnswer->SetWindowText(K("한글 답"));
    Shot(m_page, "test-open.png");
    m_page->SendCommand(CSsTestPage::IDC_OK);
    Answer(2, "Did");
    m_page->SendCommand(CSsTestPage::IDC_CONFIRM);
    ASSERT_EQ(m_page->m_nResult, 2);
    Shot(m_page, "test-wrong.png");
}

TEST_F(SsTestPageTest, AnAnswerWiderThanItsBlankStaysInsideIt) {
    Open(1, 1);
    const QImage empty = m_page->grab().toImage();
    const CZeRect& b = m_page->m_blanks[0].first;
    const QRect box(b.left, b.top, b.Width(), b.Height());
    const QRect row(26, box.top(), 847 - 26, box.height());
    // A little too wide: smaller, whole.
    Answer(0, "WORD0S");
    const QImage shrunk = m_page->grab().toImage();
    Shot(m_page, "test-wide-answer.png");
    QRect drawn = DifferenceBox(empty, shrunk, row);
    ASSERT_FALSE(drawn.isEmpty());
    EXPECT_TRUE(box.contains(drawn)) << drawn.left() << ".." << drawn.right() << " in " << box.left() << ".."
                                     << box.right();
    EXPECT_GT(drawn.left(), box.left());
    EXPECT_LT(drawn.right(), box.right());
    // Far too wide: cut at the box's edge, never over the words beside it.
    Answer(0, "an answer much too long for this blank");
    drawn = DifferenceBox(empty, m_page->grab().toImage(), row);
    ASSERT_FALSE(drawn.isEmpty());
    EXPECT_TRUE(box.contains(drawn));
}

TEST_F(SsTestPageTest, AfterTheMissingAnswersBoxTheFocusIsInTheFirstEmptyBlank) {
    Open(2, 3); // not the last sentence: no closing message
    Answer(0, "word0");
    m_page->SelectBlank(2, 0);
    m_page->m_edAnswer->SetWindowText("word2");
    m_page->GetDlgItem(CSsTestPage::IDC_CONFIRM)->setFocus();
    m_page->SendCommand(CSsTestPage::IDC_CONFIRM);
    ASSERT_EQ(m_messages, std::vector<std::string>{K("빈칸을 모두 입력하세요.")});
    // Blank 2's typed text is kept, blank 1 is the one to fill, and typing goes there.
    EXPECT_EQ(m_page->m_nCurBlank, 1);
    EXPECT_EQ(m_page->m_answers[2], "word2");
    EXPECT_EQ(m_page->window()->focusWidget(), m_page->m_edAnswer);
    // Enter there (OK) and Confirm go on.
    m_page->m_edAnswer->SetWindowText("word1");
    m_page->SendCommand(CSsTestPage::IDC_OK);
    m_page->SendCommand(CSsTestPage::IDC_CONFIRM);
    EXPECT_EQ(m_page->m_nResult, 1);
    EXPECT_EQ(m_messages.size(), 1u);
}

TEST_F(SsTestPageTest, BankWordsKeepClearOfTheirCellsEdges) {
    Open(1, 3);
    const QImage skin = m_page->m_bmpSkin.toImage();
    const QImage page = m_page->grab().toImage();
    for (int k = 0; k < 3; ++k) {
        const CZeRect c = SsBankCell(k, 0);
        // Text in the cell, none in the margin on its left.
        EXPECT_FALSE(DifferenceBox(skin, page, QRect(c.left, c.top, c.Width(), c.Height())).isEmpty()) << k;
        EXPECT_TRUE(DifferenceBox(skin, page, QRect(c.left, c.top, CSsTestPage::kBankMargin, c.Height())).isEmpty())
            << k;
    }
}

} // namespace
