// CModelessDlg: a floating tool dialog that a page opens. Its close box and Escape do not
// destroy it: they ask the owner (WM_MODELESS_CLOSED, posted) to destroy it.
// CModelessHolder: what an owner keeps per dialog; it acts on a close notice only when the
// notice names the dialog it holds right now.
#pragma once
#include <QDialog>
#include <QPointer>

class CModelessDlg : public QDialog {
    Q_OBJECT
public:
    CModelessDlg(int templateId, QWidget* parent);
    ~CModelessDlg() override;

    // Shows the dialog as an owned window of owner; returns 0 when its own
    // initialisation fails.
    int CreateModeless(QWidget* owner);
    // Posts WM_MODELESS_CLOSED (wParam 1, lParam this dialog) to the owner.
    void NotifyOwnerClosed();
    // Hides and retires the window when it is open; 0 when it was not.
    int DestroyIfOpen();
    bool IsOpen() const { return m_bOpen; }

    int m_nTemplateId;
    QPointer<QWidget> m_pOwner;

protected:
    // The dialog's own initialisation (controls); false fails CreateModeless.
    virtual bool OnInitDialog() { return true; }
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_bOpen = false;
    bool m_bInitialised = false;
};

class CModelessHolder {
public:
    CModelessHolder() = default;
    ~CModelessHolder() { Close(); }
    CModelessHolder(const CModelessHolder&) = delete;
    CModelessHolder& operator=(const CModelessHolder&) = delete;

    // Closes the dialog held now, then opens dialog (taking ownership) with owner.
    // Returns 0 and deletes dialog when it cannot be created.
    int Open(CModelessDlg* dialog, QWidget* owner);
    // Destroys and deletes the held dialog, if any.
    void Close();
    // A close notice: acted on only when lParam names the held dialog. True when it did.
    bool OnClosedNotice(qintptr lParam);
    CModelessDlg* Get() const { return m_pDlg.data(); }

private:
    QPointer<CModelessDlg> m_pDlg;
};
