#include "ui/modeless_dialog.h"

#include "ui/command_ids.h"
#include "ui/dialog.h"

#include <QCloseEvent>
#include <QKeyEvent>

CModelessDlg::CModelessDlg(int templateId, QWidget* parent) : QDialog(parent), m_nTemplateId(templateId) {
    setModal(false);
}

CModelessDlg::~CModelessDlg() = default;

int CModelessDlg::CreateModeless(QWidget* owner) {
    if (!m_bInitialised) {
        if (owner) setParent(owner, windowFlags() | Qt::Dialog);
        bool ok = false;
        try {
            ok = OnInitDialog();
        } catch (...) {
            ok = false;
        }
        if (!ok) return 0;
        m_bInitialised = true;
    }
    m_pOwner = owner;
    m_bOpen = true;
    show();
    repaint();
    return 1;
}

void CModelessDlg::NotifyOwnerClosed() {
    QWidget* owner = m_pOwner.data();
    if (!owner) return;
    // The notice carries a guarded pointer: a dialog deleted before the notice arrives is
    // never named by it.
    QPointer<CModelessDlg> self(this);
    QMetaObject::invokeMethod(
        owner,
        [owner, self]() {
            if (!self) return;
            try {
                if (auto* t = dynamic_cast<IZeMessageTarget*>(owner))
                    t->OnMessage(WM_MODELESS_CLOSED, 1, reinterpret_cast<qintptr>(self.data()));
            } catch (...) {
            }
        },
        Qt::QueuedConnection);
}

int CModelessDlg::DestroyIfOpen() {
    if (!m_bOpen) return 0;
    m_bOpen = false;
    hide();
    return 1;
}

void CModelessDlg::reject() { NotifyOwnerClosed(); }

void CModelessDlg::closeEvent(QCloseEvent* event) {
    event->ignore();
    NotifyOwnerClosed();
}

void CModelessDlg::keyPressEvent(QKeyEvent* event) {
    // Enter does not close a tool dialog; Escape is its Cancel.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

int CModelessHolder::Open(CModelessDlg* dialog, QWidget* owner) {
    Close();
    if (!dialog) return 0;
    if (!dialog->CreateModeless(owner)) {
        delete dialog;
        return 0;
    }
    m_pDlg = dialog;
    return 1;
}

void CModelessHolder::Close() {
    CModelessDlg* dlg = m_pDlg.data();
    m_pDlg = nullptr;
    if (!dlg) return;
    dlg->DestroyIfOpen();
    // Deleted once control is back in the event loop: the dialog may be in one of its own
    // handlers right now.
    dlg->deleteLater();
}

bool CModelessHolder::OnClosedNotice(qintptr lParam) {
    if (!m_pDlg || reinterpret_cast<qintptr>(m_pDlg.data()) != lParam) return false;
    Close();
    return true;
}
