// The program's bitmap resources, drawn at build time and embedded in the program.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <array>
#include <cstddef>
#include <span>

// The picture of bitmap resource id, in 24-bit colour; a null image when there is none.
// ratio: the device pixel ratio of the screen it is shown on. Above 1 the picture drawn
// for that ratio comes back with its devicePixelRatio set: it paints at the manifest's
// size with its own detail (the 1x picture when that one is missing).
// A picture named by PrefetchSkinImages is handed over from its decoding (waiting for it
// when it is not done yet) instead of being decoded again.
QImage LoadSkinImage(int id, double ratio = 1.0);
// Starts decoding the pictures of ids for a screen of ratio on a thread of their own, so
// that start-up work goes on while they decode. The first LoadSkinImage of each (same id,
// same picture ratio) takes it; one asked for at another ratio is dropped then, and
// pictures never asked for are dropped at exit.
void PrefetchSkinImages(std::span<const int> ids, double ratio);
// How many pictures decoded ahead wait to be taken.
size_t SkinImagesDecodedAhead();
// Waits until every picture being decoded ahead is done (they stay to be taken). The
// program calls it before its application object goes, so no decoding runs while Qt
// takes itself down.
void FinishSkinPrefetch();
QPixmap LoadSkinBitmap(int id, double ratio = 1.0);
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
    // The picture for a screen of the given device pixel ratio, decoded now if it was
    // not yet (or was decoded for another ratio).
    const QPixmap& Pixmap(double ratio = 1.0) const;
    QImage toImage() const { return Pixmap().toImage(); }

private:
    mutable QPixmap m_pixmap;
    mutable int m_nPendingId = 0;
    int m_nId = 0;                    // the resource named, 0 for a picture set from elsewhere
    mutable double m_dRatio = 1.0;    // the ratio m_pixmap was decoded for
};

// Cuts a strip into its four images: vertical strips are counted from the top, horizontal
// ones from the left (normal, hover, pressed, disabled). Each image is width x height/4
// (vertical) or width/4 x height (horizontal), integer division. A strip too small for
// four images gives four null images.
std::array<QImage, 4> SplitStrip(const QImage& strip, bool vertical);

// LoadSkinImage followed by SplitStrip (the faces keep the strip's pixel ratio).
std::array<QImage, 4> LoadStripImages(int id, bool vertical, double ratio = 1.0);
// The picture ratio LoadSkinImage uses for id on a screen of ratio (1 for an unknown id).
double SkinRatioFor(int id, double ratio);
// The size of one image of strip id as SplitStrip cuts it, without decoding the strip;
// empty when there is no such bitmap or it is too small for four images.
QSize StripFaceSize(int id, bool vertical);
