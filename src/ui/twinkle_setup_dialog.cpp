/*
 * Builds a modal dialog for the display order and three numbers from 1 to 10, and writes the
 * numbers back to the settings on OK. Values pass from CConfig to the selection members, then to
 * the controls through UpdateData(false); accept() takes the same way back with UpdateData(true).
 * Lists count from 0 and the settings from 1, so each crossing shifts by one. Cancel leaves the
 * settings as they were.
 */
#include "ui/twinkle_setup_dialog.h"

#include "settings/config.h"
#include "text/strutil.h"
#include "ui/qt_text.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// A stored value 1..10 is selection value - 1; anything else leaves no selection.
int SelectionFor(int value) { return value >= 1 && value <= 10 ? value - 1 : -1; }

// Item i - 1 shows the number i, which is the mapping SelectionFor and accept() rely on. The
// object name carries the control id, such as "combo1083".
QComboBox* MakeCombo(QWidget* parent, const char* unitUtf8, int id) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("combo%1").arg(id));
    for (int i = 1; i <= 10; ++i) box->addItem(FromCp949(StrFormat("%d", i) + Cp949(unitUtf8)));
    return box;
}
}  // namespace

CTwinkleSetupDlg::CTwinkleSetupDlg(CConfig& config, QWidget* parent) : QDialog(parent), m_pConfig(&config) {
    setWindowTitle(FromCp949(Cp949("깜박임 설정")));
    setModal(true);
    // Taken before the controls exist; the UpdateData(false) at the end of the constructor puts
    // these selections on screen and needs all the controls built.
    m_nFirstSel = SelectionFor(m_pConfig->m_nFirstTwinkleTime);
    m_nSecondSel = SelectionFor(m_pConfig->m_nSecondTwinkleTime);
    m_nRepeatSel = SelectionFor(m_pConfig->m_nTwinkleRepeatCount);

    auto* layout = new QVBoxLayout(this);
    m_pEnglish = new QRadioButton(FromCp949(Cp949("영어 - 한글 순으로 보기")), this);
    m_pKorean = new QRadioButton(FromCp949(Cp949("한글 - 영어 순으로 보기")), this);
    m_pEnglish->setObjectName(QStringLiteral("radio1082"));
    m_pKorean->setObjectName(QStringLiteral("radio1081"));
    auto* group = new QButtonGroup(this);
    group->addButton(m_pEnglish, IDC_ENGLISH_FIRST);
    group->addButton(m_pKorean, IDC_KOREAN_FIRST);
    layout->addWidget(m_pEnglish);
    layout->addWidget(m_pKorean);

    auto* form = new QFormLayout();
    m_pFirst = MakeCombo(this, "초", IDC_FIRST_TIME);
    m_pSecond = MakeCombo(this, "초", IDC_SECOND_TIME);
    m_pRepeat = MakeCombo(this, "회", IDC_REPEAT_COUNT);
    form->addRow(FromCp949(Cp949("먼저보기 시간 :")), m_pFirst);
    form->addRow(FromCp949(Cp949("나중보기 시간 :")), m_pSecond);
    form->addRow(FromCp949(Cp949("전체 반복횟수 :")), m_pRepeat);
    layout->addLayout(form);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &CTwinkleSetupDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CTwinkleSetupDlg::reject);
    layout->addWidget(buttons);

    UpdateData(false);
}

QComboBox* CTwinkleSetupDlg::Combo(int id) const {
    switch (id) {
    case IDC_FIRST_TIME: return m_pFirst;
    case IDC_SECOND_TIME: return m_pSecond;
    case IDC_REPEAT_COUNT: return m_pRepeat;
    // The radio button ids, 1081 and 1082, also end here.
    default: return nullptr;
    }
}

// Moves values between members and controls only; the settings are not touched, so a caller can
// read the choice without storing it.
void CTwinkleSetupDlg::UpdateData(bool save) {
    if (save) {
        m_bEnglishFirst = m_pEnglish->isChecked() ? 1 : 0;
        m_nFirstSel = m_pFirst->currentIndex();
        m_nSecondSel = m_pSecond->currentIndex();
        m_nRepeatSel = m_pRepeat->currentIndex();
    } else {
        (m_bEnglishFirst ? m_pEnglish : m_pKorean)->setChecked(true);
        // An index of -1 shows the list with nothing selected, and currentIndex() gives -1 back if
        // the learner leaves it so.
        m_pFirst->setCurrentIndex(m_nFirstSel);
        m_pSecond->setCurrentIndex(m_nSecondSel);
        m_pRepeat->setCurrentIndex(m_nRepeatSel);
    }
}

// The third item has index 2 and is stored as 3. The language order is not stored; it stays in
// m_bEnglishFirst for whoever opened the dialog.
void CTwinkleSetupDlg::accept() {
    try {
        UpdateData(true);
        // A list left without a selection keeps its stored value: storing 0 would make
        // blinking stand still.
        if (m_nFirstSel >= 0) m_pConfig->m_nFirstTwinkleTime = m_nFirstSel + 1;
        if (m_nSecondSel >= 0) m_pConfig->m_nSecondTwinkleTime = m_nSecondSel + 1;
        if (m_nRepeatSel >= 0) m_pConfig->m_nTwinkleRepeatCount = m_nRepeatSel + 1;
        m_pConfig->Save();
    } catch (...) {
    }
    // Outside the try block, so the dialog closes as accepted even when saving throws, and no
    // exception leaves the slot into Qt.
    QDialog::accept();
}
