// Dialogs: the blink settings dialog driven through the modal seam, and the Qt message box.
#include "ui/dialog.h"
#include "ui/message_box_qt.h"
#include "ui/twinkle_setup_dialog.h"

#include "settings/config.h"
#include "settings/ini_file.h"
#include "text/cp949.h"
#include "text/message_box.h"

#include <QApplication>
#include <QComboBox>
#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The literals here are UTF-8, while the message box takes its text in CP949.
std::string K(const char* utf8) { return Utf8ToCp949(utf8); }

class TwinkleDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep the folders of tests running side by side apart.
        dir = fs::temp_directory_path() / ("zel_twinkle_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run with the same name may have left, since one test checks that
        // the settings file does not exist.
        fs::remove_all(dir);
        fs::create_directories(dir);
        config.SetFiles(dir / "ZelStudy.ini", dir / "user.ini");
        // The four values differ from each other, so a test notices when two of the fields are
        // mixed up.
        config.m_nFirstTwinkleTime = 3;
        config.m_nSecondTwinkleTime = 2;
        config.m_nTwinkleRepeatCount = 4;
        config.m_nMoveTime = 1500;
    }
    void TearDown() override {
        // The hook is global. It is removed here and not in the test body, because TearDown also
        // runs after a failed ASSERT_.
        SetModalDialogHook(nullptr);
        fs::remove_all(dir);
    }
    fs::path dir;
    CConfig config;
};

TEST_F(TwinkleDialogTest, OpensWithEnglishFirstAndTheStoredTimings) {
    CTwinkleSetupDlg dlg(config);
    EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("깜박임 설정"));
    EXPECT_TRUE(dlg.EnglishFirstButton()->isChecked());
    EXPECT_EQ(dlg.EnglishFirstButton()->text(), QString::fromUtf8("영어 - 한글 순으로 보기"));
    EXPECT_EQ(dlg.KoreanFirstButton()->text(), QString::fromUtf8("한글 - 영어 순으로 보기"));
    // Entry i of a list stands for the value i + 1: the stored 3, 2 and 4 select entries 2, 1 and
    // 3, and entry 9 reads as ten.
    EXPECT_EQ(dlg.Combo(CTwinkleSetupDlg::IDC_FIRST_TIME)->currentIndex(), 2);
    EXPECT_EQ(dlg.Combo(CTwinkleSetupDlg::IDC_SECOND_TIME)->currentIndex(), 1);
    EXPECT_EQ(dlg.Combo(CTwinkleSetupDlg::IDC_REPEAT_COUNT)->currentIndex(), 3);
    // The count is asserted first because the last entry, 9, is read below.
    ASSERT_EQ(dlg.Combo(CTwinkleSetupDlg::IDC_REPEAT_COUNT)->count(), 10);
    EXPECT_EQ(dlg.Combo(CTwinkleSetupDlg::IDC_FIRST_TIME)->itemText(0), QString::fromUtf8("1초"));
    EXPECT_EQ(dlg.Combo(CTwinkleSetupDlg::IDC_FIRST_TIME)->itemText(9), QString::fromUtf8("10초"));
    EXPECT_EQ(dlg.Combo(CTwinkleSetupDlg::IDC_REPEAT_COUNT)->itemText(9), QString::fromUtf8("10회"));
    dlg.show();
    dlg.grab().save(QStringLiteral("/tmp/ui_dialog_twinkle.png"));
}

TEST_F(TwinkleDialogTest, OkStoresTheTimingsAndTheOrderIsForThisRunOnly) {
    // Plays the user. ExecModal calls it with the dialog already built, and what it returns
    // becomes the result of ExecModal, so no window has to be operated.
    SetModalDialogHook([](QDialog& d) {
        // The cast holds because this test passes no other kind of dialog to ExecModal while the
        // hook is set.
        auto& dlg = static_cast<CTwinkleSetupDlg&>(d);
        dlg.KoreanFirstButton()->setChecked(true);
        // Entries 4, 9 and 0 must be stored as 5, 10 and 1.
        dlg.Combo(CTwinkleSetupDlg::IDC_FIRST_TIME)->setCurrentIndex(4);
        dlg.Combo(CTwinkleSetupDlg::IDC_SECOND_TIME)->setCurrentIndex(9);
        dlg.Combo(CTwinkleSetupDlg::IDC_REPEAT_COUNT)->setCurrentIndex(0);
        dlg.accept();
        return dlg.result();
    });
    CTwinkleSetupDlg dlg(config);
    ASSERT_EQ(ExecModal(dlg), QDialog::Accepted);
    EXPECT_EQ(dlg.m_bEnglishFirst, 0);
    EXPECT_EQ(config.m_nFirstTwinkleTime, 5);
    EXPECT_EQ(config.m_nSecondTwinkleTime, 10);
    EXPECT_EQ(config.m_nTwinkleRepeatCount, 1);
    EXPECT_EQ(config.m_nMoveTime, 1500);
    // Written to the settings file, MoveTime included.
    CKsIniFile ini;
    // A separate reader opens the file, so these checks cover what was written to disk and not
    // only the values held in config.
    ini.SetFile((dir / "ZelStudy.ini").string());
    const struct {
        const char* key;
        int value;
    } keys[] = {{"FirstTwinkleTime", 5}, {"SecondTwinkleTime", 10}, {"TwinkleRepeatCount", 1}, {"MoveTime", 1500}};
    for (const auto& k : keys) {
        // Starts at a value that is not in the table, so a read that leaves v alone cannot pass.
        int v = -1;
        EXPECT_TRUE(ini.GetInt(v, "Settings", k.key)) << k.key;
        EXPECT_EQ(v, k.value) << k.key;
    }
    // Next time it opens English first again.
    CTwinkleSetupDlg again(config);
    EXPECT_TRUE(again.EnglishFirstButton()->isChecked());
    EXPECT_EQ(again.m_bEnglishFirst, 1);
}

