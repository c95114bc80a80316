#include "resources/skin_bitmaps.h"

#include "resources/art_manifest.h"

#include <QFile>
#include <QString>

// The generated resource collection of the artwork; the library is static, so the
// collection is registered explicitly before the first look-up.
static void InitArtResources() {
    static const bool done = [] {
        Q_INIT_RESOURCE(zelart);
        return true;
    }();
    (void)done;
}

QImage LoadSkinImage(int id, double ratio) {
    const ArtEntry* entry = FindArt(id);
    if (!entry) return {};
    InitArtResources();
    const double r = ArtRatioFor(*entry, ratio);
    QImage img(QStringLiteral(":/zelart/") + QString::fromStdString(ArtFileName(id, r)));
    const ArtPixels px = ArtPixelSize(*entry, r);
    if (img.isNull() || img.width() != px.width || img.height() != px.height)
        return r == 1.0 ? QImage() : LoadSkinImage(id, 1.0);
    if (img.format() != QImage::Format_RGB32) img = img.convertToFormat(QImage::Format_RGB32);
    img.setDevicePixelRatio(r);
    return img;
}

QPixmap LoadSkinBitmap(int id, double ratio) {
    const QImage img = LoadSkinImage(id, ratio);
    if (img.isNull()) return {};
    return QPixmap::fromImage(img);
}

double SkinRatioFor(int id, double ratio) {
    const ArtEntry* entry = FindArt(id);
    return entry ? ArtRatioFor(*entry, ratio) : 1.0;
}

bool HasSkinBitmap(int id) {
    if (!FindArt(id)) return false;
    InitArtResources();
    return QFile::exists(QStringLiteral(":/zelart/%1.png").arg(id));
}

QSize SkinBitmapSize(int id) {
    const ArtEntry* entry = FindArt(id);
    return entry && HasSkinBitmap(id) ? QSize(entry->width, entry->height) : QSize();
}

bool CSkinPixmap::Load(int id) {
    m_pixmap = QPixmap();
    m_nPendingId = HasSkinBitmap(id) ? id : 0;
    m_nId = m_nPendingId;
    return m_nPendingId != 0;
}

const QPixmap& CSkinPixmap::Pixmap(double ratio) const {
    // Decoded when first drawn, and again only when the screen's ratio needs other pictures.
    if (m_nId != 0 && m_nPendingId == 0 && SkinRatioFor(m_nId, ratio) != m_dRatio) m_nPendingId = m_nId;
    if (m_nPendingId != 0) {
        m_dRatio = SkinRatioFor(m_nPendingId, ratio);
        m_pixmap = LoadSkinBitmap(m_nPendingId, ratio);
        m_nPendingId = 0;
    }
    return m_pixmap;
}

std::array<QImage, 4> SplitStrip(const QImage& strip, bool vertical) {
    std::array<QImage, 4> faces;
    if (strip.isNull()) return faces;
    const int w = vertical ? strip.width() : strip.width() / 4;
    const int h = vertical ? strip.height() / 4 : strip.height();
    if (w <= 0 || h <= 0) return faces;
    for (int k = 0; k < 4; ++k) {
        faces[k] = vertical ? strip.copy(0, k * h, w, h) : strip.copy(k * w, 0, w, h);
        faces[k].setDevicePixelRatio(strip.devicePixelRatio());
    }
    return faces;
}

std::array<QImage, 4> LoadStripImages(int id, bool vertical, double ratio) {
    return SplitStrip(LoadSkinImage(id, ratio), vertical);
}

QSize StripFaceSize(int id, bool vertical) {
    const QSize strip = SkinBitmapSize(id);
    const int w = vertical ? strip.width() : strip.width() / 4;
    const int h = vertical ? strip.height() / 4 : strip.height();
    return w > 0 && h > 0 ? QSize(w, h) : QSize();
}
