/*
 * Provides the modal dialogs with which a teacher edits the codes, marks a draft and enters
 * feedback. An entry dialog is used in a fixed order: the caller sets its fields, calls Prepare,
 * runs it and reads the fields back only after Accepted. The marking dialog collects checks in its
 * own m_checks, where list row i always stands for check i, and only Save copies them to the
 * record. Text is CP949 in the fields and Unicode in the Qt widgets, so it is converted on the way
 * in and out.
 */
#include "modules/ws/ws_marking_dlg.h"

#include "data/ze_file.h"
#include "modules/ws/ws_mark_rules.h"
#include "modules/ws/ws_rules.h"
#include "text/message_box.h"
#include "text/strutil.h"
#include "ui/command_ids.h"
#include "ui/dialog.h"
#include "ui/font.h"
#include "ui/list_ctrl.h"
#include "ui/qt_text.h"
#include "ui/rich_edit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <charconv>

namespace {
const char kFaceGulim[] = "\xB1\xBC\xB8\xB2"; // "굴림"

QPushButton* AddButton(QDialog* dlg, QBoxLayout* row, const char* utf8Caption, int id) {
    auto* b = new QPushButton(FromCp949(Cp949(utf8Caption)), dlg);
    b->setObjectName(QStringLiteral("button%1").arg(id));
    // Qt makes push buttons in a dialog auto-default, which would let Enter trigger one of them;
    // only the button from AddDefaultOk should react to it.
    b->setAutoDefault(false);
    row->addWidget(b);
    return b;
}

// The OK button of a dialog's foot row: the default button, so Enter in a one-line field
// confirms (a multi-line field keeps Enter as a new line; Escape cancels).
QPushButton* AddDefaultOk(QDialog* dlg, QBoxLayout* row) {
    QPushButton* ok = AddButton(dlg, row, "OK", IDOK);
    ok->setDefault(true);
    return ok;
}

// The row of OK and Cancel at the foot of an entry dialog (accept and reject are the
// dialog's own, overrides included).
void AddOkCancelRow(QDialog* dlg, QVBoxLayout* layout) {
    auto* row = new QHBoxLayout();
    row->addStretch();
    QObject::connect(AddDefaultOk(dlg, row), &QPushButton::clicked, dlg, &QDialog::accept);
    QObject::connect(AddButton(dlg, row, "Cancel", IDCANCEL), &QPushButton::clicked, dlg, &QDialog::reject);
    layout->addLayout(row);
}

// The "Answer" caption and its one-line edit (control 1066).
QLineEdit* AddAnswerEdit(QDialog* dlg, QVBoxLayout* layout) {
    layout->addWidget(new QLabel(QStringLiteral("Answer"), dlg));
    auto* edit = new QLineEdit(dlg);
    edit->setObjectName(QStringLiteral("edit1066"));
    layout->addWidget(edit);
    return edit;
}

// Text of a plain edit as CP949 with CR LF line breaks.
std::string PlainText(const QPlainTextEdit* edit) {
    std::string out;
    CCp949PosMap::FromShown(edit->toPlainText(), &out);
    return out;
}

// The counterpart of PlainText: CP949 bytes become the text shown in the edit.
void SetPlainText(QPlainTextEdit* edit, const std::string& cp949) {
    QString shown;
    CCp949PosMap::FromBytes(cp949, &shown);
    edit->setPlainText(shown);
}
} // namespace

// ---------------------------------------------------------------- code editor

CWsGCheckCodeDlg::CWsGCheckCodeDlg(const CWsCodeFolders& folders, QWidget* parent)
    : QDialog(parent), m_folders(folders) {
    setWindowTitle(FromCp949(Cp949("G-Check Code 설정")));
    setModal(true);
    resize(460, 420);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(FromCp949(Cp949("'001=To부정사'와 같은 형태로 한줄에 입력하세요")), this));
    m_pEdit = new QPlainTextEdit(this);
    m_pEdit->setObjectName(QStringLiteral("edit1080"));
    layout->addWidget(m_pEdit);
    AddOkCancelRow(this, layout);
    // A missing or unreadable file leaves the editor empty.
    std::string text;
    // Reads the same path as LoadCodes does in FillCodes, so the editor shows the file that the
    // code list comes from.
    if (!zel_file::ReadWhole(GCheckReadPath(m_folders.program, m_folders.user), text)) text.clear();
    SetPlainText(m_pEdit, text);
}

