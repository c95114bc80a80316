/*
 * Decodes an encoded image from memory into one QImage, which drawing and size queries then read.
 * A load drops the former picture before anything else, so a failed load leaves the object empty;
 * drawing then returns false and the size is (0, 0).
 */
#include "ui/picture.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QPaintDevice>

#include <climits>
#include <cmath>
#include <exception>

CPicture::~CPicture() { FreePicture(); }

void CPicture::FreePicture() { m_image = QImage(); }

bool CPicture::LoadFromMemory(const void* bytes, std::size_t size) {
    FreePicture();
    if (!bytes || size == 0 || size > static_cast<std::size_t>(INT_MAX)) return false;
    try {
        QByteArray data(static_cast<const char*>(bytes), static_cast<qsizetype>(size));
        QBuffer buffer(&data);
        if (!buffer.open(QIODevice::ReadOnly)) return false;
        QImageReader reader(&buffer);
        const QByteArray format = reader.format().toLower();
        // The format is the one the reader finds, so others that Qt could decode through its
        // plugins are refused before decoding.
        if (format != "bmp" && format != "jpeg" && format != "jpg" && format != "gif" && format != "png" &&
            format != "ico")
            return false;
        const QSize s = reader.size();
        // Checked before decoding so that an oversized picture costs no pixel memory; 8192 x 4096
        // is exactly the limit and still passes.
        if (s.isValid() && static_cast<long long>(s.width()) * s.height() > kMaxPixels) return false;
        QImage img;
        if (!reader.read(&img) || img.isNull()) return false;
        // Some formats give no size until they are decoded, so the limit is applied again to the
        // result.
        if (static_cast<long long>(img.width()) * img.height() > kMaxPixels) return false;
        m_image = img;
        return true;
    } catch (const std::exception&) {
        m_image = QImage();
        return false;
    }
}

bool CPicture::DrawPicture(QPainter& dc, int x, int y, int cx, int cy) const {
    if (m_image.isNull() || !dc.isActive()) return false;
    dc.save();
    dc.setRenderHint(QPainter::SmoothPixmapTransform);
    dc.drawImage(QRect(x, y, cx, cy), m_image);
    dc.restore();
    return true;
}

namespace {

// Multiplies and divides rounding half away from zero, as the platform's MulDiv does.
int MulDiv(long long a, long long b, long long c) {
    if (c == 0) return -1;
    const double v = double(a) * double(b) / double(c);
    // Halves move away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    return static_cast<int>(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5));
}

}  // namespace

QSize CPicture::GetPictureSize(const QPaintDevice* dc) const {
    if (m_image.isNull()) return QSize(0, 0);
    // The loader keeps the size in hundredths of a millimetre at the screen's 96 dpi.
    const long long hmWidth = MulDiv(m_image.width(), 2540, 96);
    const long long hmHeight = MulDiv(m_image.height(), 2540, 96);
    const int dpiX = dc && dc->logicalDpiX() > 0 ? dc->logicalDpiX() : 96;
    const int dpiY = dc && dc->logicalDpiY() > 0 ? dc->logicalDpiY() : 96;
    // A width of 100 pixels is held as 2646 hundredths of a millimetre, which gives 100 again at
    // 96 dpi and 150 at 144 dpi.
    return QSize(MulDiv(hmWidth, dpiX, 2540), MulDiv(hmHeight, dpiY, 2540));
}
