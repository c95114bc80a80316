#include "ui/bitmap_slider.h"

#include "resources/skin_bitmaps.h"
#include "ui/bitmap.h"

#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <exception>

// ---------------------------------------------------------------- CMyMemDC

CMyMemDC::CMyMemDC(QPainter* target, const QRect& rect, bool copyContent, const QPixmap* background,
                   const QColor& fill)
    : m_target(target), m_rect(rect), m_buffer(std::max(1, rect.width()), std::max(1, rect.height())) {
    if (copyContent && background && !background->isNull()) {
        m_buffer.fill(Qt::transparent);
        QPainter p(&m_buffer);
        p.drawPixmap(QPoint(0, 0), *background, rect);
    } else {
        m_buffer.fill(copyContent ? QColor(Qt::transparent) : fill);
    }
    m_painter.begin(&m_buffer);
    m_painter.translate(-rect.topLeft());
}

CMyMemDC::~CMyMemDC() {
    m_painter.end();
    if (m_target && m_target->isActive()) m_target->drawPixmap(m_rect.topLeft(), m_buffer);
}

// ---------------------------------------------------------------- CBitmapSlider

CBitmapSlider::CBitmapSlider(QWidget* parent, int ctrlId) : QWidget(parent) {
    SetDlgCtrlID(ctrlId);
    setFocusPolicy(Qt::StrongFocus);
}

CBitmapSlider::~CBitmapSlider() = default;

void CBitmapSlider::SetDlgCtrlID(int id) {
    m_nCtrlId = id;
    setProperty("zelControlId", id);
}

namespace {

// Loads a normal/active pair with its masks; false leaves both outputs null.
bool LoadPair(const QImage& normal, const QImage& active, bool transparent, const QColor& colour, int x, int y,
              QImage* outNormal, QImage* outActive) {
    *outNormal = QImage();
    *outActive = QImage();
    if (normal.isNull()) return false;
    auto masked = [&](const QImage& img, QImage* out) {
        if (!transparent) {
            *out = img;
            return true;
        }
        QRgb key;
        if (colour.isValid()) {
            key = colour.rgb();
        } else {
            if (!img.valid(x, y)) return false;
            key = img.pixel(x, y);
        }
        *out = MakeKeyedImage(img, key);
        return !out->isNull();
    };
    if (!masked(normal, outNormal)) {
        *outNormal = QImage();
        return false;
    }
    if (!active.isNull() && !masked(active, outActive)) {
        *outNormal = QImage();
        *outActive = QImage();
        return false;
    }
    return true;
}

}  // namespace

bool CBitmapSlider::SetChannelImages(const QImage& normal, const QImage& active, bool transparent,
                                     const QColor& colour, int x, int y) {
    m_bChannel = false;
    m_track = m_trackActive = QImage();
    if (normal.isNull()) {
        update();
        return true;
    }
    if (!LoadPair(normal, active, transparent, colour, x, y, &m_track, &m_trackActive)) return false;
    m_bChannel = true;
    m_nWidth = m_track.width();
    m_nHeight = m_track.height();
    resize(m_nWidth, m_nHeight);
    update();
    return true;
}

bool CBitmapSlider::SetThumbImages(const QImage& normal, const QImage& active, bool transparent,
                                   const QColor& colour, int x, int y) {
    m_bThumb = false;
    m_thumb = m_thumbActive = QImage();
    if (normal.isNull()) {
        update();
        return true;
    }
    if (!LoadPair(normal, active, transparent, colour, x, y, &m_thumb, &m_thumbActive)) return false;
    m_bThumb = true;
    m_nThumbWidth = m_thumb.width();
    m_nThumbHeight = m_thumb.height();
    if (!m_bChannel) {
        m_nWidth = width();
        m_nHeight = height();
    }
    update();
    return true;
}

bool CBitmapSlider::SetChannelBitmaps(int resNormal, int resActive, bool transparent, const QColor& colour, int x,
                                      int y) {
    if (resNormal == 0) return SetChannelImages(QImage(), QImage(), false, QColor(), 0, 0);
    const QImage normal = LoadSkinImage(resNormal);
    const QImage active = resActive ? LoadSkinImage(resActive) : QImage();
    if (normal.isNull() || (resActive && active.isNull())) {
        SetChannelImages(QImage(), QImage(), false, QColor(), 0, 0);
        return false;
    }
    return SetChannelImages(normal, active, transparent, colour, x, y);
}