// The text is saved as typed, without checking its lines; those that ParseCodes does not count
// simply give no entry in the list. When saving fails the dialog stays open, so the typed text is
// not lost.
void CWsGCheckCodeDlg::accept() {
    if (SaveGCheckText(PlainText(m_pEdit), m_folders.program, m_folders.user, m_folders.installed).empty()) {
        MessageBox(Cp949("GCheck.ini 파일을 저장하지 못했습니다."), MB_OK);
        return;
    }
    QDialog::accept();
}

// ---------------------------------------------------------------- G-check entry

CWsGCheckInputDlg::CWsGCheckInputDlg(const CWsCodeFolders& folders, QWidget* parent)
    : QDialog(parent), m_folders(folders) {
    setWindowTitle(QStringLiteral("G-Check Error"));
    setModal(true);
    resize(420, 160);
    auto* layout = new QVBoxLayout(this);
    auto* codeRow = new QHBoxLayout();
    m_pCodes = new QComboBox(this);
    m_pCodes->setObjectName(QStringLiteral("combo1078"));
    codeRow->addWidget(m_pCodes, 1);
    connect(AddButton(this, codeRow, "G-Check 설정", IDC_SETUP), &QPushButton::clicked, this,
            &CWsGCheckInputDlg::EditCodes);
    layout->addLayout(codeRow);
    m_pAnswer = AddAnswerEdit(this, layout);
    AddOkCancelRow(this, layout);
}

// Must run after m_strCode and m_strAnswer are set and before the dialog is shown, since the
// constructor leaves the code list empty.
void CWsGCheckInputDlg::Prepare() {
    m_pAnswer->setText(FromCp949(m_strAnswer));
    FillCodes(true);
}

// Reloads the codes and rebuilds the combo box so that row i stands for m_codes[i], which accept
// relies on. With select set, the row matching m_strCode is chosen regardless of case; if a code
// occurs twice, the last one wins.
void CWsGCheckInputDlg::FillCodes(bool select) {
    LoadCodes(GCheckReadPath(m_folders.program, m_folders.user), m_codes);
    m_pCodes->clear();
    int chosen = -1;
    for (size_t i = 0; i < m_codes.size(); ++i) {
        // Code 001 with label To부정사 is shown as "[001] To부정사".
        m_pCodes->addItem(FromCp949("[" + m_codes[i].m_strCode + "] " + m_codes[i].m_strLabel));
        if (select && !m_strCode.empty() && EqualsNoCase(m_codes[i].m_strCode, m_strCode))
            chosen = static_cast<int>(i);
    }
    // Set even when it is -1, because Qt selects the first item by itself when an empty combo box
    // is filled, and an unintended code could then be accepted.
    m_pCodes->setCurrentIndex(chosen);
}

void CWsGCheckInputDlg::EditCodes() {
    CWsGCheckCodeDlg editor(m_folders, this);
    // After an edit the old row number may belong to another code, so the list is refilled with
    // nothing selected and the teacher has to choose again.
    if (ExecModal(editor) == QDialog::Accepted) FillCodes(false);
}

// Without a chosen code or with an empty answer the dialog just stays open, with no message. The
// fields may already have changed by then, so they count only after Accepted.
void CWsGCheckInputDlg::accept() {
    const int sel = m_pCodes->currentIndex();
    if (sel < 0 || sel >= static_cast<int>(m_codes.size())) return;
    m_strCode = m_codes[static_cast<size_t>(sel)].m_strCode;
    m_strAnswer = ToCp949(m_pAnswer->text());
    if (m_strCode.empty() || m_strAnswer.empty()) return;
    QDialog::accept();
}

