// Strip splitting and the four-state image button driven by real mouse events.
#include "resources/skin_bitmaps.h"
#include "ui/image_button.h"

#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Indexed by face, in the order of the strip. The four colours differ clearly, so one pixel is
// enough to tell which face was drawn.
const QColor kFaceColours[4] = {QColor(200, 0, 0), QColor(0, 200, 0), QColor(0, 0, 200), QColor(90, 90, 90)};

// A strip of four solid faces in the order normal, hover, pressed, disabled.
QImage MakeStrip(int width, int height, bool vertical) {
    // When the length is no multiple of four, the rows or columns left over at the end are not
    // filled. With 166 rows, 4 * 41 = 164 are painted and the last two belong to no face.
    QImage img(width, height, QImage::Format_RGB32);
    QPainter p(&img);
    for (int k = 0; k < 4; ++k) {
        const QRect r = vertical ? QRect(0, k * (height / 4), width, height / 4)
                                 : QRect(k * (width / 4), 0, width / 4, height);
        p.fillRect(r, kFaceColours[k]);
    }
    return img;
}

struct SplitCase {
    int width, height;
    bool vertical;
    int faceWidth, faceHeight;
};

// Runs the same strip through the free function SplitStrip and through a button, so that the two
// must agree on the size of a face and on the order.
class StripSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(StripSplit, GivesFourImagesOfAQuarter) {
    const SplitCase c = GetParam();
    const QImage strip = MakeStrip(c.width, c.height, c.vertical);
    const auto faces = SplitStrip(strip, c.vertical);
    for (int k = 0; k < 4; ++k) {
        // The size is asserted before the pixels are read, because the last-pixel check needs
        // coordinates that lie inside the face.
        ASSERT_EQ(faces[k].size(), QSize(c.faceWidth, c.faceHeight)) << "face " << k;
        // each face is cut from its own quarter of the strip
        EXPECT_EQ(faces[k].pixelColor(0, 0), kFaceColours[k]) << "face " << k;
        // The opposite corner catches a cut that starts in the right place but runs into the next
        // quarter.
        EXPECT_EQ(faces[k].pixelColor(c.faceWidth - 1, c.faceHeight - 1), kFaceColours[k]) << "face " << k;
    }
    CKsImgButton button;
    ASSERT_TRUE(button.SetStripBitmap(strip, c.vertical));
    EXPECT_EQ(button.GetImageSize(), QSize(c.faceWidth, c.faceHeight));
    EXPECT_EQ(button.GetFace(CKsImgButton::FacePressed).pixelColor(0, 0), kFaceColours[2]);
    EXPECT_EQ(button.GetFace(CKsImgButton::FaceDisabled).pixelColor(0, 0), kFaceColours[3]);
}

// The same 100 x 160 strip gives 100 x 40 faces when split downwards and 25 x 160 when split
// across. 166 / 4 is 41 with 2 rows over, and those rows are dropped.
INSTANTIATE_TEST_SUITE_P(Strips, StripSplit,
                         ::testing::Values(SplitCase{100, 160, true, 100, 40}, SplitCase{100, 160, false, 25, 160},
                                           SplitCase{126, 148, true, 126, 37}, SplitCase{41, 166, true, 41, 41}));

TEST(StripSplit, StripTooSmallForFourImagesIsRefused) {
    CKsImgButton button;
    // Split across, 3 / 4 is 0 pixels per face, so there is nothing to show and the strip is
    // refused. A null image is refused in the same way.
    EXPECT_FALSE(button.SetStripBitmap(MakeStrip(3, 40, false), false));
    EXPECT_FALSE(button.SetStripBitmap(QImage(), true));
    EXPECT_FALSE(button.LoadStrip(99999, true));  // no such resource
}

// A shown button with four solid faces at (10, 10) of a host window.
class ButtonFixture : public ::testing::Test {
protected:
    void SetUp() override {
        host.resize(200, 200);
        button = new CKsImgButton(&host, 1011);
        ASSERT_TRUE(button->SetStripBitmap(MakeStrip(40, 160, true), true));
        // The strip's 40 x 160 gives 40 x 40 faces, exactly the size of the button, so the face
        // fills it and any pixel inside shows the face colour.
        button->setGeometry(10, 10, 40, 40);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        // start from a known place away from the button (a move to where the pointer already
        // is produces no event)
        QTest::mouseMove(&host, QPoint(190, 190));
    }

