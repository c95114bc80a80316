// The writing cycle on the WS pages against a study server of our own, restarting the
// player between the roles: the learner's first draft, the teacher's marks through the
// scripted marking dialog, the learner's corrections, the teacher's feedback; each start
// finds what the last one stored. Also the Revision page's views and right clicks.
#include "modules/ws/ws_1st_draft_page.h"
#include "modules/ws/ws_marking_dlg.h"
#include "modules/ws/ws_revision_page.h"
#include "modules/ws/ws_views.h"
#include "ui/command_ids.h"
#include "ui/dialog.h"
#include "ui/list_ctrl.h"
#include "ui/rich_edit.h"
#include "ui/word_draw.h"
#include "../test_support.h"
#include "grab_support.h"
#include "ws_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace wstest;

namespace {

// The blanks and breaks around the text have to go when the draft is stored, while the break
// between the two sentences stays and becomes CR LF, which gives kDraft.
const std::string kDraftTyped = "\n  I go to school yesterday with my freind.\n나는 학교에 갔다.  \n\n";
// The stored form, and the base of the offsets in these tests: "go" starts at 2 and "freind" at
// 33. Both stand in the ASCII first line, so byte offsets and character positions agree there.
const std::string kDraft = "I go to school yesterday with my freind.\r\n" + K("나는 학교에 갔다.");

// sendEvent delivers the press before it returns, so a test can read the page's state on the next
// line. The page acts on the press, so no release is sent.
void ClickAt(QWidget* w, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), w->mapToGlobal(QPointF(at)), button, button,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
}

class WsRevisionTest : public WsFixture {
  protected:
    void SetUp() override {
        WsFixture::SetUp();
        // While a test has set no m_hook, modal dialogs are rejected, so an unexpected one cannot
        // leave the test waiting for a user.
        m_oldHook = SetModalDialogHook(
            [this](QDialog& dlg) { return m_hook ? m_hook(dlg) : int(QDialog::Rejected); });
    }
    void TearDown() override {
        // The installed lambda holds this, so the old hook goes back before the fixture is taken
        // down.
        SetModalDialogHook(m_oldHook);
        WsFixture::TearDown();
    }
    // Null if the page at this index has another type. Get the page again after MakeSheet or
    // Restart, since a pointer from before belongs to the former sheet.
    CWs1StDraftPage* Draft() { return dynamic_cast<CWs1StDraftPage*>(m_sheet->GetPage(1)); }
    CWsRevisionPage* Revision() { return dynamic_cast<CWsRevisionPage*>(m_sheet->GetPage(2)); }
    void Show(CZePage* page) {
        page->ActivatePage(1);
        page->show();
    }
    // The learner has done the check-up and submits the draft.
    void LearnerDrafts() {
        U().Study1 = 2;
        // A failed ASSERT leaves just this helper and not the calling test, so the caller has to
        // check Study2 itself afterwards.
        ASSERT_EQ(m_sheet->ReportCheckup(2), 1);
        CWs1StDraftPage* page = Draft();
        Show(page);
        page->m_pDraft->setPlainText(FromCp949(Utf8ToCp949(kDraftTyped)));
        m_answer = IDYES;
        page->OnCommand(CWs1StDraftPage::IDC_CONFIRM);
    }
    // The centre of segment seg's first text word, in page coordinates.
    QPoint SegmentPoint(int seg) {
        // An index of -1 from SegmentOf becomes a huge size_t, and at() then throws instead of
        // reading outside the list. Ask for the point again before a click, since a correction can
        // move the boxes.
        const CWsSentence& s = Revision()->m_segments.at(static_cast<size_t>(seg));
        for (const CWsWord& w : s.m_words)
            if (w.m_nKind == CWsWord::kText)
                return QPoint((w.m_rcBox.left + w.m_rcBox.right) / 2, (w.m_rcBox.top + w.m_rcBox.bottom) / 2);
        return QPoint(-1, -1);
    }
    // Index of the segment of check i.
    int SegmentOf(int check) {
        // check is a position in the list of checks. Unmarked stretches are segments too, so the
        // two numberings differ; -1 means that no segment carries the check.
        const auto& segs = Revision()->m_segments;
        for (size_t k = 0; k < segs.size(); ++k)
            if (segs[k].m_nCheck == check) return static_cast<int>(k);
        return -1;
    }
    // Writes the teacher's code list beside the test's program folder.
    void WriteCodes() {
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete before a dialog reads it. The order of the lines makes 002 index 1 in the code
        // list.
        std::ofstream(m_dir / "bin" / "GCheck.ini", std::ios::binary)
            << "001=" + K("To부정사") + "\r\n002=" + K("시제") + "\r\n005=" + K("전치사") + "\r\n";
    }