// ---------------------------------------------------------------- S-check entry

CWsSCheckInputDlg::CWsSCheckInputDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("S-Check Error"));
    setModal(true);
    resize(420, 260);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Comment"), this));
    m_pComment = new QPlainTextEdit(this);
    m_pComment->setObjectName(QStringLiteral("edit1059"));
    layout->addWidget(m_pComment);
    m_pAnswer = AddAnswerEdit(this, layout);
    AddOkCancelRow(this, layout);
}

void CWsSCheckInputDlg::Prepare() {
    SetPlainText(m_pComment, m_strComment);
    m_pAnswer->setText(FromCp949(m_strAnswer));
}

// Only the answer is required; the comment may be empty.
void CWsSCheckInputDlg::accept() {
    m_strComment = PlainText(m_pComment);
    m_strAnswer = ToCp949(m_pAnswer->text());
    if (m_strAnswer.empty()) return;
    QDialog::accept();
}

// ---------------------------------------------------------------- marking dialog

CWsTRevisionDlg2::CWsTRevisionDlg2(CZeWsUFile& file, const CWsCodeFolders& folders, QWidget* parent)
    : QDialog(parent), m_file(file), m_folders(folders) {
    setWindowTitle(QStringLiteral("Summary & Essay Writing - Teacher Revision"));
    setModal(true);
    resize(820, 640);
    // Composed once and kept, because the start and length of each check are byte offsets into
    // exactly this string.
    m_strDraft = m_file.ComposeDraft();
    auto* layout = new QVBoxLayout(this);
    m_pText = new CZeRichEdit(this);
    m_pText->CreateRich(WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY | WS_VSCROLL,
                        QRect(0, 0, 800, 380), this, IDC_TEXT);
    m_pText->SetBkColor(QColor(0, 0, 0));
    CZeFont font;
    font.SetFontEx(-PointsToPixels(14), true, kFaceGulim);
    m_pText->SetDefaultFont(font, QColor(255, 255, 255));
    m_pText->ReplaceAllText(m_strDraft);
    // A read-only text still shows and keeps the teacher's selection.
    m_pText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(m_pText, 3);
    m_pList = new CKsListCtrl(this);
    m_pList->CreateList(QRect(0, 0, 800, 160), this, IDC_LIST);
    m_pList->AddColumns(
        {{"Check", LVCFMT_CENTER, 80}, {"Text", LVCFMT_LEFT, 200}, {"Answer", LVCFMT_LEFT, 200}});
    // Double-clicking a row edits its check; the item's top-level index is the check's index.
    connect(m_pList, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item, int) { EditRow(m_pList->indexOfTopLevelItem(item)); });
    layout->addWidget(m_pList, 2);
    auto* row = new QHBoxLayout();
    connect(AddButton(this, row, "G-Check", IDC_GCHECK), &QPushButton::clicked, this,
            [this] { AddCheck(1); });
    connect(AddButton(this, row, "S-Check", IDC_SCHECK), &QPushButton::clicked, this,
            [this] { AddCheck(2); });
    connect(AddButton(this, row, "&Delete", IDC_DELETE), &QPushButton::clicked, this,
            &CWsTRevisionDlg2::DeleteSelected);
    row->addStretch();
    connect(AddButton(this, row, "&Cancel", IDC_CANCEL), &QPushButton::clicked, this,
            &CWsTRevisionDlg2::reject);
    connect(AddButton(this, row, "&Save", IDC_SAVE), &QPushButton::clicked, this, &CWsTRevisionDlg2::Save);
    layout->addLayout(row);
}

