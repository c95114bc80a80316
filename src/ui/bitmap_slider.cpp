/*
 * Draws a slider from channel and thumb pictures through an off-screen buffer and turns mouse and
 * key input into positions. The setters keep 1x pictures, which fix the geometry, and remember
 * resource ids so that painting can fetch sharper versions for the screen's pixel ratio.
 * PosToPixel and PixelToPos convert between a position and the thumb's centre, and both painting
 * and dragging rely on them. User input clamps the position, repaints and posts queued signals;
 * setting the position or range from code sends none. A thumb must be loaded before input has any
 * effect.
 */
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
    : m_target(target), m_rect(rect) {
    // As many pixels as the target has under rect (a scaled screen has more than rect's size).
    const qreal ratio = target && target->device() ? target->device()->devicePixelRatioF() : 1.0;
    // Rounded up so that the last partial pixel is covered: 101 wide at ratio 1.5 needs 152. At
    // least 1, because a painter cannot open an empty pixmap.
    m_buffer = QPixmap(std::max(1, static_cast<int>(std::ceil(rect.width() * ratio))),
                       std::max(1, static_cast<int>(std::ceil(rect.height() * ratio))));
    m_buffer.setDevicePixelRatio(ratio);
    if (copyContent && background && !background->isNull()) {
        // Cleared first, since the background may not reach over the whole of rect.
        m_buffer.fill(Qt::transparent);
        QPainter p(&m_buffer);
        // The source rectangle is counted in the background's own pixels, so rect is scaled by
        // that pixmap's ratio.
        const qreal b = background->devicePixelRatio();
        p.drawPixmap(QRectF(QPointF(0, 0), QSizeF(rect.size())), *background,
                     QRectF(rect.x() * b, rect.y() * b, rect.width() * b, rect.height() * b));
    } else {
        m_buffer.fill(copyContent ? QColor(Qt::transparent) : fill);
    }
    m_painter.begin(&m_buffer);
    // Lets callers draw in the target's coordinates: the point rect.topLeft() lands on the
    // buffer's origin.
    m_painter.translate(-rect.topLeft());
}

CMyMemDC::~CMyMemDC() {
    // Painting on the buffer has to end before the buffer is used as a source. Nothing reaches the
    // target until this destructor runs.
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
    // Also kept as a dynamic property, so that code holding just a QObject can read the id.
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
            // Without a valid colour, each picture is keyed by its own pixel at (x, y), so normal
            // and active may have different key colours. A point outside the picture fails the
            // whole pair.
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
    // The active picture is optional, but one that is given and cannot be masked takes the normal
    // one down with it.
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
    // The old channel is dropped before the new one is tried, so a failure leaves the slider
    // without a channel.
    m_bChannel = false;
    m_track = m_trackActive = QImage();
    // Forgets the resource too; otherwise the next paint could bring back its scaled pictures over
    // an image set directly.
    m_channelRes = CResourcePair{};
    m_dScaledRatio = 0;  // the scaled pictures are looked at again at the next paint
    // A null normal picture is a request to remove the channel and counts as success.
    if (normal.isNull()) {
        update();
        return true;
    }
    if (!LoadPair(normal, active, transparent, colour, x, y, &m_track, &m_trackActive)) return false;
    m_bChannel = true;
    m_nWidth = m_track.width();
    m_nHeight = m_track.height();
    // The widget takes the size of the 1x channel, so the channel pixels match widget coordinates.
    resize(m_nWidth, m_nHeight);
    update();
    return true;
}

bool CBitmapSlider::SetThumbImages(const QImage& normal, const QImage& active, bool transparent,
                                   const QColor& colour, int x, int y) {
    // Same order as for the channel: drop the old thumb and its resource, then load. The widget's
    // size is not changed here.
    m_bThumb = false;
    m_thumb = m_thumbActive = QImage();
    m_thumbRes = CResourcePair{};
    m_dScaledRatio = 0;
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
    // An active id that was given must load as well; otherwise the channel is removed and the call
    // fails.
    if (normal.isNull() || (resActive && active.isNull())) {
        SetChannelImages(QImage(), QImage(), false, QColor(), 0, 0);
        return false;
    }
    if (!SetChannelImages(normal, active, transparent, colour, x, y)) return false;
    // Recorded after SetChannelImages, which clears this field. LoadScaledImages needs the ids and
    // the key settings to repeat the load at another ratio.
    m_channelRes = CResourcePair{resNormal, resActive, transparent, colour, x, y};
    return true;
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
    if (!SetThumbImages(normal, active, transparent, colour, x, y)) return false;
    // As with the channel, this must follow the call that resets it.
    m_thumbRes = CResourcePair{resNormal, resActive, transparent, colour, x, y};
    return true;
}

