// The bitmap slider: geometry, clamping, keys and the posted notices.
#include "ui/bitmap_slider.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QImage Solid(int w, int h, QColor c) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// A slider with a 91 x 12 track and a 12 x 12 thumb (the volume slider's sizes), or the
// vertical equivalent.
void Load(CBitmapSlider& s, bool vertical, int trackLen = 91, int thumb = 12) {
    // The orientation chooses the shape of both images: 91 x 12 lies flat, while a vertical slider
    // gets a 12 x 91 track and a thumb whose length runs down it.
    s.SetVertical(vertical);
    const QImage track = vertical ? Solid(12, trackLen, Qt::darkBlue) : Solid(trackLen, 12, Qt::darkBlue);
    // ASSERT_ macros return from the function they stand in, so a refused image ends Load but not
    // the test that called it.
    ASSERT_TRUE(s.SetChannelImages(track, Solid(track.width(), track.height(), Qt::cyan), false, QColor()));
    ASSERT_TRUE(s.SetThumbImages(vertical ? Solid(12, thumb, Qt::white) : Solid(thumb, 12, Qt::white),
                                 QImage(), false, QColor()));
}

// One row of the table: the track and thumb lengths run along the direction of travel, and so do
// the margins. The fields are filled by position, so a new field has to be added to each row as
// well.
struct GeometryCase {
    bool vertical;
    int trackLen, thumb, marginStart, marginEnd, min, max;
    int pos, pixel;  // PosToPixel(pos) == pixel
};

class SliderGeometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(SliderGeometry, PositionToPixel) {
    const GeometryCase c = GetParam();
    CBitmapSlider s;
    Load(s, c.vertical, c.trackLen, c.thumb);
    s.SetMargin(c.marginStart, c.marginEnd);
    s.SetRange(c.min, c.max);
    EXPECT_EQ(s.PosToPixel(c.pos), c.pixel);
}

// The thumb's centre travels over length - margins - thumb. With margins 5 and 3 that is 91 - 8 -
// 12 = 71 pixels, so position 100 lands on 5 + 71 + 6 = 82. An odd thumb is halved by integer
// division: 11 gives 5, and 5 + (397 - 11) = 391. The range 10..20 shows that the minimum is
// subtracted first: 15 is halfway, as 50 is in 0..100.
INSTANTIATE_TEST_SUITE_P(
    Table, SliderGeometry,
    ::testing::Values(
        // start of the track: start margin plus half a thumb
        GeometryCase{false, 91, 12, 0, 0, 0, 100, 0, 6},
        // end of the usable track: length - end margin - half a thumb
        GeometryCase{false, 91, 12, 0, 0, 0, 100, 100, 85},
        GeometryCase{false, 91, 12, 0, 0, 0, 100, 50, 45},  // 6 + trunc(39.5)
        GeometryCase{false, 91, 12, 5, 3, 0, 100, 0, 11},
        GeometryCase{false, 91, 12, 5, 3, 0, 100, 100, 82},
        GeometryCase{false, 91, 12, 5, 3, 0, 100, 33, 34},  // 5 + trunc(23.43) + 6
        GeometryCase{true, 91, 12, 0, 0, 0, 100, 100, 85},
        GeometryCase{false, 397, 11, 0, 0, 0, 60000, 0, 5},
        GeometryCase{false, 397, 11, 0, 0, 0, 60000, 60000, 391},
        GeometryCase{false, 91, 12, 0, 0, 10, 20, 15, 45}));

// The way back truncates too, so a round trip can lose one: position 50 is drawn at pixel 45, and
// (45 - 6) * 100 / 79 = 49.4 reads as 49. Pixel 0 gives -600 / 79 = -7.6, cut towards zero to -7,
// which shows that PixelToPos itself does not clamp.
TEST(SliderGeometry, PixelToPosition) {
    CBitmapSlider s;
    Load(s, false);
    s.SetRange(0, 100);
    const struct {
        int pixel, pos;
    } cases[] = {{6, 0}, {85, 100}, {45, 49}, {7, 1}, {0, -7}};
    for (const auto& c : cases) EXPECT_EQ(s.PixelToPos(c.pixel), c.pos) << "pixel " << c.pixel;
}