    // Grabbing paints the button into a pixmap, so this checks what is drawn, not just the state.
    // (20, 20) is the middle of the 40 x 40 button.
    QColor Shown() const { return button->grab().toImage().pixelColor(20, 20); }

    QWidget host;
    // A child of host, which deletes it; the fixture must not do so as well.
    CKsImgButton* button = nullptr;
    const QPoint inside{20, 20};
    // Both points are in button coordinates. (120, 120) is (130, 130) in the host: off the button
    // but still inside the 200 x 200 window.
    const QPoint outside{120, 120};
};

TEST_F(ButtonFixture, PressLeaveReleaseShowsNormalAndGivesNoClick) {
    QSignalSpy clicks(button, &CKsImgButton::command);
    QTest::mouseMove(button, inside);
    QTest::mousePress(button, Qt::LeftButton, {}, inside);
    EXPECT_EQ(button->GetState(), CKsImgButton::StatePressed);
    EXPECT_EQ(Shown(), kFaceColours[2]);

    // The mouse button is still down here. Leaving takes the pressed look away, and the later
    // release outside must not count as a click.
    QTest::mouseMove(button, outside);
    EXPECT_EQ(button->GetState(), CKsImgButton::StateNormal);
    EXPECT_EQ(Shown(), kFaceColours[0]);

    QTest::mouseRelease(button, Qt::LeftButton, {}, outside);
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(button->GetState(), CKsImgButton::StateNormal);
    EXPECT_EQ(Shown(), kFaceColours[0]);
}

TEST_F(ButtonFixture, PressAndReleaseInsideClicksWithTheControlId) {
    QSignalSpy clicks(button, &CKsImgButton::command);
    QTest::mouseMove(button, inside);
    EXPECT_EQ(button->GetState(), CKsImgButton::StateHover);
    EXPECT_EQ(Shown(), kFaceColours[1]);
    QTest::mousePress(button, Qt::LeftButton, {}, inside);
    QTest::mouseRelease(button, Qt::LeftButton, {}, inside);
    // One press and release gives one signal, and its first argument is the control id passed to
    // the constructor.
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.at(0).at(0).toInt(), 1011);
    // still over the button after the release: hover again
    EXPECT_EQ(button->GetState(), CKsImgButton::StateHover);
}

TEST_F(ButtonFixture, HoverEndsWhenThePointerLeaves) {
    QTest::mouseMove(button, inside);
    EXPECT_EQ(button->GetState(), CKsImgButton::StateHover);
    // This move goes to the host, so the point is in host coordinates; the button covers 10..49
    // both ways and is left behind.
    QTest::mouseMove(&host, QPoint(150, 150));
    EXPECT_EQ(button->GetState(), CKsImgButton::StateNormal);
    EXPECT_EQ(Shown(), kFaceColours[0]);
}

TEST_F(ButtonFixture, HighlightShowsPressedEvenWhenDisabled) {
    button->EnableButton(false);
    EXPECT_EQ(button->GetState(), CKsImgButton::StateDisabled);
    EXPECT_EQ(Shown(), kFaceColours[3]);
    button->SetHighlight(true);
    // Highlight overrides the choice of face, so the check asks for CurrentFace. Once the
    // highlight is off, the disabled face returns without another call to EnableButton.
    EXPECT_EQ(button->CurrentFace(), CKsImgButton::FacePressed);
    EXPECT_EQ(Shown(), kFaceColours[2]);
    button->SetHighlight(false);
    EXPECT_EQ(Shown(), kFaceColours[3]);
    button->EnableButton(true);
    EXPECT_EQ(button->GetState(), CKsImgButton::StateNormal);
    EXPECT_EQ(Shown(), kFaceColours[0]);
}