bool CBitmapSlider::SetThumbBitmaps(int resNormal, int resActive, bool transparent, const QColor& colour, int x,
                                    int y) {
    if (resNormal == 0) return SetThumbImages(QImage(), QImage(), false, QColor(), 0, 0);
    const QImage normal = LoadSkinImage(resNormal);
    const QImage active = resActive ? LoadSkinImage(resActive) : QImage();
    if (normal.isNull() || (resActive && active.isNull())) {
        SetThumbImages(QImage(), QImage(), false, QColor(), 0, 0);
        return false;
    }
    return SetThumbImages(normal, active, transparent, colour, x, y);
}

int CBitmapSlider::Clamp(int pos) const {
    if (m_nMax <= m_nMin) return m_nMin;
    return std::clamp(pos, m_nMin, m_nMax);
}

void CBitmapSlider::SetRange(int min, int max, bool redraw) {
    m_nMin = min;
    m_nMax = max;
    m_nPos = Clamp(m_nPos);
    if (redraw) update();
}

void CBitmapSlider::SetPos(int pos) {
    m_nPos = Clamp(pos);
    update();
}

int CBitmapSlider::SetPageSize(int n) {
    const int old = m_nPage;
    m_nPage = n;
    return old;
}

void CBitmapSlider::SetVertical(bool vertical) {
    m_bVertical = vertical;
    update();
}

void CBitmapSlider::SetMargin(int start, int end) {
    m_nMarginStart = start;
    m_nMarginEnd = end;
    update();
}

void CBitmapSlider::DrawFocusRect(bool draw, bool redraw) {
    m_bDrawFocusRect = draw;
    if (redraw) update();
}

void CBitmapSlider::Enable(bool enable) {
    m_bEnable = enable;
    setEnabled(enable);
    update();
}

bool CBitmapSlider::Loaded() const { return m_bThumb; }

int CBitmapSlider::TrackLength() const {
    const int w = m_bChannel ? m_nWidth : width();
    const int h = m_bChannel ? m_nHeight : height();
    return m_bVertical ? h : w;
}

int CBitmapSlider::ThumbLength() const { return m_bVertical ? m_nThumbHeight : m_nThumbWidth; }

int CBitmapSlider::PosToPixel(int pos) const {
    const int thumb = ThumbLength();
    const double usable = TrackLength() - m_nMarginEnd - thumb - m_nMarginStart;
    if (m_nMax <= m_nMin) return m_nMarginStart + thumb / 2;
    const double offset = std::trunc(double(pos - m_nMin) / double(m_nMax - m_nMin) * usable);
    return m_nMarginStart + static_cast<int>(offset) + thumb / 2;
}

int CBitmapSlider::PixelToPos(int pixel) const {
    const double thumb = ThumbLength();
    const double usable = TrackLength() - m_nMarginEnd - m_nMarginStart - thumb;
    if (m_nMax <= m_nMin || usable <= 0) return m_nMin;
    const double v = std::trunc((pixel - thumb / 2 - m_nMarginStart) / usable * double(m_nMax - m_nMin));
    return static_cast<int>(std::clamp(v, -2e9, 2e9)) + m_nMin;
}

int CBitmapSlider::Along(const QPoint& p) const { return m_bVertical ? p.y() : p.x(); }

void CBitmapSlider::Post(int message, int pos) {
    const int id = m_nCtrlId;
    QMetaObject::invokeMethod(
        this,
        [this, message, id, pos] {
            if (message == WM_SLIDER_MOVING)
                emit sliderMoving(id, pos);
            else
                emit sliderMoved(id, pos);
            emit sliderMessage(message, id, pos);
        },
        Qt::QueuedConnection);
}

void CBitmapSlider::MoveFromPixel(int along) {
    const int thumb = ThumbLength();
    const int lo = m_nMarginStart + thumb / 2;
    const int hi = TrackLength() - m_nMarginEnd - thumb / 2;
    const int pixel = hi >= lo ? std::clamp(along - m_nGrab, lo, hi) : lo;
    if (pixel != PosToPixel(m_nPos)) {
        m_nPos = Clamp(PixelToPos(pixel));
        update();
        Post(WM_SLIDER_MOVING, m_nPos);
    }
}

void CBitmapSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_bEnable || !Loaded()) return;
    setFocus(Qt::MouseFocusReason);
    m_bLButtonDown = true;
    const int along = Along(event->position().toPoint());
    const int centre = PosToPixel(m_nPos);
    const int half = ThumbLength() / 2;
    m_nGrab = std::abs(along - centre) <= half ? along - centre : 0;
    MoveFromPixel(along);
    update();
}

void CBitmapSlider::mouseMoveEvent(QMouseEvent* event) {
    if (!m_bLButtonDown) return;
    MoveFromPixel(Along(event->position().toPoint()));
}

void CBitmapSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_bLButtonDown) return;
    m_bLButtonDown = false;
    update();
    Post(WM_SLIDER_MOVED, m_nPos);
}

void CBitmapSlider::keyPressEvent(QKeyEvent* event) {
    if (!m_bEnable || !Loaded()) {
        QWidget::keyPressEvent(event);
        return;
    }
    // computed wide so that a page step near the ends cannot overflow
    long long target;
    switch (event->key()) {
    case Qt::Key_PageUp: target = (long long)m_nPos - m_nPage; break;
    case Qt::Key_PageDown: target = (long long)m_nPos + m_nPage; break;
    case Qt::Key_End: target = m_nMax; break;
    case Qt::Key_Home: target = m_nMin; break;
    case Qt::Key_Right:
    case Qt::Key_Down: target = (long long)m_nPos + 1; break;
    case Qt::Key_Left:
    case Qt::Key_Up: target = (long long)m_nPos - 1; break;
    default: QWidget::keyPressEvent(event); return;
    }
    const long long lo = m_nMin, hi = std::max(m_nMin, m_nMax);
    m_nPos = Clamp(static_cast<int>(std::clamp(target, lo, hi)));
    update();
    Post(WM_SLIDER_MOVED, m_nPos);
}

void CBitmapSlider::focusInEvent(QFocusEvent* event) {
    m_bFocus = true;
    update();
    QWidget::focusInEvent(event);
}

void CBitmapSlider::focusOutEvent(QFocusEvent* event) {
    m_bFocus = false;
    update();
    QWidget::focusOutEvent(event);
}

void CBitmapSlider::paintEvent(QPaintEvent*) {
    try {
        QPainter target(this);
        CMyMemDC dc(&target, rect(), true);
        QPainter& p = dc.painter();
        const int centre = PosToPixel(m_nPos);
        if (m_bChannel) {
            if (!m_trackActive.isNull()) {
                // the active image from the start edge to the thumb centre, the normal one after it
                const QRect activePart = m_bVertical ? QRect(0, 0, m_nWidth, centre) : QRect(0, 0, centre, m_nHeight);
                const QRect rest = m_bVertical ? QRect(0, centre, m_nWidth, m_nHeight - centre)
                                               : QRect(centre, 0, m_nWidth - centre, m_nHeight);
                p.drawImage(activePart.topLeft(), m_trackActive, activePart);
                p.drawImage(rest.topLeft(), m_track, rest);
            } else {
                p.drawImage(0, 0, m_track);
            }
        }
        if (m_bThumb) {
            const QImage& thumb = m_bLButtonDown && !m_thumbActive.isNull() ? m_thumbActive : m_thumb;
            const int w = m_bChannel ? m_nWidth : width();
            const int h = m_bChannel ? m_nHeight : height();
            const int x = m_bVertical ? (w - m_nThumbWidth) / 2 : centre - m_nThumbWidth / 2;
            const int y = m_bVertical ? centre - m_nThumbHeight / 2 : (h - m_nThumbHeight) / 2;
            p.drawImage(x, y, thumb);
        }
        if (m_bFocus && m_bDrawFocusRect) {
            QPen pen(QColor(255, 255, 255, 160), 1, Qt::DotLine);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawRect(rect().adjusted(0, 0, -1, -1));
        }
    } catch (const std::exception&) {
        // nothing drawn this time
    }
}