    // A teacher's mark on the stretch what of kDraft, kept as check and as correction.
    void AddCheck(int kind, const std::string& what, const std::string& code, const std::string& comment) {
        // Offsets counted in kDraft hold in the composed draft too, because part 0 stands at its
        // front: "freind" gives start 33 and length 6. The text has to occur in kDraft, or the
        // start is no valid position.
        auto c = std::make_unique<CWsCheckInfo>();
        c->m_nKind = kind;
        c->m_nStart = static_cast<int>(kDraft.find(what));
        c->m_nLength = static_cast<int>(what.size());
        c->m_strCode = code;
        c->m_strComment = comment;
        c->m_strAnswer = what + "!";
        auto copy = std::make_unique<CWsCheckInfo>();
        // Copied before c is moved away, and both lists get an object of their own, so a changed
        // correction leaves the teacher's check alone. The order of the calls gives the check
        // numbers, from 0.
        copy->Copy(*c);
        U().m_teacherChecks.m_checks.Add(std::move(c));
        U().m_corrections.m_checks.Add(std::move(copy));
    }

    // The lambdas put here capture a test's locals by reference, so they may be called just while
    // that test body runs.
    std::function<int(QDialog&)> m_hook;
    ModalDialogHook m_oldHook;
};

} // namespace

// Check 1 is the S-check on "freind". A click selects it, and the picture is then measured inside
// the box around its words alone, so red or blue elsewhere on the page does not count.
TEST_F(WsRevisionTest, ARedStyleCheckStaysLegibleOnTheBlueSelection) {
    U().Study1 = 1;
    U().Study2 = 2;
    U().m_strDraftPart[0] = kDraft;
    U().m_strDraft = U().ComposeDraft();
    AddCheck(1, "go", "001", "");
    AddCheck(2, "freind", "S", K("철자를 확인하세요."));
    MakeSheet();
    CWsRevisionPage* rev = Revision();
    Show(rev);
    const int seg = SegmentOf(1);
    ASSERT_GE(seg, 0);
    ClickAt(rev, SegmentPoint(seg));
    ASSERT_EQ(rev->m_nCurSegment, seg);
    const QImage image = rev->grab().toImage();
    Shot(rev, "revision-scheck-selected");
    // A default QRect is null, and uniting it with a box gives that box, so the union grows from
    // the first text word.
    QRect words;
    for (const CWsWord& w : rev->m_segments[static_cast<size_t>(seg)].m_words)
        if (w.m_nKind == CWsWord::kText) words |= ToQRect(w.m_rcBox);
    ASSERT_FALSE(words.isEmpty());
    // The blue band is there and the red text reads on it.
    EXPECT_GT(CountColour(image, words, qRgb(0, 0, 255)), 20);
    EXPECT_GE(TextContrastInBox(image, words, qRgb(255, 0, 0)), kMinTextContrast);
}

TEST_F(WsRevisionTest, WithoutTextThePageSaysWhyAndTheFeedbackHasItsCaptions) {
    U().Study1 = 1;
    U().Study2 = 1;
    MakeSheet();
    CWsRevisionPage* rev = Revision();
    Show(rev);
    ASSERT_TRUE(rev->m_segments.empty());
    // Stage 1, a learner: the note stands in the text area.
    QImage image = rev->grab().toImage();
    Shot(rev, "revision-stage1-learner");
    EXPECT_GT(CountColour(image, CWsRevisionPage::kTextArea, qRgb(255, 255, 255)), 300);

    // Stage 4: the title and the score between the text and the feedback.
    U().Study2 = 4;
    U().Study3 = 87;
    U().m_strFeedback = K("잘 했어요.");
    U().m_strDraftPart[0] = kDraft;
    U().m_strDraft = U().ComposeDraft();
    AddCheck(1, "go", "001", "");
    MakeSheet();
    rev = Revision();
    Show(rev);
    image = rev->grab().toImage();
    Shot(rev, "revision-stage4-captions");
    // QRect::bottom() is the last row inside, hence the + 1 and - 1: with a text area ending at
    // row 99 and a correction box starting at row 130, the gap starts at 100 and is 30 rows high.
    const QRect gap(CWsRevisionPage::kCorrectionRect.left(), CWsRevisionPage::kTextArea.bottom() + 1,
                    CWsRevisionPage::kCorrectionRect.width(),
                    CWsRevisionPage::kCorrectionRect.top() - CWsRevisionPage::kTextArea.bottom() - 1);
    const int half = gap.width() / 2;
    EXPECT_GT(CountColour(image, gap.adjusted(0, 0, -half, 0), qRgb(255, 255, 255)), 40); // the title
    EXPECT_GT(CountColour(image, gap.adjusted(half, 0, 0, 0), qRgb(255, 255, 255)), 20);  // the score
}