void CBitmapSlider::LoadScaledImages(double ratio) {
    // Called from each paint, so it returns at once unless the ratio changed or a setter put 0
    // here, which no screen ratio equals.
    if (ratio == m_dScaledRatio) return;
    m_dScaledRatio = ratio;
    auto load = [ratio](const CResourcePair& res, QImage* outNormal, QImage* outActive) {
        *outNormal = *outActive = QImage();
        // The outputs stay null for images set directly and for resources with no better variant,
        // and painting then falls back to the 1x pictures.
        if (res.normal == 0 || SkinRatioFor(res.normal, ratio) == 1.0) return;
        const QImage normal = LoadSkinImage(res.normal, ratio);
        const QImage active = res.active ? LoadSkinImage(res.active, ratio) : QImage();
        // The loaded picture's real ratio, which may differ from the one asked for. With d = 2, a
        // key pixel named as (3, 5) is read at (6, 10).
        const double d = normal.devicePixelRatio();
        // Both pictures must have the same ratio, because the key point and the drawing treat them
        // as a pair.
        if (normal.isNull() || (res.active && (active.isNull() || active.devicePixelRatio() != d))) return;
        // The key colour's pixel is where the 1x picture names it, in this picture's pixels.
        if (!LoadPair(normal, active, res.transparent, res.colour, static_cast<int>(res.x * d),
                      static_cast<int>(res.y * d), outNormal, outActive))
            return;
        // Set so that the larger picture still covers the same area as the 1x one.
        outNormal->setDevicePixelRatio(d);
        if (!outActive->isNull()) outActive->setDevicePixelRatio(d);
    };
    load(m_channelRes, &m_trackScaled, &m_trackActiveScaled);
    load(m_thumbRes, &m_thumbScaled, &m_thumbActiveScaled);
}

int CBitmapSlider::Clamp(int pos) const {
    // An empty or reversed range has the single position m_nMin. The test also keeps std::clamp
    // from getting a low bound above its high one, which is undefined.
    if (m_nMax <= m_nMin) return m_nMin;
    return std::clamp(pos, m_nMin, m_nMax);
}

void CBitmapSlider::SetRange(int min, int max, bool redraw) {
    m_nMin = min;
    m_nMax = max;
    // The position may lie outside the new limits, so it is clamped again, without a signal.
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

// The thumb alone decides: without a channel the slider still works along the widget's own size.
bool CBitmapSlider::Loaded() const { return m_bThumb; }

int CBitmapSlider::TrackLength() const {
    const int w = m_bChannel ? m_nWidth : width();
    const int h = m_bChannel ? m_nHeight : height();
    return m_bVertical ? h : w;
}

int CBitmapSlider::ThumbLength() const { return m_bVertical ? m_nThumbHeight : m_nThumbWidth; }

// Gives the thumb's centre, not its edge. With range 0 to 100, a track of 200, a thumb of 20 and
// no margins, 180 pixels are usable, so position 50 gives 90 + 10 = 100.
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
    // A thumb that fills the track leaves no room to move, and the division below needs a usable
    // length above 0.
    if (m_nMax <= m_nMin || usable <= 0) return m_nMin;
    // The reverse of PosToPixel, also truncated, so a round trip can lose a step: in the example
    // there, position 33 gives pixel 69, and pixel 69 gives 59 / 180 * 100 = 32.
    const double v = std::trunc((pixel - thumb / 2 - m_nMarginStart) / usable * double(m_nMax - m_nMin));
    // Bounded before the cast, since converting a double outside the int range is undefined.
    return static_cast<int>(std::clamp(v, -2e9, 2e9)) + m_nMin;
}

int CBitmapSlider::Along(const QPoint& p) const { return m_bVertical ? p.y() : p.x(); }

void CBitmapSlider::Post(int message, int pos) {
    // The id and position are captured now, so receivers get the values of this moment even if the
    // slider changes before delivery.
    const int id = m_nCtrlId;
    // Queued, so receivers run after the input handler has returned. With this as the context
    // object, a pending call is dropped if the slider is destroyed first.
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
    // Keeps the whole thumb between the margins: a track of 200 and a thumb of 20 allow centres
    // from 10 to 190. If the thumb does not fit, hi falls below lo and lo is used.
    const int pixel = hi >= lo ? std::clamp(along - m_nGrab, lo, hi) : lo;
    // Pixels are compared, not positions, so a press that does not move the thumb cannot shift the
    // value through rounding (33 to 32 in the case above). When there are more pixels than
    // positions, the same position may be posted repeatedly.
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
    // A press on the thumb keeps its distance from the centre, so the thumb does not jump: centre
    // 100 pressed at 106 gives 6, and a drag to 126 puts the centre at 120. A press elsewhere
    // brings the centre to the pointer.
    m_nGrab = std::abs(along - centre) <= half ? along - centre : 0;
    MoveFromPixel(along);
    update();
}