// Turns the selection into a check. The range is shrunk and tested before the entry dialog opens,
// and nothing is stored or coloured until that dialog is accepted, so cancelling leaves no trace.
// The offsets from GetSelRange are applied directly to m_strDraft and so must count its CP949
// bytes.
void CWsTRevisionDlg2::AddCheck(int kind) {
    int start = 0, end = 0;
    if (!m_pText->GetSelRange(start, end)) return;
    if (!ShrinkSelection(m_strDraft, start, end)) return;
    if (FindOverlap(m_checks, start, end) >= 0) {
        MessageBox(Cp949("이미 체크한 부분과 중복됩니다."), MB_OK);
        return;
    }
    auto check = std::make_unique<CWsCheckInfo>();
    if (kind == CWsCheckInfo::kGrammar) {
        CWsGCheckInputDlg dlg(m_folders, this);
        dlg.Prepare();
        if (ExecModal(dlg) != QDialog::Accepted) return;
        check->m_strCode = dlg.m_strCode;
        check->m_strAnswer = dlg.m_strAnswer;
    } else {
        CWsSCheckInputDlg dlg(this);
        dlg.Prepare();
        if (ExecModal(dlg) != QDialog::Accepted) return;
        // A style check has no code to choose and gets the fixed code S.
        check->m_strCode = "S";
        check->m_strAnswer = dlg.m_strAnswer;
        check->m_strComment = dlg.m_strComment;
    }
    check->m_nKind = kind;
    check->m_nStart = start;
    check->m_nLength = end - start;
    // The list takes over the check here, so the lines below work from start, end and kind instead
    // of the released pointer. The empty row goes in at the same index to keep rows and checks
    // aligned, and FillCheckRow then writes its columns.
    const int index = InsertSorted(m_checks, check.release());
    m_pList->InsertItem(index, "");
    // Grammar checks are shown in green, the others in red, and DeleteSelected returns the range
    // to the white of the default text.
    m_pText->ColourRange(start, end - start,
                         kind == CWsCheckInfo::kGrammar ? QColor(0, 255, 0) : QColor(255, 0, 0));
    m_pText->ClearSelection();
    FillCheckRow(index);
}

// Rewrites the three columns of one row from its check; used after both adding and editing. The
// row must already exist in the list.
void CWsTRevisionDlg2::FillCheckRow(int index) {
    if (index < 0 || index >= m_checks.m_checks.GetSize()) return;
    const CWsCheckInfo* c = m_checks.m_checks.GetAt(index);
    if (!c) return;
    m_pList->SetItemText(index, 0, CheckColumnText(*c));
    m_pList->SetItemText(index, 1, CheckStretchColumn(m_strDraft, *c));
    m_pList->SetItemText(index, 2, CheckAnswerColumn(*c));
}

void CWsTRevisionDlg2::DeleteSelected() {
    const int row = m_pList->GetSelectedItem();
    if (row < 0 || row >= m_checks.m_checks.GetSize()) return;
    // The colour is reset before RemoveAt, while the check's range can still be read. As AddCheck
    // refuses overlapping ranges, turning this one white does not touch another check's colour.
    if (const CWsCheckInfo* c = m_checks.m_checks.GetAt(row))
        m_pText->ColourRange(c->m_nStart, c->m_nLength, QColor(255, 255, 255));
    // Check and row are removed together; otherwise later rows would point to the wrong checks.
    m_checks.m_checks.RemoveAt(row);
    m_pList->DeleteItem(row);
}

// Edits the check in place with the dialog of its kind. Start, length and kind do not change, so
// the sorting, the row number and the colour all stay valid. The check is written only after
// Accepted, and an index outside the list is ignored.
void CWsTRevisionDlg2::EditRow(int row) {
    if (row < 0 || row >= m_checks.m_checks.GetSize()) return;
    CWsCheckInfo* c = m_checks.m_checks.GetAt(row);
    if (!c) return;
    if (c->m_nKind == CWsCheckInfo::kStyle) {
        CWsSCheckInputDlg dlg(this);
        dlg.m_strComment = c->m_strComment;
        dlg.m_strAnswer = c->m_strAnswer;
        dlg.Prepare();
        if (ExecModal(dlg) != QDialog::Accepted) return;
        c->m_strComment = dlg.m_strComment;
        c->m_strAnswer = dlg.m_strAnswer;
    } else {
        CWsGCheckInputDlg dlg(m_folders, this);
        dlg.m_strCode = c->m_strCode;
        dlg.m_strAnswer = c->m_strAnswer;
        dlg.Prepare();
        if (ExecModal(dlg) != QDialog::Accepted) return;
        c->m_strCode = dlg.m_strCode;
        c->m_strAnswer = dlg.m_strAnswer;
    }
    FillCheckRow(row);
}

