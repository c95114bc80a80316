// CKsBitmap: a bitmap resource with whole-image copy operations.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSize>

// The picture with every pixel of colour key made fully transparent (the mask of a
// transparent copy). The result is ARGB32; a null image gives a null image.
QImage MakeKeyedImage(const QImage& image, QRgb key);

// A copy of a vertical four-image strip with label drawn centred on each image, in black
// or white, whichever stands out more from the colour at that image's centre. Buttons that
// share one strip (the numbered check boxes) get their own caption this way.
QImage LabelStrip(const QImage& strip, const QString& label, const QFont& font);

// Draws picture at (x, y) at its own pixel ratio: the manifest's size with its own detail.
// One of a higher ratio than the device (2x on a 1.5 screen) is resampled smoothly rather
// than cut to pixels; the painter's hints stay as they were.
void DrawArt(QPainter& dc, int x, int y, const QImage& picture);
void DrawArt(QPainter& dc, int x, int y, const QPixmap& picture);

class CKsBitmap {
public:
    CKsBitmap() = default;
    explicit CKsBitmap(const QImage& image);
    virtual ~CKsBitmap() = default;

    // Names bitmap resource id of the program; false when there is no such resource. It is
    // decoded when first drawn, at the pixel ratio of the screen it is drawn on.
    bool LoadBitmap(int resId);
    void SetImage(const QImage& image);
    void DeleteObject();
    bool IsNull() const { return m_nResId == 0 && m_image.isNull(); }
    // The picture at 1x (a resource is decoded now if it was not yet).
    const QImage& Image() const;

    // Copies the whole bitmap to (x, y). The default mode is a plain copy of every pixel.
    bool DrawBitmap(QPainter& dc, int x, int y,
                    QPainter::CompositionMode rop = QPainter::CompositionMode_Source) const;
    // Copies the whole bitmap to (x, y) leaving out the pixels of the given colour.
    bool DrawTransparent(QPainter& dc, int x, int y, const QColor& colour) const;
    QSize GetBitmapSize() const { return m_nResId != 0 ? m_size : m_image.size(); }

private:
    // The picture to draw on dc: for a resource on a scaled screen, the one drawn for that
    // pixel ratio (loaded when first needed); else m_image.
    const QImage& ImageFor(const QPainter& dc) const;

    mutable QImage m_image;  // for a resource, decoded when first needed
    int m_nResId = 0;  // the resource named, 0 for an image set directly
    QSize m_size;      // the resource's size (from the manifest)
    mutable QImage m_scaled;      // the resource at m_dScaledRatio (above 1)
    mutable double m_dScaledRatio = 1.0;
    // the last keyed copy, kept because pages draw the same mark with the same colour often
    mutable QImage m_keyed;
    mutable QRgb m_keyedColour = 0;
    mutable qint64 m_keyedFrom = 0;  // cacheKey of the picture it was keyed from
};
