// The teacher's dialogs of the writing module: the marking dialog that puts G-checks and
// S-checks on a learner's draft (CWsTRevisionDlg2), the two entry dialogs, the editor of
// the grammar-check code list, and the feedback dialog. All are modal and run through
// ExecModal, so tests can script them.
#pragma once
#include "data/ws_records.h"
#include "modules/ws/gcheck_code_rules.h"
#include "settings/work_folder.h"

#include <QDialog>

#include <filesystem>
#include <string>

class CKsListCtrl;
class CZeRichEdit;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

// Where the grammar-check code list is read and written.
struct CWsCodeFolders {
    std::filesystem::path program; // beside the program, or share/zelstudy when installed
    std::filesystem::path user;
    bool installed = IsInstalled(); // edits then go to the user's copy only
};

// Template 242 "G-Check Code 설정": the whole text of GCheck.ini.
class CWsGCheckCodeDlg : public QDialog {
    Q_OBJECT
  public:
    explicit CWsGCheckCodeDlg(const CWsCodeFolders& folders, QWidget* parent = nullptr);
    QPlainTextEdit* Edit() const { return m_pEdit; }

  public slots:
    // Writes the text (replacing the file whole) and closes; a failed write is reported
    // and the editor stays open.
    void accept() override;

  private:
    CWsCodeFolders m_folders;
    QPlainTextEdit* m_pEdit = nullptr;
};

// Template 237 "G-Check Error": a code from the list and the suggested answer.
class CWsGCheckInputDlg : public QDialog {
    Q_OBJECT
  public:
    enum { IDC_ANSWER = 1066, IDC_CODES = 1078, IDC_SETUP = 1062 };
    CWsGCheckInputDlg(const CWsCodeFolders& folders, QWidget* parent = nullptr);

    std::string m_strCode;   // in: the code to preselect; out: the chosen code
    std::string m_strAnswer; // CP949
    CWsGCheckCodeArray m_codes;

    // Reads the code list and fills the combo box ("[code] label"); select picks the
    // entry of m_strCode (ignoring case, the last match).
    void FillCodes(bool select);
    // "G-Check 설정": runs the code editor and refills the list on OK.
    void EditCodes();
    QComboBox* Codes() const { return m_pCodes; }
    QLineEdit* Answer() const { return m_pAnswer; }
    // Puts the members into the controls and reads the code list (before running).
    void Prepare();

  public slots:
    void accept() override;

  private:
    CWsCodeFolders m_folders;
    QComboBox* m_pCodes = nullptr;
    QLineEdit* m_pAnswer = nullptr;
};

// Template 238 "S-Check Error": the comment and the suggested answer.
class CWsSCheckInputDlg : public QDialog {
    Q_OBJECT
  public:
    enum { IDC_COMMENT = 1059, IDC_ANSWER = 1066 };
    explicit CWsSCheckInputDlg(QWidget* parent = nullptr);
    std::string m_strComment;
    std::string m_strAnswer;
    QPlainTextEdit* Comment() const { return m_pComment; }
    QLineEdit* Answer() const { return m_pAnswer; }
    // Puts the members into the controls (before running).
    void Prepare();

  public slots:
    void accept() override;

  private:
    QPlainTextEdit* m_pComment = nullptr;
    QLineEdit* m_pAnswer = nullptr;
};

// Template 236: the marking dialog over a learner's composed draft.
class CWsTRevisionDlg2 : public QDialog {
    Q_OBJECT
  public:
    enum {
        IDC_TEXT = 1060,
        IDC_LIST = 1061,
        IDC_GCHECK = 1062,
        IDC_SCHECK = 1063,
        IDC_DELETE = 1064,
        IDC_CANCEL = 1065,
        IDC_SAVE = 1066
    };
    CWsTRevisionDlg2(CZeWsUFile& file, const CWsCodeFolders& folders, QWidget* parent = nullptr);

    // G-Check (kind 1) or S-Check (kind 2) on the text's selection.
    void AddCheck(int kind);
    void DeleteSelected();
    // Double-click on a row: edit its code or comment and answer.
    void EditRow(int row);
    // "&Save": asks, then stores the checks in the result record, stage 2, and closes.
    void Save();
    void FillCheckRow(int index);

    CZeRichEdit* Text() const { return m_pText; }
    CKsListCtrl* List() const { return m_pList; }
    const CWsRevision& Checks() const { return m_checks; }
    std::string m_strDraft;

  private:
    CZeWsUFile& m_file;
    CWsCodeFolders m_folders;
    CWsRevision m_checks;
    CZeRichEdit* m_pText = nullptr;
    CKsListCtrl* m_pList = nullptr;
};

// Template 240 "Feedback": the teacher's feedback text and score.
class CWsFeedbackDlg : public QDialog {
    Q_OBJECT
  public:
    enum { IDC_TEXT = 1076, IDC_SCORE = 1077, IDC_CANCEL = 1065 };
    explicit CWsFeedbackDlg(QWidget* parent = nullptr);
    std::string m_strFeedback;
    int m_nScore = 0;
    QPlainTextEdit* Feedback() const { return m_pText; }
    QLineEdit* Score() const { return m_pScore; }

  public slots:
    void accept() override;

  private:
    QPlainTextEdit* m_pText = nullptr;
    QLineEdit* m_pScore = nullptr;
};