// The refusals come first, then the accepted submission, with stage, messages and server compared
// along the way. QueryStop gives 1 where leaving is allowed and 0 where it is not.
TEST_F(WsRevisionTest, FirstDraftIsTrimmedStoredWithCrLfAndReadOnlyAfter) {
    StartServer();
    MakeSheet();
    U().Study1 = 0;
    CWs1StDraftPage* page = Draft();
    Show(page);
    EXPECT_TRUE(Enabled(page, CWs1StDraftPage::IDC_CONFIRM));
    // Only blanks and line breaks: nothing is stored or sent.
    page->m_pDraft->setPlainText(QStringLiteral("  \n\t \n"));
    page->OnCommand(CWs1StDraftPage::IDC_CONFIRM);
    EXPECT_EQ(Count(K("입력을 완료하세요")), 1);
    EXPECT_EQ(U().Study2, 0);
    EXPECT_EQ(Requests("wns_upload"), 0);
    // Leaving before submitting asks; No keeps the learner here.
    m_answer = IDNO;
    EXPECT_EQ(page->QueryStop(4, 0), 0);
    EXPECT_EQ(Count(K("작성이 완료되지 않았습니다. 중지 하시겠습니까?")), 1);
    // The Revision and Recording pages are locked before the draft.
    m_messages.clear();
    EXPECT_EQ(page->QueryStop(4, 2), 0);
    EXPECT_EQ(page->QueryStop(4, 3), 0);
    EXPECT_TRUE(m_messages.empty());

    page->m_pDraft->setPlainText(FromCp949(Utf8ToCp949(kDraftTyped)));
    m_answer = IDNO; // the question first: No changes nothing
    page->OnCommand(CWs1StDraftPage::IDC_CONFIRM);
    EXPECT_EQ(U().Study2, 0);
    m_answer = IDYES;
    page->OnCommand(CWs1StDraftPage::IDC_CONFIRM);
    EXPECT_EQ(U().Study2, 1);
    EXPECT_EQ(U().m_strDraftPart[0], kDraft);
    EXPECT_TRUE(page->m_pDraft->isReadOnly());
    EXPECT_FALSE(Enabled(page, CWs1StDraftPage::IDC_CONFIRM));
    CZeWsUFile back;
    // A result file's number is the stage plus 1, so stage 1 is found as result 2.
    ASSERT_TRUE(ServerResult(2, back));
    EXPECT_EQ(back.Study2, 1);
    EXPECT_EQ(back.m_strDraftPart[0], kDraft);
    // The composed draft keeps the breaks of the empty later parts, which leaves four CR LF behind
    // the first part.
    EXPECT_EQ(back.m_strDraft, kDraft + "\r\n\r\n\r\n\r\n");
    EXPECT_EQ(Progress().GetInt("Study2"), 1);
    // After submitting, leaving does not ask; the Revision page is open now.
    m_messages.clear();
    EXPECT_EQ(page->QueryStop(4, 2), 1);
    EXPECT_EQ(page->QueryStop(4, 3), 0);
    EXPECT_TRUE(m_messages.empty());
    Shot(page, "draft-submitted");
}