TEST_F(TwinkleDialogTest, AValueOutsideTheListIsKeptNotZeroed) {
    // The lists cover 1 to 10, so 0 and 11 match no entry and nothing is selected. The 11 is the
    // telling case: storing -1 + 1 on OK would turn it into 0, while a stored 0 would look the
    // same either way.
    config.m_nFirstTwinkleTime = 0;
    config.m_nSecondTwinkleTime = 11;
    CTwinkleSetupDlg dlg(config);
    EXPECT_EQ(dlg.Combo(CTwinkleSetupDlg::IDC_FIRST_TIME)->currentIndex(), -1);
    EXPECT_EQ(dlg.Combo(CTwinkleSetupDlg::IDC_SECOND_TIME)->currentIndex(), -1);
    dlg.accept();
    EXPECT_EQ(config.m_nFirstTwinkleTime, 0);
    EXPECT_EQ(config.m_nSecondTwinkleTime, 11);
    EXPECT_EQ(config.m_nTwinkleRepeatCount, 4);
}

TEST_F(TwinkleDialogTest, CancelChangesNothing) {
    CTwinkleSetupDlg dlg(config);
    dlg.Combo(CTwinkleSetupDlg::IDC_FIRST_TIME)->setCurrentIndex(9);
    dlg.reject();
    EXPECT_EQ(config.m_nFirstTwinkleTime, 3);
    // Cancel writes no file at all, and neither does opening the dialog.
    EXPECT_FALSE(fs::exists(dir / "ZelStudy.ini"));
}

TEST(QtMessageBox, ShowsTheKoreanTextAndAnswersWithTheButtonPressed) {
    InstallQtMessageBoxHandler();
    const struct {
        unsigned type;
        QMessageBox::StandardButton press;
        int answer;
    } cases[] = {{MB_OK, QMessageBox::Ok, IDOK}, {MB_YESNO, QMessageBox::Yes, IDYES}, {MB_YESNO, QMessageBox::No, IDNO}};
    for (const auto& c : cases) {
        QString seenText, seenTitle;
        int buttons = 0;
        // Starts as true so that the test fails if the box is never inspected.
        bool iconShown = true;
        // Queued before the call below, which blocks until the box is answered; the timer then
        // fires inside the box's own event loop. The locals captured by reference are still alive,
        // because that call has not yet returned.
        QTimer::singleShot(0, [&] {
            // MessageBox hands out no pointer to its window, so the box is found as the active
            // modal widget.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            seenText = box->text();
            seenTitle = box->windowTitle();
            buttons = static_cast<int>(box->buttons().size());
            iconShown = box->icon() != QMessageBox::NoIcon || !box->iconPixmap().isNull();
            for (QAbstractButton* b : box->buttons()) iconShown = iconShown || !b->icon().isNull();
            // The click ends the box, so everything the checks need has been copied out before it.
            box->button(c.press)->click();
        });
        EXPECT_EQ(MessageBox(K("결과전송 실패"), c.type), c.answer);
        EXPECT_EQ(seenText, QString::fromUtf8("결과전송 실패"));
        EXPECT_EQ(seenTitle, QStringLiteral("ZelStudy"));
        EXPECT_EQ(buttons, c.type == MB_YESNO ? 2 : 1);
        EXPECT_FALSE(iconShown) << "no icon on OK boxes nor on Yes/No questions";
    }
    // The handler is global too, and is taken out again for the tests that follow.
    SetMessageBoxHandler(nullptr);
}

}  // namespace