TEST(SliderRange, SetPosStoresTheNearestEnd) {
    CBitmapSlider s;
    Load(s, false);
    const struct {
        int min, max, pos, expected;
    } cases[] = {{0, 100, -5, 0}, {0, 100, 150, 100}, {0, 100, 42, 42}, {10, 20, 5, 10}, {10, 20, 21, 20}};
    for (const auto& c : cases) {
        // The range goes first, because SetPos clamps against the range in force. The slider is
        // shared by the rows, so each row must replace the range of the one before.
        s.SetRange(c.min, c.max);
        s.SetPos(c.pos);
        EXPECT_EQ(s.GetPos(), c.expected) << c.min << ".." << c.max << " pos " << c.pos;
    }
}

TEST(SliderRange, ZeroRangePutsTheThumbAtTheStartAndReadsMin) {
    CBitmapSlider s;
    Load(s, false);
    s.SetMargin(4, 2);
    // An empty range (50..50) and a reversed one (100..0) are treated alike: there is no span to
    // divide by, and the position reads as min whatever was set.
    for (auto [min, max] : {std::pair{50, 50}, std::pair{100, 0}}) {
        s.SetRange(min, max);
        s.SetPos(70);
        EXPECT_EQ(s.GetPos(), min);
        // Start margin 4 plus half of the 12 pixel thumb, regardless of the position asked for.
        EXPECT_EQ(s.PosToPixel(70), 4 + 6);
        EXPECT_EQ(s.PixelToPos(60), min);
    }
    // keys keep it at min too
    s.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));
    s.setFocus();
    QSignalSpy moved(&s, &CBitmapSlider::sliderMoved);
    QTest::keyClick(&s, Qt::Key_End);
    QTest::keyClick(&s, Qt::Key_PageDown);
    QCoreApplication::processEvents();
    // A key that cannot move the thumb still posts its notice, so two presses give two.
    ASSERT_EQ(moved.count(), 2);
    EXPECT_EQ(moved.at(1).at(1).toInt(), 100);  // the last range was 100..0: min is 100
    (void)s.grab();                              // painting with a zero range is safe
}

// Shares a shown and focused horizontal slider with range 0..100 and page size 10. The control id
// 1048 is what the tests expect to find in the notices.
class SliderKeys : public ::testing::Test {
protected:
    void SetUp() override {
        Load(s, false);
        s.SetDlgCtrlID(1048);
        s.SetRange(0, 100);
        s.SetPageSize(10);
        s.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));
        s.setFocus();
    }
    // Presses key from position start; returns the posted position (-1 for none).
    int Press(int start, Qt::Key key) {
        // The start position is set by code before the spy exists, so the notice counted below
        // should come from the key alone. An extra one in the queue would make the count 2 and the
        // result -1.
        s.SetPos(start);
        QSignalSpy moved(&s, &CBitmapSlider::sliderMoved);
        QTest::keyClick(&s, key);
        EXPECT_EQ(moved.count(), 0) << "the notice is posted, not sent";
        // Delivers the queued notice; before this call the spy has nothing to show.
        QCoreApplication::processEvents();
        // -1 lies outside the range 0..100, so it cannot match an expected position in the table.
        if (moved.count() != 1) return -1;
        EXPECT_EQ(moved.at(0).at(0).toInt(), 1048);
        return moved.at(0).at(1).toInt();
    }
    CBitmapSlider s;
};

// Home, End, the page keys and the arrows, with the ends of the range included: 95 + 10 is clamped
// to 100 and 5 - 10 to 0. The last two rows press an arrow against the end, where the position
// stays put but a notice is still due, since Press would otherwise return -1.
TEST_F(SliderKeys, KeysMoveAndClampBeforePosting) {
    const struct {
        int start;
        Qt::Key key;
        int expected;
    } cases[] = {
        {50, Qt::Key_PageUp, 40},  {50, Qt::Key_PageDown, 60}, {95, Qt::Key_PageDown, 100},
        {5, Qt::Key_PageUp, 0},    {50, Qt::Key_End, 100},     {50, Qt::Key_Home, 0},
        {50, Qt::Key_Right, 51},   {50, Qt::Key_Down, 51},     {50, Qt::Key_Left, 49},
        {50, Qt::Key_Up, 49},      {0, Qt::Key_Left, 0},       {100, Qt::Key_Right, 100},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Press(c.start, c.key), c.expected) << "from " << c.start << " key " << c.key;
        // The slider's own position must agree with the one carried by the notice.
        EXPECT_EQ(s.GetPos(), c.expected);
    }
}