// One command both opens and closes the viewer. After the second call the page's holder is asked
// again, since the local pointer may refer to a destroyed window by then.
TEST_F(WsRevisionTest, ReadingPassageViewerOpensAndClosesAgain) {
    MakeSheet();
    CWs1StDraftPage* page = Draft();
    Show(page);
    page->OnCommand(CWs1StDraftPage::IDC_PASSAGE);
    auto* viewer = dynamic_cast<CWsFirstDraftDlg*>(page->m_passage.Get());
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->windowTitle(), QStringLiteral("Reading Passage"));
    EXPECT_EQ(viewer->Edit()->GetText(), m_sheet->m_wsFile.m_strReading);
    page->OnCommand(CWs1StDraftPage::IDC_PASSAGE);
    EXPECT_EQ(page->m_passage.Get(), nullptr);
    // A lesson without a passage has the button disabled.
    m_sheet->m_wsFile.m_strReading.clear();
    // The button's state is set when the page is entered, so the page is shown again after the
    // text is cleared.
    Show(page);
    EXPECT_FALSE(Enabled(page, CWs1StDraftPage::IDC_PASSAGE));
    // Called directly, past the disabled button: the command itself must refuse too.
    page->OnCommand(CWs1StDraftPage::IDC_PASSAGE);
    EXPECT_EQ(page->m_passage.Get(), nullptr);
}

