// Bitmaps with whole-image copies and pictures loaded from memory.
#include "ui/bitmap.h"
#include "ui/picture.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageWriter>
#include <gtest/gtest.h>

namespace {

QByteArray Encode(const QImage& img, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // QBuffer writes straight into bytes, so the array is complete as soon as save returns.
    buffer.open(QIODevice::WriteOnly);
    // EXPECT_ and not ASSERT_, because a fatal assertion can only be used in a function that
    // returns void.
    EXPECT_TRUE(img.save(&buffer, format)) << format;
    return bytes;
}

// Left half red, right half blue.
QImage TwoColours(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    // The whole image starts blue and columns 0 to w / 2 - 1 are then overwritten; for a width of
    // 8 that is columns 0 to 3.
    img.fill(Qt::blue);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w / 2; ++x) img.setPixelColor(x, y, Qt::red);
    return img;
}

TEST(KsBitmap, DrawTransparentLeavesOutTheKeyColour) {
    const QColor key(192, 192, 192);
    QImage src(4, 1, QImage::Format_RGB32);
    src.setPixelColor(0, 0, key);
    src.setPixelColor(1, 0, Qt::red);
    src.setPixelColor(2, 0, key);
    src.setPixelColor(3, 0, Qt::blue);
    CKsBitmap bmp(src);
    EXPECT_EQ(bmp.GetBitmapSize(), QSize(4, 1));

    QImage canvas(6, 2, QImage::Format_RGB32);
    canvas.fill(Qt::green);
    {
        // The inner block ends the painter before the canvas is read, and before it is filled
        // again for the next part.
        QPainter p(&canvas);
        ASSERT_TRUE(bmp.DrawTransparent(p, 1, 1, key));
    }
    // The bitmap is drawn at x = 1 and covers columns 1 to 4. Its key pixels fall on 1 and 3,
    // where the green shows through; columns 0 and 5 are outside it.
    const QColor expected[] = {Qt::green, Qt::green, Qt::red, Qt::green, Qt::blue, Qt::green};
    for (int x = 0; x < 6; ++x) EXPECT_EQ(canvas.pixelColor(x, 1), expected[x]) << x;

    canvas.fill(Qt::green);
    {
        QPainter p(&canvas);
        ASSERT_TRUE(bmp.DrawBitmap(p, 1, 1));
    }
    EXPECT_EQ(canvas.pixelColor(1, 1), key);  // a plain copy keeps every pixel
    EXPECT_EQ(canvas.pixelColor(0, 1), QColor(Qt::green));
}

TEST(KsBitmap, EmptyBitmapDrawsNothing) {
    CKsBitmap bmp;
    QImage canvas(2, 2, QImage::Format_RGB32);
    QPainter p(&canvas);
    // With no image, both ways of drawing report false. The canvas is not filled first, since only
    // the results are looked at.
    EXPECT_FALSE(bmp.DrawBitmap(p, 0, 0));
    EXPECT_FALSE(bmp.DrawTransparent(p, 0, 0, Qt::black));
    EXPECT_EQ(bmp.GetBitmapSize(), QSize(0, 0));
    // A failed load does not spoil the object: the next call loads an existing bitmap into it.
    EXPECT_FALSE(bmp.LoadBitmap(99999));
    EXPECT_TRUE(bmp.LoadBitmap(197));
    EXPECT_EQ(bmp.GetBitmapSize(), QSize(120, 132));
}

class PictureFormats : public ::testing::TestWithParam<const char*> {};

TEST_P(PictureFormats, LoadsFromMemoryAndDrawsStretched) {
    const QByteArray bytes = Encode(TwoColours(8, 6), GetParam());
    CZePicture pic;
    ASSERT_TRUE(pic.LoadFromMemory(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    EXPECT_EQ(pic.GetPictureSize(), QSize(8, 6));

    QImage canvas(100, 60, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter p(&canvas);
        // The 8 x 6 picture is stretched to 80 x 40 at (10, 10), so each source column is 10
        // pixels wide and red meets blue at x = 50.
        ASSERT_TRUE(pic.DrawPicture(p, 10, 10, 80, 40));
    }
    // JPEG is lossy and stretching may blend colours, so exact equality is too strict. The sample
    // points at x = 20 and 80 keep well away from the seam.
    auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
               std::abs(a.blue() - b.blue()) < 40;
    };
    EXPECT_TRUE(near(canvas.pixelColor(20, 30), Qt::red)) << canvas.pixelColor(20, 30).name().toStdString();
    EXPECT_TRUE(near(canvas.pixelColor(80, 30), Qt::blue)) << canvas.pixelColor(80, 30).name().toStdString();
    EXPECT_EQ(canvas.pixelColor(5, 5), QColor(Qt::white));    // outside the rectangle
    EXPECT_EQ(canvas.pixelColor(95, 55), QColor(Qt::white));

    // After freeing, the object acts as one that never loaded: the size is zero and drawing
    // reports false.
    pic.FreePicture();
    EXPECT_EQ(pic.GetPictureSize(), QSize(0, 0));
    QPainter p(&canvas);
    EXPECT_FALSE(pic.DrawPicture(p, 0, 0, 10, 10));
}

INSTANTIATE_TEST_SUITE_P(Formats, PictureFormats, ::testing::Values("PNG", "BMP", "JPEG"));

// Qt reads GIF but does not write it, so this format cannot go through Encode and the bytes are
// given ready-made.
TEST(Picture, LoadsGif) {
    // a 1 x 1 GIF
    const QByteArray gif = QByteArray::fromBase64("R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==");
    CPicture pic;
    ASSERT_TRUE(pic.LoadFromMemory(gif.constData(), static_cast<std::size_t>(gif.size())));
    EXPECT_EQ(pic.GetPictureSize(), QSize(1, 1));
}

TEST(Picture, RefusesWhatIsNotAPicture) {
    CPicture pic;
    const char text[] = "not a picture at all";
    EXPECT_FALSE(pic.LoadFromMemory(text, sizeof text));
    EXPECT_FALSE(pic.HasPicture());
    // Either half of a bad pair is refused: a null pointer with a length, and a good pointer with
    // length 0.
    EXPECT_FALSE(pic.LoadFromMemory(nullptr, 10));
    EXPECT_FALSE(pic.LoadFromMemory(text, 0));
    // a PNG cut short
    const QByteArray png = Encode(TwoColours(64, 64), "PNG");
    // The PNG signature and header chunk take 8 + 25 = 33 bytes, so 40 bytes still state the size
    // of the image but lack its pixels. Reading the header alone must not count as a loaded
    // picture.
    EXPECT_FALSE(pic.LoadFromMemory(png.constData(), 40));
    EXPECT_EQ(pic.GetPictureSize(), QSize(0, 0));
}

TEST(Picture, SizeFollowsTheDeviceResolution) {
    const QByteArray bytes = Encode(TwoColours(96, 48), "PNG");
    CPicture pic;
    ASSERT_TRUE(pic.LoadFromMemory(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    QImage device(10, 10, QImage::Format_RGB32);
    device.setDotsPerMeterX(7559);  // 192 dpi
    device.setDotsPerMeterY(7559);
    // 7559 dots per metre * 0.0254 is 192 dots per inch, which doubles 96 x 48 to 192 x 96. The
    // device's own 10 x 10 pixels do not matter.
    EXPECT_EQ(pic.GetPictureSize(&device), QSize(192, 96));
}

}  // namespace
