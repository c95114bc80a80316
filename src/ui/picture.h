// CPicture: a picture of the lesson content loaded from memory (BMP, JPEG, GIF, PNG, icon)
// and drawn stretched into a rectangle. CZePicture is the one the study pages use.
#pragma once

#include <QImage>
#include <QPainter>
#include <QSize>

#include <cstddef>

class QPaintDevice;

class CPicture {
public:
    CPicture() = default;
    virtual ~CPicture();
    CPicture(const CPicture&) = default;
    CPicture& operator=(const CPicture&) = default;

    // Reads a picture from bytes; false (and no picture) when they are not one.
    bool LoadFromMemory(const void* bytes, std::size_t size);
    // Draws the whole picture stretched into (x, y, cx, cy); false without a picture.
    bool DrawPicture(QPainter& dc, int x, int y, int cx, int cy) const;
    // The size in pixels at the resolution of dc (96 dots per inch without one); (0, 0)
    // without a picture.
    QSize GetPictureSize(const QPaintDevice* dc = nullptr) const;
    void FreePicture();
    bool HasPicture() const { return !m_image.isNull(); }

    // Pictures larger than this many pixels are refused.
    static constexpr long long kMaxPixels = 32ll * 1024 * 1024;

private:
    QImage m_image;
};

class CZePicture : public CPicture {};
