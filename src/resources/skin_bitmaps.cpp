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

QImage LoadSkinImage(int id) {
    const ArtEntry* entry = FindArt(id);
    if (!entry) return {};
    InitArtResources();
    QImage img(QStringLiteral(":/zelart/%1.png").arg(id));
    if (img.isNull() || img.width() != entry->width || img.height() != entry->height) return {};
    if (img.format() != QImage::Format_RGB32) img = img.convertToFormat(QImage::Format_RGB32);
    return img;
}

QPixmap LoadSkinBitmap(int id) {
    const QImage img = LoadSkinImage(id);
    if (img.isNull()) return {};
    return QPixmap::fromImage(img);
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
    return m_nPendingId != 0;
}

const QPixmap& CSkinPixmap::Pixmap() const {
    if (m_nPendingId != 0) {
        m_pixmap = LoadSkinBitmap(m_nPendingId);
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
    for (int k = 0; k < 4; ++k)
        faces[k] = vertical ? strip.copy(0, k * h, w, h) : strip.copy(k * w, 0, w, h);
    return faces;
}

std::array<QImage, 4> LoadStripImages(int id, bool vertical) {
    return SplitStrip(LoadSkinImage(id), vertical);
}

QSize StripFaceSize(int id, bool vertical) {
    const QSize strip = SkinBitmapSize(id);
    const int w = vertical ? strip.width() : strip.width() / 4;
    const int h = vertical ? strip.height() / 4 : strip.height();
    return w > 0 && h > 0 ? QSize(w, h) : QSize();
}
