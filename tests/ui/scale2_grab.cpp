// At a screen scale of 2 (this program runs with QT_SCALE_FACTOR=2) the artwork shows
// with its own detail: the main window's column of module and page buttons, labels
// included, is not the 1x picture with every pixel doubled.
#include "resources/skin_bitmaps.h"
#include "ui/bitmap_slider.h"
#include "ui/image_button.h"

#include <QDir>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

namespace {
// The share of 2x2 blocks whose four pixels are not all the block's top-left one: 0 for
// a 1x picture doubled (taking one pixel of each block and doubling it gives it back).
double NonDoubledShare(const QImage& image) {
    const QImage a = image.convertToFormat(QImage::Format_RGB32);
    int blocks = 0, differ = 0;
    for (int y = 0; y + 1 < a.height(); y += 2)
        for (int x = 0; x + 1 < a.width(); x += 2) {
            const QRgb p = a.pixel(x, y);
            ++blocks;
            if (a.pixel(x + 1, y) != p || a.pixel(x, y + 1) != p || a.pixel(x + 1, y + 1) != p) ++differ;
        }
    return blocks ? static_cast<double>(differ) / blocks : 0.0;
}
} // namespace

TEST(ScaleTwo, TheButtonColumnHasTwiceTheDetail) {
    QWidget column;
    column.resize(150, 420);
    // The module buttons (V&S .. L&C) and the page buttons where the main window puts them.
    const struct {
        int id, y;
    } strips[] = {{139, 34}, {136, 70}, {138, 106}, {134, 142}, {137, 178}, {135, 214}, {142, 263}, {140, 300}, {141, 337}};
    int ctrl = 1008;
    for (const auto& s : strips) {
        auto* b = new CKsImgButton(&column, ctrl++);
        ASSERT_TRUE(b->LoadStripAt(s.id, 15, s.y, true)) << s.id;
    }
    column.show();
    ASSERT_DOUBLE_EQ(column.devicePixelRatioF(), 2.0) << "the program runs with QT_SCALE_FACTOR=2";
    const QImage grab = column.grab(QRect(15, 34, 126, 340)).toImage();
    ASSERT_EQ(grab.size(), QSize(252, 680));
    grab.save(QDir::temp().filePath(QStringLiteral("zelstudy-scale2-button-column.png")));
    EXPECT_GT(NonDoubledShare(grab), 0.02);

    // The measure catches a doubled picture: the 1x strip scaled by 2 pixel for pixel.
    const QImage one = LoadSkinImage(139);
    ASSERT_FALSE(one.isNull());
    EXPECT_EQ(NonDoubledShare(one.scaled(one.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation)), 0.0);
}

// The sliders too: the LS position slider's track and thumb, drawn through their off-screen
// surface, keep the detail of the screen.
TEST(ScaleTwo, ASliderHasTwiceTheDetail) {
    QWidget page;
    page.resize(420, 40);
    auto* slider = new CBitmapSlider(&page, 1);
    ASSERT_TRUE(slider->SetChannelBitmaps(232, 233, false, QColor()));
    ASSERT_TRUE(slider->SetThumbBitmaps(234, 231, true, CBitmapSlider::ColourFromPixel()));
    slider->SetRange(0, 100);
    slider->SetPos(40);
    slider->move(10, 10);
    page.show();
    ASSERT_DOUBLE_EQ(slider->devicePixelRatioF(), 2.0);
    const QImage grab = slider->grab().toImage();
    ASSERT_EQ(grab.size(), slider->size() * 2);
    EXPECT_GT(NonDoubledShare(grab), 0.02);
}
