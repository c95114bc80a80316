#include "ui/message_box_qt.h"

#include "text/message_box.h"
#include "ui/qt_text.h"

#include <QAbstractButton>
#include <QApplication>
#include <QIcon>
#include <QMessageBox>

QString MessageBoxCaption() { return QStringLiteral("ZelStudy"); }

// The style may put icons on the standard buttons too; the boxes keep plain buttons.
static void DropButtonIcons(QMessageBox& box) {
    for (QAbstractButton* button : box.buttons()) button->setIcon(QIcon());
}

static int ShowQtMessageBox(const std::string& textCp949, unsigned type) {
    try {
        QMessageBox box(QApplication::activeWindow());
        box.setWindowTitle(MessageBoxCaption());
        box.setText(FromCp949(textCp949));
        // The program's boxes carry no icon: a plain text with OK, or a Yes/No question.
        box.setIcon(QMessageBox::NoIcon);
        if (type & MB_YESNO) {
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(QMessageBox::Yes);
            box.setEscapeButton(QMessageBox::No);
            DropButtonIcons(box);
            return box.exec() == QMessageBox::Yes ? IDYES : IDNO;
        }
        box.setStandardButtons(QMessageBox::Ok);
        DropButtonIcons(box);
        box.exec();
        return IDOK;
    } catch (...) {
        return (type & MB_YESNO) ? IDNO : IDOK;
    }
}

void InstallQtMessageBoxHandler() { SetMessageBoxHandler(&ShowQtMessageBox); }
