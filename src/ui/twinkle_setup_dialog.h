// CTwinkleSetupDlg: the blink settings asked before the word list blinks: which language
// comes first (for this run of blinking only) and the three timings, which OK stores in
// the settings file.
#pragma once
#include <QDialog>

class CConfig;
class QComboBox;
class QRadioButton;

class CTwinkleSetupDlg : public QDialog {
    Q_OBJECT
public:
    // Control ids of the dialog.
    enum : int { IDC_KOREAN_FIRST = 1081, IDC_ENGLISH_FIRST = 1082, IDC_FIRST_TIME = 1083,
                 IDC_SECOND_TIME = 1084, IDC_REPEAT_COUNT = 1085 };

    // Reads the current settings from config, where OK stores them.
    explicit CTwinkleSetupDlg(CConfig& config, QWidget* parent = nullptr);

    // 1: English first; 0: Korean first. 1 whenever the dialog opens.
    int m_bEnglishFirst = 1;
    // Combo selections 0..9, -1 for none (a stored value outside 1..10).
    int m_nFirstSel = -1;
    int m_nSecondSel = -1;
    int m_nRepeatSel = -1;

    // The dialog's controls (for the scripted modal runs of the tests).
    QRadioButton* EnglishFirstButton() const { return m_pEnglish; }
    QRadioButton* KoreanFirstButton() const { return m_pKorean; }
    QComboBox* Combo(int id) const;

    // Control exchange: save true reads the controls into the members.
    void UpdateData(bool save);

public slots:
    void accept() override;

private:
    CConfig* m_pConfig;
    QRadioButton* m_pEnglish = nullptr;
    QRadioButton* m_pKorean = nullptr;
    QComboBox* m_pFirst = nullptr;
    QComboBox* m_pSecond = nullptr;
    QComboBox* m_pRepeat = nullptr;
};
