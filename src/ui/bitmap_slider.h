// CBitmapSlider: a slider drawn from track and thumb bitmaps; CMyMemDC: an off-screen
// drawing surface copied to its target when it goes away.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <QWidget>

// Messages the slider posts to its parent: wParam the slider's control id, lParam the
// new position. They arrive through the queued signals of CBitmapSlider.
constexpr int WM_SLIDER_MOVING = 10449;
constexpr int WM_SLIDER_MOVED = 10450;

class CMyMemDC {
public:
    // An off-screen copy of rect of target. With copyContent the surface starts with what
    // background holds under rect (transparent when there is none); without it, it is
    // filled with fill.
    CMyMemDC(QPainter* target, const QRect& rect, bool copyContent, const QPixmap* background = nullptr,
             const QColor& fill = Qt::transparent);
    ~CMyMemDC();
    CMyMemDC(const CMyMemDC&) = delete;
    CMyMemDC& operator=(const CMyMemDC&) = delete;

    QPainter* operator->() { return &m_painter; }
    QPainter& painter() { return m_painter; }

private:
    QPainter* m_target;
    QRect m_rect;
    QPixmap m_buffer;
    QPainter m_painter;
};

class CBitmapSlider : public QWidget {
    Q_OBJECT
public:
    // Asks SetChannelBitmaps/SetThumbBitmaps to take the transparent colour from the
    // image's pixel at (x, y).
    static QColor ColourFromPixel() { return QColor(); }

    explicit CBitmapSlider(QWidget* parent = nullptr, int ctrlId = 0);
    ~CBitmapSlider() override;

    int GetDlgCtrlID() const { return m_nCtrlId; }
    void SetDlgCtrlID(int id);

    bool SetChannelBitmaps(int resNormal, int resActive, bool transparent, const QColor& colour, int x = 0,
                           int y = 0);
    bool SetThumbBitmaps(int resNormal, int resActive, bool transparent, const QColor& colour, int x = 0,
                         int y = 0);
    // The same from pictures in memory (a null normal image removes the set).
    bool SetChannelImages(const QImage& normal, const QImage& active, bool transparent, const QColor& colour,
                          int x = 0, int y = 0);
    bool SetThumbImages(const QImage& normal, const QImage& active, bool transparent, const QColor& colour,
                        int x = 0, int y = 0);

    void SetRange(int min, int max, bool redraw = false);
    int GetRangeMin() const { return m_nMin; }
    int GetRangeMax() const { return m_nMax; }
    void SetPos(int pos);
    int GetPos() const { return m_nPos; }
    int SetPageSize(int n);
    int GetPageSize() const { return m_nPage; }

    void SetVertical(bool vertical);
    bool IsVertical() const { return m_bVertical; }
    void SetMargin(int start, int end);
    void DrawFocusRect(bool draw, bool redraw = false);
    void Enable(bool enable);

    // Geometry along the track (pixels in the control, positions in the range).
    int PosToPixel(int pos) const;
    int PixelToPos(int pixel) const;
    int TrackLength() const;
    int ThumbLength() const;

signals:
    // Posted while the thumb is dragged (WM_SLIDER_MOVING).
    void sliderMoving(int ctrlId, int pos);
    // Posted when the thumb is released or moved with a key (WM_SLIDER_MOVED).
    void sliderMoved(int ctrlId, int pos);
    // Both notices in one: message, control id, position.
    void sliderMessage(int message, int ctrlId, int pos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Loads the scaled pictures for a screen of ratio when it differs from the last one.
    void LoadScaledImages(double ratio);
    bool Loaded() const;
    int Clamp(int pos) const;
    int Along(const QPoint& p) const;
    void MoveFromPixel(int along);
    void Post(int message, int pos);

    int m_nCtrlId = 0;
    int m_nMin = 0, m_nMax = 100, m_nPos = 0, m_nPage = 20;
    bool m_bVertical = false;
    int m_nMarginStart = 0, m_nMarginEnd = 0;
    int m_nWidth = 0, m_nHeight = 0;
    int m_nThumbWidth = 0, m_nThumbHeight = 0;
    QImage m_track, m_trackActive, m_thumb, m_thumbActive;
    // What SetChannelBitmaps/SetThumbBitmaps named (normal 0: pictures set from memory), so
    // that a scaled screen gets the same pictures drawn with its own detail.
    struct CResourcePair {
        int normal = 0, active = 0;
        bool transparent = false;
        QColor colour;
        int x = 0, y = 0;
    };
    CResourcePair m_channelRes, m_thumbRes;
    // The pictures for m_dScaledRatio, loaded when the slider is first painted on a screen
    // of a ratio above 1 (null where the 1x ones serve).
    QImage m_trackScaled, m_trackActiveScaled, m_thumbScaled, m_thumbActiveScaled;
    double m_dScaledRatio = 1.0;
    bool m_bEnable = true;
    bool m_bChannel = false, m_bThumb = false;
    bool m_bLButtonDown = false;
    bool m_bFocus = false;
    bool m_bDrawFocusRect = true;
    int m_nGrab = 0;
};
