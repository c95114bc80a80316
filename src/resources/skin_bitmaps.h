// The program's bitmap resources, drawn at build time and embedded in the program.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <array>

// The picture of bitmap resource id, in 24-bit colour; a null image when there is none.
QImage LoadSkinImage(int id);
QPixmap LoadSkinBitmap(int id);
// Whether the program has bitmap resource id (without decoding it).
bool HasSkinBitmap(int id);
// The size of bitmap resource id without decoding it; empty when there is none.
QSize SkinBitmapSize(int id);

// A skin bitmap named now and decoded the first time it is needed: pages name their
// backgrounds when they are made, and only the pages the learner opens pay for decoding
// them and for keeping them in memory.
class CSkinPixmap {
public:
    CSkinPixmap() = default;
    // A picture made elsewhere, used as it is.
    CSkinPixmap(const QPixmap& pixmap) : m_pixmap(pixmap) {}

    // Names bitmap resource id; false (and null) when the program has no such bitmap.
    bool Load(int id);
    // Nothing named or set.
    bool isNull() const { return m_nPendingId == 0 && m_pixmap.isNull(); }
    // Whether the picture has been decoded (or was set).
    bool IsDecoded() const { return m_nPendingId == 0; }
    // The picture, decoded now if it was not yet.
    const QPixmap& Pixmap() const;
    QImage toImage() const { return Pixmap().toImage(); }

private:
    mutable QPixmap m_pixmap;
    mutable int m_nPendingId = 0;
};

// Cuts a strip into its four images: vertical strips are counted from the top, horizontal
// ones from the left (normal, hover, pressed, disabled). Each image is width x height/4
// (vertical) or width/4 x height (horizontal), integer division. A strip too small for
// four images gives four null images.
std::array<QImage, 4> SplitStrip(const QImage& strip, bool vertical);

// LoadSkinImage followed by SplitStrip.
std::array<QImage, 4> LoadStripImages(int id, bool vertical);
// The size of one image of strip id as SplitStrip cuts it, without decoding the strip;
// empty when there is no such bitmap or it is too small for four images.
QSize StripFaceSize(int id, bool vertical);