// Restart(0, 1) starts as the teacher and Restart(1, 0) as the learner. The steps after the draft
// raise the stage to 2, 3 and 4 and are read back from the server as results 3, 4 and 5.
TEST_F(WsRevisionTest, WholeCycleAcrossRolesAndRestarts) {
    StartServer();
    WriteCodes();
    MakeSheet();
    LearnerDrafts();
    ASSERT_EQ(U().Study2, 1);

    // ---- The teacher marks: "go" as G-check 002, "freind" as an S-check.
    Restart(0, 1);
    ASSERT_EQ(U().m_strDraft, kDraft + "\r\n\r\n\r\n\r\n");
    CWsRevisionPage* rev = Revision();
    Show(rev);
    EXPECT_TRUE(Enabled(rev, CWsRevisionPage::IDC_TEACHER_REVISION));
    EXPECT_FALSE(Enabled(rev, CWsRevisionPage::IDC_CONFIRM));
    const int go = static_cast<int>(kDraft.find("go"));
    const int freind = static_cast<int>(kDraft.find("freind"));
    int marked = 0;
    // The hook is entered again from inside itself: AddCheck on the marking dialog opens an input
    // dialog, which comes back here and takes a later branch. marked counts those input dialogs.
    m_hook = [&](QDialog& dlg) -> int {
        if (auto* mark = dynamic_cast<CWsTRevisionDlg2*>(&dlg)) {
            EXPECT_EQ(mark->windowTitle(), QStringLiteral("Summary & Essay Writing - Teacher Revision"));
            // " go " selected with its blanks: only "go" is marked.
            mark->Text()->SetSel(go - 1, go + 3);
            mark->AddCheck(1);
            mark->Text()->SetSel(freind, freind + 6);
            mark->AddCheck(2);
            // Overlapping the first mark is refused.
            mark->Text()->SetSel(go, go + 1);
            mark->AddCheck(2);
            EXPECT_EQ(mark->List()->GetItemCount(), 2);
            EXPECT_EQ(mark->List()->GetItemText(0, 0), "002-CHECK");
            EXPECT_EQ(mark->List()->GetItemText(1, 0), "S-CHECK");
            EXPECT_EQ(mark->List()->GetItemText(1, 1), "freind");
            EXPECT_EQ(mark->Text()->ColourAt(go), QColor(0, 255, 0));
            EXPECT_EQ(mark->Text()->ColourAt(freind), QColor(255, 0, 0));
            Shot(mark, "marking-dialog");
            mark->Save();
            return mark->result();
        }
        if (auto* g = dynamic_cast<CWsGCheckInputDlg*>(&dlg)) {
            ++marked;
            EXPECT_EQ(g->Codes()->count(), 3);
            g->Codes()->setCurrentIndex(1);
            g->Answer()->setText(QStringLiteral("went"));
            g->accept();
            return g->result();
        }
        if (auto* s = dynamic_cast<CWsSCheckInputDlg*>(&dlg)) {
            ++marked;
            s->Comment()->setPlainText(FromCp949(K("철자를 확인하세요.")));
            s->Answer()->setText(QStringLiteral("friend"));
            s->accept();
            return s->result();
        }
        return QDialog::Rejected;
    };
    rev->OnCommand(CWsRevisionPage::IDC_TEACHER_REVISION);
    EXPECT_EQ(marked, 2);
    EXPECT_EQ(Count(K("이미 체크한 부분과 중복됩니다.")), 1);
    EXPECT_EQ(U().Study2, 2);
    CZeWsUFile back;
    ASSERT_TRUE(ServerResult(3, back));
    ASSERT_EQ(back.m_teacherChecks.m_checks.GetSize(), 2);
    const CWsCheckInfo* g = back.m_teacherChecks.m_checks[0];
    EXPECT_EQ(g->m_nKind, 1);
    EXPECT_EQ(g->m_nStart, go);
    EXPECT_EQ(g->m_nLength, 2);
    EXPECT_EQ(g->m_strCode, "002");
    EXPECT_EQ(g->m_strAnswer, "went");
    const CWsCheckInfo* s = back.m_teacherChecks.m_checks[1];
    EXPECT_EQ(s->m_nKind, 2);
    EXPECT_EQ(s->m_nStart, freind);
    EXPECT_EQ(s->m_nLength, 6);
    EXPECT_EQ(s->m_strCode, "S");
    EXPECT_EQ(s->m_strComment, K("철자를 확인하세요."));
    EXPECT_EQ(Progress().GetInt("Study2"), 2);
    m_hook = nullptr;

    // ---- The learner corrects.
    Restart(1, 0);
    ASSERT_EQ(U().Study2, 2);
    rev = Revision();
    Show(rev);
    // Two marks cut the draft into five stretches: "I ", "go", the text up to "freind", "freind"
    // itself and the rest.
    ASSERT_EQ(rev->m_segments.size(), 5u);
    EXPECT_FALSE(Enabled(rev, CWsRevisionPage::IDC_SELF_REVISION));
    EXPECT_FALSE(Enabled(rev, CWsRevisionPage::IDC_TEACHER_REVISION));
    EXPECT_TRUE(Enabled(rev, CWsRevisionPage::IDC_CONFIRM));
    // Nothing changed yet: the first stretch is asked for.
    rev->OnCommand(CWsRevisionPage::IDC_CONFIRM);
    EXPECT_EQ(Count(K("체크된 부분을 모두 수정하세요.\n") + "[go]"), 1);
    // A change of letter case only does not count.
    ClickAt(rev, SegmentPoint(SegmentOf(0)));
    ASSERT_EQ(rev->m_nCurSegment, SegmentOf(0));
    EXPECT_EQ(rev->m_pCorrection->GetText(), "go");
    rev->m_pCorrection->setPlainText(QStringLiteral("GO"));
    rev->OnCommand(CWsRevisionPage::IDC_OK);
    rev->OnCommand(CWsRevisionPage::IDC_CONFIRM);
    // The messages are not cleared in between, so a count of 2 means that the same refusal came
    // once more.
    EXPECT_EQ(Count(K("체크된 부분을 모두 수정하세요.\n") + "[go]"), 2);
    ClickAt(rev, SegmentPoint(SegmentOf(0)));
    rev->m_pCorrection->setPlainText(QStringLiteral("went"));
    ClickAt(rev, SegmentPoint(SegmentOf(1))); // another click commits the first
    EXPECT_EQ(rev->m_working.m_checks[0]->m_strAnswer, "went");
    rev->m_pCorrection->setPlainText(QStringLiteral("friend"));
    Shot(rev, "revision-stage2-selected");
    // Leaving the page and the module keeps what was typed.
    rev->ActivatePage(0);
    Show(rev);
    EXPECT_EQ(rev->m_working.m_checks[1]->m_strAnswer, "friend");
    EXPECT_EQ(JoinSegments(rev->m_segments).substr(0, 7), "I went ");
    m_answer = IDYES;
    rev->OnCommand(CWsRevisionPage::IDC_CONFIRM);
    EXPECT_EQ(U().Study2, 3);
    EXPECT_EQ(Count(K("녹음 버턴을 눌러 녹음을 시작 하세요")), 1);
    ASSERT_TRUE(ServerResult(4, back));
    ASSERT_EQ(back.m_corrections.m_checks.GetSize(), 2);
    EXPECT_EQ(back.m_corrections.m_checks[0]->m_strAnswer, "went");
    EXPECT_EQ(back.m_corrections.m_checks[1]->m_strAnswer, "friend");
    // Starts stay positions in the original draft: still 33, although "went" is two characters
    // longer than "go" and moves the word to 35 in the corrected text.
    EXPECT_EQ(back.m_corrections.m_checks[1]->m_nStart, freind);
    EXPECT_EQ(Progress().GetInt("Study2"), 3);

    // ---- The teacher gives feedback.
    Restart(0, 1);
    rev = Revision();
    Show(rev);
    // isHidden() tells whether the button itself is hidden; isVisible() would also depend on its
    // parents being shown.
    EXPECT_TRUE(!rev->Button(CWsRevisionPage::IDC_FEEDBACK)->isHidden());
    EXPECT_EQ(JoinSegments(rev->m_segments).substr(0, 7), "I went ");
    m_hook = [&](QDialog& dlg) -> int {
        if (auto* f = dynamic_cast<CWsFeedbackDlg*>(&dlg)) {
            f->Feedback()->setPlainText(FromCp949(K("잘 썼어요. Good work.")));
            f->Score()->setText(QStringLiteral("abc")); // not a number: stays open
            f->accept();
            // A new QDialog's result is 0, the value of Rejected, so this shows that accept() did
            // not go through with "abc" as the score.
            EXPECT_EQ(f->result(), QDialog::Rejected);
            f->Score()->setText(QStringLiteral("90"));
            f->accept();
            return f->result();
        }
        return QDialog::Rejected;
    };
    m_answer = IDYES;
    rev->OnCommand(CWsRevisionPage::IDC_FEEDBACK);
    EXPECT_EQ(U().Study2, 4);
    ASSERT_TRUE(ServerResult(5, back));
    EXPECT_EQ(back.Study2, 4);
    EXPECT_EQ(back.Study3, 90);
    EXPECT_EQ(back.m_strFeedback, K("잘 썼어요. Good work."));
    CArgParse p = Progress();
    EXPECT_EQ(p.GetInt("Study3"), 90);
    EXPECT_EQ(p.GetInt("Study2"), 4);
    // No recording yet: the unit is not reported complete.
    EXPECT_EQ(Requests("study_complete"), 0);
    EXPECT_FALSE(!rev->Button(CWsRevisionPage::IDC_FEEDBACK)->isHidden());

    // ---- The learner sees the feedback and both views.
    Restart(1, 0);
    rev = Revision();
    Show(rev);
    EXPECT_EQ(rev->m_pCorrection->GetText(), K("잘 썼어요. Good work."));
    EXPECT_TRUE(rev->m_pCorrection->isReadOnly());
    rev->OnCommand(CWsRevisionPage::IDC_SELF_REVISION);
    rev->OnCommand(CWsRevisionPage::IDC_TEACHER_REVISION);
    auto* self = dynamic_cast<CWsRevisionViewDlg*>(rev->m_selfView.Get());
    auto* teacher = dynamic_cast<CWsRevisionViewDlg*>(rev->m_teacherView.Get());
    ASSERT_NE(self, nullptr);
    ASSERT_NE(teacher, nullptr);
    // The self view has the draft as first written and the other the corrected text, with "went"
    // at position 2 in yellow.
    EXPECT_EQ(self->Edit()->GetText().substr(0, 5), "I go ");
    EXPECT_EQ(teacher->Edit()->GetText().substr(0, 7), "I went ");
    EXPECT_EQ(teacher->Edit()->ColourAt(2), QColor(255, 255, 0));
    Shot(rev, "revision-stage4");
    Shot(teacher, "teacher-view");
    rev->ActivatePage(0);
    EXPECT_EQ(rev->m_selfView.Get(), nullptr);
    EXPECT_EQ(rev->m_teacherView.Get(), nullptr);
}

