// Where the recording pages put their buttons. Every row of the table is one button as
// the page's design places it: the top-left corner in the page's client area and the size
// of one face of its bitmap. The pages sit at (151, 27) of the main window, so a learner
// clicking at the design's place plus that origin must hit the button.
#include "modules/ss/ss_sheet.h"
#include "modules/vs/vs_sheet.h"
#include "modules/ws/ws_rec_page.h"
#include "modules/ws/ws_sheet.h"
#include "test_main_window.h"
#include "ui/image_button.h"
#include "ui/page.h"
#include "ui/rec_page.h"

#include <gtest/gtest.h>


#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

// Rectangles and points in failure messages as numbers.
static void PrintTo(const QRect& r, std::ostream* os) {
    *os << "(" << r.x() << ", " << r.y() << ") " << r.width() << " x " << r.height();
}
// These printers sit in the global namespace because gtest finds PrintTo through the namespace of
// the printed type, and QRect and QPoint are global.
static void PrintTo(const QPoint& p, std::ostream* os) { *os << "(" << p.x() << ", " << p.y() << ")"; }

namespace {

struct ButtonPlace {
    int id;
    QRect rect; // page-client coordinates
};

// One recording page to check. The sheet is given as a factory, not an object, because the table
// is shared while each test needs a sheet made on its own main window.
struct RecPageCase {
    std::string name;
    std::function<std::unique_ptr<CZeSheet>(CZeServices&)> makeSheet;
    // Handed to GetPage once CreatePages has succeeded, so it must follow the sheet's own page
    // order.
    int pageIndex;
    std::vector<ButtonPlace> buttons;
};

// In the same namespace as RecPageCase so that gtest finds it; otherwise a failure would show the
// parameter as raw bytes.
void PrintTo(const RecPageCase& c, std::ostream* os) {
    *os << c.name << " recording page";
}

// Faces of the 41 x 164 strips are 41 x 41, those of the 41 x 168 strips 41 x 42.
const std::vector<RecPageCase>& Cases() {
    // Built on the first call, so the table is ready whenever the suite asks for its parameters.
    // It holds only plain values and factories; no widget is created here.
    static const std::vector<RecPageCase> cases = {
        {"VS",
         [](CZeServices& services) { return std::make_unique<CVsSheet>(services); },
         2,
         {
             {CRecPage::IDC_READ, QRect(317, 678, 41, 41)},     // 189
             {CRecPage::IDC_REC, QRect(371, 678, 41, 41)},      // 190
             {CRecPage::IDC_PREV, QRect(425, 678, 41, 41)},     // 188
             {CRecPage::IDC_NEXT, QRect(477, 678, 41, 41)},     // 185
             {CRecPage::IDC_AUTO, QRect(532, 678, 41, 41)},     // 184
             {CRecPage::IDC_COMPLETE, QRect(585, 678, 41, 42)}, // 260
             {CRecPage::IDC_PLAY, QRect(680, 678, 41, 42)},     // 187
             {CRecPage::IDC_PAUSE, QRect(731, 678, 41, 42)},    // 186
             {CRecPage::IDC_STOP, QRect(783, 678, 41, 42)},     // 183
         }},
        {"WS",
         [](CZeServices& services) { return std::make_unique<CWsSheet>(services); },
         3,
         {
             {CRecPage::IDC_REC, QRect(39, 674, 41, 42)},                  // 305
             {CWsRecPage::IDC_SHOW_TEXT, QRect(241, 677, 66, 36)},         // 306
             {CWsRecPage::IDC_TEACHER_REVISION, QRect(364, 677, 137, 38)}, // 300
             {CRecPage::IDC_COMPLETE, QRect(568, 674, 41, 42)},            // 302
             {CRecPage::IDC_PLAY, QRect(682, 674, 41, 42)},                // 304
             {CRecPage::IDC_PAUSE, QRect(733, 674, 41, 42)},               // 303
             {CRecPage::IDC_STOP, QRect(785, 674, 41, 42)},                // 301
         }},
        {"SS",
         [](CZeServices& services) { return std::make_unique<CSsSheet>(services); },
         3,
         {
             {CRecPage::IDC_READ, QRect(233, 678, 41, 41)},     // 189
             {CRecPage::IDC_REC, QRect(288, 678, 41, 42)},      // 272
             {CRecPage::IDC_PREV, QRect(340, 678, 41, 41)},     // 271
             {CRecPage::IDC_NEXT, QRect(390, 678, 41, 41)},     // 268
             {CRecPage::IDC_AUTO, QRect(444, 678, 42, 42)},     // 266
             {CRecPage::IDC_COMPLETE, QRect(625, 678, 41, 42)}, // 267
             {CRecPage::IDC_PLAY, QRect(681, 678, 41, 42)},     // 270
             {CRecPage::IDC_PAUSE, QRect(732, 678, 41, 42)},    // 269
             {CRecPage::IDC_STOP, QRect(784, 678, 41, 42)},     // 264
         }},
    };
    return cases;
}

// Used both to place the pages and to work out the expected window positions, so changing it moves
// both sides of the comparison together.
const QPoint kPageOrigin(151, 27);

class RecButtons : public ::testing::TestWithParam<RecPageCase> {
protected:
    // Makes a new window and sheet for each test. A failed ASSERT here keeps the test body from
    // running, so the tests can use page without checking it.
    void SetUp() override {
        sheet = GetParam().makeSheet(main);
        ASSERT_EQ(sheet->CreatePages(&main.m_widget, QRect(kPageOrigin, QSize(864, 732))), 1);
        page = sheet->GetPage(GetParam().pageIndex);
        ASSERT_NE(page, nullptr);
    }
    // Declared before sheet so that it is destroyed after it: the sheet is built on this object
    // and its pages on m_widget.
    CTestMainWindow main;
    std::unique_ptr<CZeSheet> sheet;
    // Borrowed from the sheet and not deleted here.
    CZePage* page = nullptr;
};

} // namespace