TEST_F(SliderKeys, DisabledSliderIgnoresKeys) {
    s.Enable(false);
    // Disabling blocks the keys, not the program: SetPos still takes effect here, which is what
    // the last check relies on.
    s.SetPos(50);
    QSignalSpy moved(&s, &CBitmapSlider::sliderMoved);
    QTest::keyClick(&s, Qt::Key_End);
    QCoreApplication::processEvents();
    EXPECT_EQ(moved.count(), 0);
    EXPECT_EQ(s.GetPos(), 50);
}

TEST_F(SliderKeys, DraggingPostsMovingThenMovedOnRelease) {
    QSignalSpy messages(&s, &CBitmapSlider::sliderMessage);
    s.SetPos(0);
    // take the thumb 3 pixels right of its centre (6): the grab offset is kept
    QTest::mousePress(&s, Qt::LeftButton, {}, QPoint(9, 6));
    // The grab offset is 9 - 6 = 3, so the pointer at 48 puts the centre at 45, and (45 - 6) * 100
    // / 79 gives 49.
    QTest::mouseMove(&s, QPoint(48, 6));  // thumb centre 45
    EXPECT_EQ(s.GetPos(), 49);
    QTest::mouseMove(&s, QPoint(200, 6));  // clamped to the end of the track
    EXPECT_EQ(s.GetPos(), 100);
    QTest::mouseRelease(&s, Qt::LeftButton, {}, QPoint(200, 6));
    QCoreApplication::processEvents();
    // Two moves and one release make three messages; the press on the thumb adds none. Each
    // carries the message number, the control id and the position, in that order.
    ASSERT_EQ(messages.count(), 3);
    EXPECT_EQ(messages.at(0).at(0).toInt(), WM_SLIDER_MOVING);
    EXPECT_EQ(messages.at(0).at(2).toInt(), 49);
    EXPECT_EQ(messages.at(1).at(0).toInt(), WM_SLIDER_MOVING);
    EXPECT_EQ(messages.at(1).at(2).toInt(), 100);
    EXPECT_EQ(messages.at(2).at(0).toInt(), WM_SLIDER_MOVED);
    EXPECT_EQ(messages.at(2).at(1).toInt(), 1048);
    EXPECT_EQ(messages.at(2).at(2).toInt(), 100);
}

// At position 0 the thumb covers about the first 12 pixels, so 45 is well off it. The centre goes
// straight to the pointer with no grab offset, hence 49 at once, before the release.
TEST_F(SliderKeys, PressAwayFromTheThumbJumpsThere) {
    s.SetPos(0);
    QTest::mousePress(&s, Qt::LeftButton, {}, QPoint(45, 6));
    EXPECT_EQ(s.GetPos(), 49);
    QTest::mouseRelease(&s, Qt::LeftButton, {}, QPoint(45, 6));
}

TEST(SliderImages, TrackResizesTheControlAndTransparentColourIsLeftOut) {
    // The host is painted green so that a pixel the slider leaves out can be told from one it
    // draws.
    QWidget host;
    host.setAutoFillBackground(true);
    QPalette pal = host.palette();
    pal.setColor(QPalette::Window, Qt::green);
    host.setPalette(pal);
    host.resize(120, 40);
    CBitmapSlider s(&host);
    s.move(10, 10);
    QImage track = Solid(91, 12, Qt::darkBlue);
    track.setPixelColor(90, 0, QColor(255, 0, 255));  // a corner in the key colour
    ASSERT_TRUE(s.SetChannelImages(track, QImage(), true, QColor(255, 0, 255)));
    EXPECT_EQ(s.size(), QSize(91, 12));
    EXPECT_EQ(s.pos(), QPoint(10, 10));
    ASSERT_TRUE(s.SetThumbImages(Solid(12, 12, Qt::white), QImage(), true, CBitmapSlider::ColourFromPixel(), 0, 0));
    // the thumb's colour taken from its pixel (0, 0) makes it wholly transparent
    const QImage shot = host.grab().toImage();
    // The shot is in host coordinates and the slider sits at (10, 10), so its corner pixel (90, 0)
    // is found at (100, 10).
    EXPECT_EQ(shot.pixelColor(10 + 90, 10), QColor(Qt::green));
    EXPECT_EQ(shot.pixelColor(10 + 50, 10 + 6), QColor(Qt::darkBlue));
    EXPECT_EQ(shot.pixelColor(10 + 6, 10 + 6), QColor(Qt::darkBlue));  // under the invisible thumb
    // a resource that does not exist fails and leaves no images
    EXPECT_FALSE(s.SetThumbBitmaps(99999, 0, false, QColor()));
}

}  // namespace