TEST_F(WsRevisionTest, RightClickOpensTheGCheckPageAndTheComment) {
    StartServer();
    // A stand-in desktop opener on PATH records the address it is given.
    const fs::path bin = m_dir / "opener";
    fs::create_directories(bin);
    const fs::path seen = m_dir / "opened.txt";
    {
        // The inner block closes the script before it is run: the text is written out by then, and
        // Linux refuses to execute a file that is still open for writing.
        std::ofstream script(bin / "xdg-open");
        script << "#!/bin/sh\nprintf '%s' \"$1\" > '" << seen.string() << "'\n";
    }
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    // Copied into a string, as setenv may make the pointer from getenv invalid.
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The new folder goes in front, so its xdg-open is found before one of the system.
    setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);

    U().Study1 = 1;
    U().Study2 = 3;
    U().m_strDraftPart[0] = kDraft;
    U().m_strDraft = U().ComposeDraft();
    // The blank and the Korean letters in the code make the address come out right just when the
    // name is escaped.
    AddCheck(1, "go", K("시제 1"), "");
    AddCheck(2, "freind", "S", K("철자를 확인하세요."));
    MakeSheet();
    CWsRevisionPage* rev = Revision();
    Show(rev);
    ASSERT_EQ(rev->m_segments.size(), 5u);
    ClickAt(rev, SegmentPoint(SegmentOf(0)), Qt::RightButton);
    // The opener is a separate process, and the shell creates the file before printf writes to it,
    // so the wait is for a size above 0 and not for the file alone.
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(seen) && fs::file_size(seen) > 0; }, 5000));
    std::ifstream in(seen);
    const std::string url((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(url,
              "http://" + Server() + "/onlinestudy_v2_proc/gcheck_popup.asp?name=" + UrlEncode(K("시제 1")));
    EXPECT_EQ(url.find(' '), std::string::npos);
    ClickAt(rev, SegmentPoint(SegmentOf(1)), Qt::RightButton);
    auto* comment = dynamic_cast<CWsSCheckCommentDlg*>(rev->m_commentView.Get());
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(comment->Edit()->GetText(), K("철자를 확인하세요."));
    setenv("PATH", oldPath.c_str(), 1);
}

// The entry dialog's OK button goes through the dialog's own check: without an answer it
// stays open, with one it closes and keeps the answer; Cancel closes without keeping.
TEST(WsCheckEntryButtons, OkRunsTheDialogsCheckAndCancelRejects) {
    CWsSCheckInputDlg dlg;
    auto* ok = dlg.findChild<QPushButton*>(QStringLiteral("button%1").arg(IDOK));
    auto* cancel = dlg.findChild<QPushButton*>(QStringLiteral("button%1").arg(IDCANCEL));
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(cancel, nullptr);
    // -1 is neither Accepted (1) nor Rejected (0), so a result still at -1 shows that the dialog
    // was not closed.
    dlg.setResult(-1);
    ok->click();
    EXPECT_EQ(dlg.result(), -1);
    dlg.Answer()->setText(QStringLiteral("friend"));
    ok->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_strAnswer, "friend");
    dlg.setResult(-1);
    cancel->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

// Enter in a one-line field confirms through the default OK, Escape cancels; in the
// feedback text Enter is a new line.
TEST(WsCheckEntryButtons, EnterConfirmsFromAOneLineFieldAndEscapeCancels) {
    // The key goes straight to the field. A line edit passes Return and Escape on to its dialog,
    // where QDialog clicks the default button or rejects; a plain text edit keeps Return for
    // itself.
    auto press = [](QWidget* w, int key) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Return ? QStringLiteral("\r") : QString());
        QApplication::sendEvent(w, &e);
    };
    CWsSCheckInputDlg dlg;
    // On Return QDialog clicks the default button just when that button is visible, so the dialog
    // has to be shown; accept() hides it, hence the second show() below.
    dlg.show();
    dlg.Answer()->setText(QStringLiteral("friend"));
    dlg.setResult(-1);
    press(dlg.Answer(), Qt::Key_Return);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_strAnswer, "friend");
    dlg.show();
    dlg.setResult(-1);
    press(dlg.Answer(), Qt::Key_Escape);
    EXPECT_EQ(dlg.result(), QDialog::Rejected);

    CWsFeedbackDlg feedback;
    feedback.show();
    auto* text = feedback.findChild<QPlainTextEdit*>(QStringLiteral("edit1076"));
    ASSERT_NE(text, nullptr);
    feedback.setResult(-1);
    press(text, Qt::Key_Return);
    EXPECT_EQ(feedback.result(), -1);
    EXPECT_EQ(text->toPlainText(), QStringLiteral("\n"));
}