TEST_F(ButtonFixture, DisabledButtonIgnoresTheMouse) {
    QSignalSpy clicks(button, &CKsImgButton::command);
    button->EnableButton(false);
    QTest::mouseClick(button, Qt::LeftButton, {}, inside);
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(button->GetState(), CKsImgButton::StateDisabled);
}

TEST_F(ButtonFixture, LosingTheFocusWhilePressedReturnsToNormal) {
    QWidget other(&host);
    other.setFocusPolicy(Qt::StrongFocus);
    other.setGeometry(100, 100, 20, 20);
    other.show();
    QTest::mousePress(button, Qt::LeftButton, {}, inside);
    ASSERT_EQ(button->GetState(), CKsImgButton::StatePressed);
    // Moving the focus to a sibling takes it from the pressed button without any mouse event, so
    // the state has to be reset by the loss of focus alone.
    other.setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(button->GetState(), CKsImgButton::StateNormal);
    // Ends the press begun above, so that the test does not leave the mouse button held down.
    QTest::mouseRelease(button, Qt::LeftButton, {}, outside);
}

TEST(ImageButton, FaceIsDrawnCentredInALargerButton) {
    CKsImgButton button;
    ASSERT_TRUE(button.SetStripBitmap(MakeStrip(20, 80, true), true));
    button.resize(40, 40);
    const QImage shot = button.grab().toImage();
    EXPECT_EQ(shot.pixelColor(10, 10), kFaceColours[0]);  // (40 - 20) / 2 = 10
    // The 20 x 20 face covers pixels 10 to 29 both ways, so (10, 10) and (29, 29) are its corners,
    // while (5, 5) lies in the border around it.
    EXPECT_EQ(shot.pixelColor(29, 29), kFaceColours[0]);
    EXPECT_NE(shot.pixelColor(5, 5), kFaceColours[0]);
}

TEST(ImageButton, LoadStripAtPlacesTheButtonWithTheSizeOfOneImage) {
    QWidget page;
    CKsImgButton button(&page, 1011);
    // One face is 168 / 4 = 42 high, and that size, not the strip's, becomes the size of the
    // button.
    ASSERT_TRUE(button.LoadStripAt(156, 450, 676, true));  // 41 x 168
    EXPECT_EQ(button.geometry(), QRect(450, 676, 41, 42));
    // LoadStrip exchanges the images only. The faces are now 126 x 37 while the button stays 41 x
    // 42, so image size and widget size may differ.
    ASSERT_TRUE(button.LoadStrip(140, true));  // 126 x 148: the geometry stays
    EXPECT_EQ(button.geometry(), QRect(450, 676, 41, 42));
    EXPECT_EQ(button.GetImageSize(), QSize(126, 37));
}

// A strip named by its number is decoded when it is first needed, and then shows the same
// faces as the strip decoded at once; an unknown number is refused at once.
TEST(ImageButton, ANamedStripGivesTheFacesOfTheDecodedStrip) {
    QWidget page;
    CKsImgButton button(&page, 1011);
    EXPECT_FALSE(button.LoadStripAt(99999, 1, 2, true));
    // The refused load leaves the button without a face, so asking for one gives a null image.
    EXPECT_TRUE(button.GetFace(CKsImgButton::FaceNormal).isNull());
    ASSERT_TRUE(button.LoadStripAt(139, 15, 34, true));
    // The strip split at once serves as the reference for what the button has to deliver later.
    const auto faces = LoadStripImages(139, true);
    for (int f = 0; f < 4; ++f) EXPECT_EQ(button.GetFace(f), faces[f]) << f;
    // Its first paint decodes it too.
    CKsImgButton other(&page, 1012);
    // A second button is used because the GetFace calls have already made the first one decode its
    // strip; here the grab is the first use.
    ASSERT_TRUE(other.LoadStripAt(139, 15, 70, true));
    // The button has the size of one face, so the whole grab can be compared with it. The
    // conversion removes any difference in pixel format, which would otherwise disturb the
    // comparison.
    const QImage shot = other.grab().toImage().convertToFormat(faces[0].format());
    EXPECT_EQ(shot, faces[0]);
}

}  // namespace
