/*
 * Prepares and draws pictures: colour-keyed copies, labelled button strips and bitmaps that come
 * from a resource or directly from an image. A CKsBitmap given a resource id first holds just the
 * id and size; drawing decodes the picture for the device's pixel ratio and caches it, and
 * transparent drawing also caches a keyed copy. Replacing the image clears these caches together.
 * The const drawing methods change the caches, so one object must not be drawn from two threads at
 * once.
 */
#include "ui/bitmap.h"

#include "resources/contrast.h"
#include "resources/skin_bitmaps.h"

#include <type_traits>

QImage MakeKeyedImage(const QImage& image, QRgb key) {
    if (image.isNull()) return {};
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    // Alpha is left out of the match: key 0xFFFF00FF also clears a pixel 0x80FF00FF.
    const QRgb rgbKey = key & 0x00FFFFFFu;
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((line[x] & 0x00FFFFFFu) == rgbKey) line[x] = 0;
    }
    return out;
}

QImage LabelStrip(const QImage& strip, const QString& label, const QFont& font) {
    if (strip.isNull() || strip.height() < 4) return strip;
    QImage out = strip.convertToFormat(QImage::Format_RGB32);
    // Rounded down: a strip 50 high gives four faces of 12 rows and leaves the last 2 rows
    // unlabelled.
    const int h = out.height() / 4;
    QPainter p(&out);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font);
    for (int k = 0; k < 4; ++k) {
        const QRect face(0, k * h, out.width(), h);
        // Sampled before this face's label is drawn, so the text cannot affect the choice of its
        // own colour; a tie gives white.
        const QRgb ground = out.pixel(face.center()) & 0xFFFFFFu;
        const bool white = ContrastRatio(0xFFFFFFu, ground) >= ContrastRatio(0x000000u, ground);
        p.setPen(white ? Qt::white : Qt::black);
        p.drawText(face, Qt::AlignCenter, label);
    }
    return out;
}

namespace {
template <class Picture>
void DrawAtItsRatio(QPainter& dc, int x, int y, const Picture& picture) {
    const double device = dc.device() ? dc.device()->devicePixelRatioF() : 1.0;
    const bool smooth = dc.testRenderHint(QPainter::SmoothPixmapTransform);
    if (picture.devicePixelRatio() > device) dc.setRenderHint(QPainter::SmoothPixmapTransform);
    // Decided at compile time, because the call in the other branch does not accept this picture
    // type.
    if constexpr (std::is_same_v<Picture, QImage>)
        dc.drawImage(x, y, picture);
    else
        dc.drawPixmap(x, y, picture);
    dc.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}
} // namespace

void DrawArt(QPainter& dc, int x, int y, const QImage& picture) { DrawAtItsRatio(dc, x, y, picture); }
void DrawArt(QPainter& dc, int x, int y, const QPixmap& picture) { DrawAtItsRatio(dc, x, y, picture); }

CKsBitmap::CKsBitmap(const QImage& image) { SetImage(image); }

bool CKsBitmap::LoadBitmap(int resId) {
    const QSize size = SkinBitmapSize(resId);
    if (size.isEmpty()) return false;
    // Must come before the two assignments below, since SetImage resets both the id and the size.
    SetImage(QImage());
    m_nResId = resId;
    m_size = size;
    return true;
}

const QImage& CKsBitmap::Image() const {
    if (m_image.isNull() && m_nResId != 0) m_image = LoadSkinImage(m_nResId);
    return m_image;
}

void CKsBitmap::SetImage(const QImage& image) {
    m_image = image;
    m_nResId = 0;
    m_size = QSize();
    m_scaled = QImage();
    m_dScaledRatio = 1.0;
    m_keyed = QImage();
}

const QImage& CKsBitmap::ImageFor(const QPainter& dc) const {
    const double ratio = dc.device() ? dc.device()->devicePixelRatioF() : 1.0;
    // An image set directly has no variants for other ratios, so it counts as 1x.
    const double pictureRatio = m_nResId != 0 ? SkinRatioFor(m_nResId, ratio) : 1.0;
    if (pictureRatio == 1.0) return Image();
    if (m_scaled.isNull() || pictureRatio != m_dScaledRatio) {
        m_scaled = LoadSkinImage(m_nResId, ratio);
        // After a failed load the ratio goes back to 1.0, so the 1x picture is used and the next
        // draw tries again.
        m_dScaledRatio = m_scaled.isNull() ? 1.0 : m_scaled.devicePixelRatio();
    }
    return m_scaled.isNull() ? Image() : m_scaled;
}

void CKsBitmap::DeleteObject() { SetImage(QImage()); }

bool CKsBitmap::DrawBitmap(QPainter& dc, int x, int y, QPainter::CompositionMode rop) const {
    if (IsNull() || !dc.isActive()) return false;
    const QImage& image = ImageFor(dc);
    // IsNull is false for a named resource even if it cannot be decoded, so the picture itself is
    // tested too.
    if (image.isNull()) return false;
    const QPainter::CompositionMode old = dc.compositionMode();
    dc.setCompositionMode(rop);
    DrawArt(dc, x, y, image);
    dc.setCompositionMode(old);
    return true;
}

bool CKsBitmap::DrawTransparent(QPainter& dc, int x, int y, const QColor& colour) const {
    if (IsNull() || !dc.isActive()) return false;
    const QRgb key = colour.rgb() & 0x00FFFFFFu;
    const QImage& source = ImageFor(dc);
    if (source.isNull()) return false;
    // The cache key changes with the source picture, including a switch between the 1x and the
    // scaled one, so a stale copy is not drawn.
    if (m_keyed.isNull() || m_keyedColour != key || m_keyedFrom != source.cacheKey()) {
        m_keyed = MakeKeyedImage(source, key);
        // Keeps the copy the same size on screen as its source.
        m_keyed.setDevicePixelRatio(source.devicePixelRatio());
        m_keyedColour = key;
        m_keyedFrom = source.cacheKey();
    }
    const QPainter::CompositionMode old = dc.compositionMode();
    dc.setCompositionMode(QPainter::CompositionMode_SourceOver);
    DrawArt(dc, x, y, m_keyed);
    dc.setCompositionMode(old);
    return true;
}