TEST_P(RecButtons, EveryButtonHasTheRectangleOfTheDesign) {
    for (const ButtonPlace& place : GetParam().buttons) {
        // The cast yields null for a missing id as well as for a control of another class, so the
        // next check catches both.
        auto* button = dynamic_cast<CKsImgButton*>(page->GetDlgItem(place.id));
        ASSERT_NE(button, nullptr) << "button " << place.id;
        EXPECT_EQ(button->geometry(), place.rect) << "button " << place.id;
        // Checks the whole chain of parents, not just the offset in the page: READ of VS at (317,
        // 678) must land at (468, 705) in the window.
        EXPECT_EQ(button->mapTo(&main.m_widget, QPoint(0, 0)), place.rect.topLeft() + kPageOrigin)
            << "button " << place.id;
        EXPECT_TRUE(page->rect().contains(button->geometry())) << "button " << place.id;
    }
}

// Compares the real widgets, each pair once. Rectangles that merely touch do not intersect, so
// buttons may stand edge to edge.
TEST_P(RecButtons, NoTwoButtonsOverlap) {
    const auto& buttons = GetParam().buttons;
    for (size_t i = 0; i < buttons.size(); ++i)
        for (size_t j = i + 1; j < buttons.size(); ++j) {
            QWidget* a = page->GetDlgItem(buttons[i].id);
            QWidget* b = page->GetDlgItem(buttons[j].id);
            ASSERT_TRUE(a && b);
            EXPECT_FALSE(a->geometry().intersects(b->geometry())) << buttons[i].id << " and " << buttons[j].id;
        }
}

TEST_P(RecButtons, AClickAtTheDesignedPlaceReachesTheButton) {
    // childAt passes over hidden widgets, so the page has to be shown before the lookup.
    main.m_widget.show();
    page->ShowDialog(1);
    for (const ButtonPlace& place : GetParam().buttons) {
        // For READ of VS the centre is (337, 698), which gives (488, 725) in the window.
        const QPoint inWindow = kPageOrigin + place.rect.center();
        QWidget* hit = main.m_widget.childAt(inWindow);
        // childAt returns the topmost widget, so a label or panel lying over the button fails here
        // even when the button's own rectangle is right.
        EXPECT_EQ(hit, page->GetDlgItem(place.id)) << "button " << place.id << " at " << inWindow.x() << ","
                                                   << inWindow.y();
    }
    page->ShowDialog(0);
}

// The case name becomes the end of the test name, as in
// RecordingPages/RecButtons.NoTwoButtonsOverlap/VS, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(RecordingPages, RecButtons, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<RecPageCase>& info) { return info.param.name; });