// This is the only place where the dialog changes the record: it replaces the teacher's checks
// with the collected ones and moves Study2 to 2. Cancelling leaves the record as it was. An empty
// check list can be saved too.
void CWsTRevisionDlg2::Save() {
    if (MessageBox(Cp949("작업을 완료 하시겠습니까?"), MB_YESNO) != IDYES) return;
    m_file.m_teacherChecks.Copy(m_checks);
    m_file.Study2 = 2;
    accept();
}

// ---------------------------------------------------------------- feedback

CWsFeedbackDlg::CWsFeedbackDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Feedback"));
    setModal(true);
    resize(460, 320);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Feedback"), this));
    m_pText = new QPlainTextEdit(this);
    m_pText->setObjectName(QStringLiteral("edit1076"));
    layout->addWidget(m_pText);
    auto* scoreRow = new QHBoxLayout();
    scoreRow->addWidget(new QLabel(QStringLiteral("Score"), this));
    m_pScore = new QLineEdit(QStringLiteral("0"), this);
    m_pScore->setObjectName(QStringLiteral("edit1077"));
    scoreRow->addWidget(m_pScore);
    scoreRow->addStretch();
    layout->addLayout(scoreRow);
    auto* row = new QHBoxLayout();
    row->addStretch();
    // Connected to this class's accept, so the score test and the question run before the dialog
    // can close.
    connect(AddDefaultOk(this, row), &QPushButton::clicked, this, &CWsFeedbackDlg::accept);
    connect(AddButton(this, row, "Cancel", IDC_CANCEL), &QPushButton::clicked, this, &CWsFeedbackDlg::reject);
    layout->addLayout(row);
}

// Closes the dialog only when the score is a number and the teacher confirms. m_strFeedback and
// m_nScore are filled before the question, so they hold values even after a No and are meant to be
// read only after Accepted.
void CWsFeedbackDlg::accept() {
    const std::string scoreText = TrimWs(ToCp949(m_pScore->text()));
    int score = 0;
    const char* first = scoreText.data();
    const char* last = first + scoreText.size();
    auto [ptr, ec] = std::from_chars(first, last, score);
    // The whole text must be one int: "85" passes, "85a" stops at the a so ptr differs from last,
    // and a number too large for int sets ec. A minus sign is parsed, but a leading plus is
    // refused.
    if (scoreText.empty() || ec != std::errc() || ptr != last) {
        MessageBox(Cp949("점수는 숫자로 입력하세요."), MB_OK);
        return;
    }
    m_strFeedback = PlainText(m_pText);
    m_nScore = score;
    std::string question;
    // The wording depends on what was entered. For kNothing the dialog stays open without asking
    // anything.
    switch (FeedbackQuestion(m_strFeedback, m_nScore)) {
    case WsFeedbackAsk::kNothing:
        return;
    case WsFeedbackAsk::kEmptyText:
        question = Cp949("Feedback 정보가 입력되지 않았습니다.\n완료하시겠습니까?");
        break;
    case WsFeedbackAsk::kConfirmText:
        question = Cp949("입력된 Feedback 정보는 수정 할 수 없습니다.\nFeedback 정보를 입력 하시겠습니까?");
        break;
    }
    if (MessageBox(question, MB_YESNO) == IDYES) QDialog::accept();
}
