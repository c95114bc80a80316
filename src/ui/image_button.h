// CKsImgButton: a push button drawn from a strip of four images (normal, hover,
// pressed, disabled).
#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QSize>
#include <array>
#include <span>
#include <vector>

class CZeDialog;

class CKsImgButton : public QAbstractButton {
    Q_OBJECT
public:
    enum State { StateNormal = 0, StateHover = 1, StateDisabled = 2, StatePressed = 3 };
    enum Face { FaceNormal = 0, FaceHover = 1, FacePressed = 2, FaceDisabled = 3 };

    explicit CKsImgButton(QWidget* parent = nullptr, int ctrlId = 0);
    ~CKsImgButton() override;

    // The control id the button's commands carry.
    int GetDlgCtrlID() const { return m_nCtrlId; }
    void SetDlgCtrlID(int id);

    // Takes bitmap resource resId as the strip and moves the button to (x, y) with the
    // size of one image. The strip is decoded when the button is first drawn (or a face
    // is asked for); false when the program has no such bitmap.
    bool LoadStripAt(int resId, int x, int y, bool vertical);
    // Takes bitmap resource resId as the strip (decoded as above); position and size stay.
    bool LoadStrip(int resId, bool vertical);
    // Splits bitmap into the four state images (from the top when vertical, else from the
    // left): normal, hover, pressed, disabled.
    bool SetStripBitmap(const QImage& bitmap, bool vertical);

    void EnableButton(bool flag);
    void SetHighlight(bool flag);
    bool GetHighlight() const { return m_bHighlight; }

    int GetState() const { return m_nState; }
    QSize GetImageSize() const { return m_imageSize; }
    const QImage& GetFace(int face) const;
    // The image a paint shows now: a Face value, or -1 when nothing is drawn.
    int CurrentFace() const;

signals:
    // The button was clicked: its control id (the command).
    void command(int ctrlId);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void FreeImages();
    // Decodes the strip named by LoadStrip when first needed, and again when the screen's
    // pixel ratio calls for other pictures.
    void DecodeStrip() const;
    void Recompute();
    void OnMouseMove(const QPoint& pos);

    int m_nCtrlId = 0;
    int m_nState = StateNormal;
    bool m_bHighlight = false;
    bool m_bHover = false;
    bool m_bMouseDown = false;
    bool m_bCapture = false;
    QSize m_imageSize;
    mutable std::array<QImage, 4> m_faces;
    // The strip named but not decoded yet (0: none), and its direction.
    mutable int m_nPendingStrip = 0;
    bool m_bPendingVertical = true;
    int m_nStripId = 0;                  // the strip named by LoadStrip (0: a strip set directly)
    mutable double m_dFacesRatio = 1.0;  // the picture ratio m_faces were decoded at
};

// One row of a dialog's button table: control id, bitmap of the four-state strip (stacked
// vertically) and the top-left corner in the dialog's client area, as the screens give it.
struct CImageButtonDef {
    int id;
    int bitmap;
    int x;
    int y;
};

// Creates one image button per row on dialog, placed and registered under its id (its
// clicks become the dialog's commands) and shown. created, when given, receives the
// buttons in table order. False at the first bitmap that cannot be loaded (the buttons
// made so far stay).
bool CreateImageButtons(CZeDialog& dialog, std::span<const CImageButtonDef> table,
                        std::vector<CKsImgButton*>* created = nullptr);