void CBitmapSlider::mouseMoveEvent(QMouseEvent* event) {
    // Set by an accepted press, so moves without one are ignored.
    if (!m_bLButtonDown) return;
    MoveFromPixel(Along(event->position().toPoint()));
}

void CBitmapSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_bLButtonDown) return;
    m_bLButtonDown = false;
    update();
    // Ends a drag with the final position, even if the thumb never moved.
    Post(WM_SLIDER_MOVED, m_nPos);
}

void CBitmapSlider::keyPressEvent(QKeyEvent* event) {
    if (!m_bEnable || !Loaded()) {
        // Passed on so that the parent can still use the key.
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
    // A reversed range would put the upper bound below the lower one; max makes it the single
    // value m_nMin. Once clamped, target fits an int again.
    const long long lo = m_nMin, hi = std::max(m_nMin, m_nMax);
    m_nPos = Clamp(static_cast<int>(std::clamp(target, lo, hi)));
    update();
    // Keys send the final message directly, with no moving message before it, and do so even when
    // the position was already at its limit.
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
    // Exceptions must not pass out of an event handler into Qt's event loop.
    try {
        QPainter target(this);
        // No background is given, so the buffer starts transparent and uncovered areas show what
        // lies beneath. Being declared after target, dc is destroyed first and copies its buffer
        // while target is still active.
        CMyMemDC dc(&target, rect(), true);
        QPainter& p = dc.painter();
        // On a scaled screen the pictures drawn for its ratio (the 1x ones where there are none).
        const double ratio = devicePixelRatioF();
        LoadScaledImages(ratio);
        // The scaled pictures are used only as a complete set, so the two parts of the channel do
        // not mix sharpness.
        const bool scaledTrack = !m_trackScaled.isNull() && (m_trackActive.isNull() || !m_trackActiveScaled.isNull());
        const QImage& track = scaledTrack ? m_trackScaled : m_track;
        const QImage& trackActive = scaledTrack ? m_trackActiveScaled : m_trackActive;
        const bool scaledThumb = !m_thumbScaled.isNull() && (m_thumbActive.isNull() || !m_thumbActiveScaled.isNull());
        const QImage& thumbNormal = scaledThumb ? m_thumbScaled : m_thumb;
        const QImage& thumbActive = scaledThumb ? m_thumbActiveScaled : m_thumbActive;
        if (track.devicePixelRatio() > ratio || thumbNormal.devicePixelRatio() > ratio)
            p.setRenderHint(QPainter::SmoothPixmapTransform);  // a 2x picture on a 1.5 screen
        // Part of a picture: rect in the slider's coordinates, taken from the picture's pixels.
        auto drawPart = [&p](const QRect& part, const QImage& image) {
            const double d = image.devicePixelRatio();
            p.drawImage(QRectF(part), image, QRectF(part.x() * d, part.y() * d, part.width() * d, part.height() * d));
        };
        const int centre = PosToPixel(m_nPos);
        if (m_bChannel) {
            if (!trackActive.isNull()) {
                // the active image from the start edge to the thumb centre, the normal one after it
                const QRect activePart = m_bVertical ? QRect(0, 0, m_nWidth, centre) : QRect(0, 0, centre, m_nHeight);
                // Both parts meet at the thumb's centre, so the thumb covers the seam: a channel
                // 200 wide with centre 70 shows 70 pixels active and 130 normal.
                const QRect rest = m_bVertical ? QRect(0, centre, m_nWidth, m_nHeight - centre)
                                               : QRect(centre, 0, m_nWidth - centre, m_nHeight);
                drawPart(activePart, trackActive);
                drawPart(rest, track);
            } else {
                p.drawImage(0, 0, track);
            }
        }
        if (m_bThumb) {
            // The active thumb shows while the button is held and falls back to the normal one if
            // none was set.
            const QImage& thumb = m_bLButtonDown && !thumbActive.isNull() ? thumbActive : thumbNormal;
            const int w = m_bChannel ? m_nWidth : width();
            const int h = m_bChannel ? m_nHeight : height();
            // Along the track the thumb is placed by its centre, across it in the middle. The 1x
            // sizes are right for a scaled picture too, because it carries its own pixel ratio.
            const int x = m_bVertical ? (w - m_nThumbWidth) / 2 : centre - m_nThumbWidth / 2;
            const int y = m_bVertical ? centre - m_nThumbHeight / 2 : (h - m_nThumbHeight) / 2;
            p.drawImage(x, y, thumb);
        }
        if (m_bFocus && m_bDrawFocusRect) {
            QPen pen(QColor(255, 255, 255, 160), 1, Qt::DotLine);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            // One less in each direction, because a 1-pixel outline extends one pixel beyond the
            // rectangle's width and height and would be cut off.
            p.drawRect(rect().adjusted(0, 0, -1, -1));
        }
    } catch (const std::exception&) {
        // nothing drawn this time
    }
}
