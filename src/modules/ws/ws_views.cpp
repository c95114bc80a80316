/*
 * Builds the floating text views: a base dialog creates, fills and places one rich edit, and the
 * derived views supply the caption, the content or the position through virtual methods. Content
 * may be set before the window exists; it is kept and shown when OnInitDialog calls Fill. The
 * revision view shows coloured segments instead of plain text, and the comment view measures its
 * text to choose its size.
 */
#include "modules/ws/ws_views.h"

#include "data/ws_records.h"
#include "modules/ws/ws_rules.h"
#include "ui/command_ids.h"
#include "ui/font.h"
#include "ui/qt_text.h"
#include "ui/rich_edit.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>

#include <algorithm>

namespace {
const char kFaceGulim[] = "\xB1\xBC\xB8\xB2"; // "굴림" in CP949
}

// Kind 0 gets no mark and keeps the default colour; kind 2 passes as 2 and any other kind as 1.
// The offsets have to count within the text JoinSegments returns, since both are handed over
// together.
void ShowSegments(CZeRichEdit& edit, const CWsSentenceArray& segments) {
    std::vector<ZeTextMark> marks;
    for (const CWsSentence& seg : segments)
        if (seg.m_nKind != 0)
            marks.push_back(ZeTextMark{seg.m_nKind == 2 ? 2 : 1, seg.m_nOutOffset, seg.m_nLength});
    // Kind 1 is coloured yellow, any other kind red: G and S as the views show them.
    edit.SetMarkedText(JoinSegments(segments), marks);
    edit.ClearSelection();
}

CWsTextViewDlg::CWsTextViewDlg(int templateId, QWidget* parent, int margin, int points, bool bold)
    : CModelessDlg(templateId, parent), m_nMargin(margin), m_nPoints(points), m_bBold(bold) {
    // The edit is not made here: during construction the virtual Caption and Fill would not yet
    // reach the derived class.
    setSizeGripEnabled(true);
    resize(600, 450);
}

bool CWsTextViewDlg::OnInitDialog() {
    setWindowTitle(FromCp949(Caption()));
    m_pEdit = new CZeRichEdit(this);
    const QRect area = rect().adjusted(m_nMargin, m_nMargin, -m_nMargin, -m_nMargin);
    if (!m_pEdit->CreateRich(WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY | WS_VSCROLL, area, this,
                             1060))
        return false;
    m_pEdit->SetBkColor(QColor(0, 0, 0));
    CZeFont font;
    font.SetFontEx(-PointsToPixels(m_nPoints), m_bBold, kFaceGulim);
    m_pEdit->SetDefaultFont(font, QColor(255, 255, 255));
    // Comes after font and colour are set, and shows whatever SetText stored earlier.
    Fill();
    PlaceWindow();
    return true;
}

namespace {
CZeRect ToZeRect(const QRect& r) {
    // QRect::right() is left + width - 1, while this rectangle ends one past the last pixel: left
    // 10 and width 100 give 110, not 109.
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}
QRect ScreenOf(const QWidget* w) {
    const QScreen* screen = w && w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    // Without any screen the result is an empty rectangle.
    return screen ? screen->availableGeometry() : QRect();
}
} // namespace

void CWsTextViewDlg::PlaceWindow() {
    const QWidget* owner = parentWidget();
    if (!owner) return;
    constexpr int kMinWidth = 320;
    const CZeRect at = WsViewerBeside(ToZeRect(ScreenOf(owner)), ToZeRect(owner->window()->frameGeometry()),
                                      width(), height(), kMinWidth);
    // An empty answer means no place was found, and the window stays where it is.
    if (!at.IsEmpty()) setGeometry(at.left, at.top, at.Width(), at.Height());
}

void CWsTextViewDlg::Fill() {
    if (!m_pEdit) return;
    m_pEdit->ReplaceAllText(m_strText);
    m_pEdit->ClearSelection();
}

void CWsTextViewDlg::SetText(const std::string& text) {
    // Stored first, so that a text set before the edit exists is not lost when Fill returns early.
    m_strText = text;
    Fill();
}

void CWsTextViewDlg::resizeEvent(QResizeEvent* event) {
    CModelessDlg::resizeEvent(event);
    // Resize events can arrive before OnInitDialog has made the edit.
    if (!m_pEdit) return;
    m_pEdit->setGeometry(rect().adjusted(m_nMargin, m_nMargin, -m_nMargin, -m_nMargin));
    m_pEdit->ClearSelection();
}

std::string CWsFirstDraftDlg::Caption() const {
    return m_nMode ? "1st Draft" : "Reading Passage";
}

CWsRevisionViewDlg::CWsRevisionViewDlg(bool teacher, const CZeWsUFile& file, QWidget* parent)
    : CWsTextViewDlg(teacher ? kTeacherTemplate : kSelfTemplate, parent, 5, 14, true), m_bTeacher(teacher) {
    // The segments are built once, here. The view keeps no link to file, so later changes to it do
    // not show.
    m_segments = BuildSegments(file.ComposeDraft(), file.m_teacherChecks, teacher);
}

std::string CWsRevisionViewDlg::Caption() const {
    return m_bTeacher ? "Teacher Revision" : "Self Revision";
}

void CWsRevisionViewDlg::Fill() {
    // m_strText is not used in this view, so SetText does not change what it shows.
    if (m_pEdit) ShowSegments(*m_pEdit, m_segments);
}

void CWsRevisionViewDlg::reject() {
    // Rejecting and closing the window are separate paths, so the selection is cleared in both,
    // before the base class handles the request.
    if (m_bTeacher && m_pEdit) m_pEdit->ClearSelection();
    CWsTextViewDlg::reject();
}

void CWsRevisionViewDlg::closeEvent(QCloseEvent* event) {
    if (m_bTeacher && m_pEdit) m_pEdit->ClearSelection();
    CWsTextViewDlg::closeEvent(event);
}

std::string CWsSCheckCommentDlg::Caption() const {
    return Cp949("S-Check Comment");
}

void CWsSCheckCommentDlg::ShowComment(const std::string& text) {
    SetText(text);
    // Placed after SetText because the size is measured from m_strText. Without an edit,
    // OnInitDialog does the placing later.
    if (m_pEdit) PlaceWindow();
}

void CWsSCheckCommentDlg::PlaceWindow() {
    // As large as one comment needs: a line or a few, not a page.
    constexpr int kMaxTextWidth = 420, kMinTextWidth = 160, kPad = 16;
    CZeFont font;
    font.SetFontEx(-PointsToPixels(m_nPoints), m_bBold, kFaceGulim);
    const QFontMetrics fm(font.GetFont());
    const QString text = FromCp949(m_strText);
    const QRect need = fm.boundingRect(QRect(0, 0, kMaxTextWidth, 100000), Qt::TextWordWrap, text);
    // A text measuring 300 by 40 gives a window of 332 by 72. One only 90 wide is raised to 160
    // and gives 192, and an empty text still gets the height of one line.
    const int w = std::max(need.width(), kMinTextWidth) + 2 * kPad;
    const int h = std::max(need.height(), fm.height()) + 2 * kPad;
    // With no stretch set, a single pixel at the parent's top left corner stands in for it.
    const QRect served = m_served.isEmpty() && parentWidget() ? QRect(parentWidget()->mapToGlobal(QPoint(0, 0)), QSize(1, 1))
                                                                : m_served;
    const CZeRect at = WsViewerNear(ToZeRect(ScreenOf(this)), ToZeRect(served), w, h);
    setGeometry(at.left, at.top, at.Width(), at.Height());
}
