/*
 * Runs a push button whose look comes from four pictures cut from one strip. Mouse, focus and
 * enable events set the hover and press flags, Recompute turns those into a state and asks for a
 * repaint when it changes, and paintEvent maps the state to a picture through CurrentFace.
 * LoadStrip only records the strip and its size; DecodeStrip makes the pictures when a paint or
 * GetFace needs them. Clicks are decided by QAbstractButton and passed on as command with the
 * control id. CreateImageButtons builds a dialog's set of buttons from a table.
 */
#include "ui/image_button.h"

#include "ui/bitmap.h"
#include "ui/dialog.h"

#include "resources/skin_bitmaps.h"

#include <QMouseEvent>
#include <QPainter>

#include <exception>

CKsImgButton::CKsImgButton(QWidget* parent, int ctrlId) : QAbstractButton(parent) {
    SetDlgCtrlID(ctrlId);
    // Hover needs move events while no mouse button is held.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    // The id is read at click time, so a later SetDlgCtrlID also changes what command carries.
    connect(this, &QAbstractButton::clicked, this, [this] { emit command(m_nCtrlId); });
}

CKsImgButton::~CKsImgButton() {
    if (m_bCapture && mouseGrabber() == this) releaseMouse();
    FreeImages();
}

void CKsImgButton::SetDlgCtrlID(int id) {
    m_nCtrlId = id;
    setProperty("zelControlId", id);
}

void CKsImgButton::FreeImages() {
    for (QImage& f : m_faces) f = QImage();
    m_imageSize = QSize();
    m_nPendingStrip = 0;
    m_nStripId = 0;
}

void CKsImgButton::DecodeStrip() const {
    const double ratio = devicePixelRatioF();
    // A strip already decoded is queued again when the screen now calls for pictures of another
    // ratio. m_nStripId is 0 for a strip given to SetStripBitmap, so those pictures are not
    // replaced here.
    if (m_nStripId != 0 && m_nPendingStrip == 0 && SkinRatioFor(m_nStripId, ratio) != m_dFacesRatio)
        m_nPendingStrip = m_nStripId;
    if (m_nPendingStrip == 0) return;
    const int id = m_nPendingStrip;
    // Cleared, and the ratio stored, before loading: if LoadStripImages throws, later paints do
    // not repeat the attempt until another ratio is needed.
    m_nPendingStrip = 0;
    m_dFacesRatio = SkinRatioFor(id, ratio);
    m_faces = LoadStripImages(id, m_bPendingVertical, ratio);
}

bool CKsImgButton::SetStripBitmap(const QImage& bitmap, bool vertical) {
    // The old strip goes first, so a bitmap that cannot be split leaves the button with no picture
    // and an empty image size.
    FreeImages();
    m_bHover = m_bMouseDown = m_bCapture = false;
    m_nState = StateNormal;
    const std::array<QImage, 4> faces = SplitStrip(bitmap, vertical);
    if (faces[0].isNull()) return false;
    m_faces = faces;
    m_imageSize = faces[0].deviceIndependentSize().toSize();
    setFocus();
    update();
    return true;
}

bool CKsImgButton::LoadStripAt(int resId, int x, int y, bool vertical) {
    if (!LoadStrip(resId, vertical)) return false;
    setGeometry(x, y, m_imageSize.width(), m_imageSize.height());
    return true;
}

bool CKsImgButton::LoadStrip(int resId, bool vertical) {
    // As SetStripBitmap does, with the size taken from the manifest; the pictures wait
    // until they are drawn.
    FreeImages();
    m_bHover = m_bMouseDown = m_bCapture = false;
    m_nState = StateNormal;
    const QSize face = StripFaceSize(resId, vertical);
    if (face.isEmpty()) return false;
    m_imageSize = face;
    m_nPendingStrip = resId;
    m_nStripId = resId;
    m_bPendingVertical = vertical;
    setFocus();
    update();
    return true;
}

void CKsImgButton::EnableButton(bool flag) {
    setEnabled(flag);
    Recompute();
}

void CKsImgButton::SetHighlight(bool flag) {
    if (flag == m_bHighlight) return;
    m_bHighlight = flag;
    update();
}

const QImage& CKsImgButton::GetFace(int face) const {
    static const QImage none;
    if (face < 0 || face >= 4) return none;
    DecodeStrip();
    return m_faces[face];
}

int CKsImgButton::CurrentFace() const {
    // Highlight wins over every state, disabled included, and leaves m_nState untouched.
    if (m_bHighlight) return FacePressed;
    const int state = isEnabled() ? m_nState : StateDisabled;
    // State and Face number the last two differently: StateDisabled is 2 but FaceDisabled is 3, so
    // a state cannot index m_faces directly.
    switch (state) {
    case StateNormal: return FaceNormal;
    case StateHover: return FaceHover;
    case StateDisabled: return FaceDisabled;
    case StatePressed: return FacePressed;
    default: return -1;
    }
}

// A press dragged off the button shows normal, and dragged back shows pressed again.
void CKsImgButton::Recompute() {
    int state;
    if (!isEnabled())
        state = StateDisabled;
    else if (m_bMouseDown)
        state = m_bHover ? StatePressed : StateNormal;  // hover tracks the pointer being inside
    else
        state = m_bHover ? StateHover : StateNormal;
    if (state != m_nState) {
        m_nState = state;
        update();
    }
}

void CKsImgButton::paintEvent(QPaintEvent*) {
    try {
        if (!isEnabled()) m_nState = StateDisabled;
        const int face = CurrentFace();
        DecodeStrip();
        if (face < 0 || m_faces[face].isNull()) return;
        QPainter p(this);
        const QImage& img = m_faces[face];
        const QSize size = img.deviceIndependentSize().toSize();  // drawn at its own ratio's detail
        // Centres the picture: one 80 wide in a button 100 wide starts at x = 10.
        DrawArt(p, (width() - size.width()) / 2, (height() - size.height()) / 2, img);
    } catch (const std::exception&) {
        // a failed paint leaves the button as it was
    }
}

// The whole rectangle takes clicks, including margins around a smaller picture.
bool CKsImgButton::hitButton(const QPoint& pos) const { return rect().contains(pos); }

void CKsImgButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractButton::mousePressEvent(event);
        return;
    }
    m_bMouseDown = true;
    m_bCapture = true;
    m_bHover = rect().contains(event->position().toPoint());
    setFocus(Qt::MouseFocusReason);
    QAbstractButton::mousePressEvent(event);
    Recompute();
}

void CKsImgButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractButton::mouseReleaseEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    // The press ends before the base class runs, so a click handler already sees the hover state
    // instead of the pressed one.
    m_bMouseDown = false;
    Recompute();
    // the click comes from the base class, only when released over the button
    QAbstractButton::mouseReleaseEvent(event);
    OnMouseMove(pos);
    m_bCapture = false;
}

void CKsImgButton::mouseMoveEvent(QMouseEvent* event) {
    OnMouseMove(event->position().toPoint());
    QAbstractButton::mouseMoveEvent(event);
}

void CKsImgButton::OnMouseMove(const QPoint& pos) {
    const bool inside = rect().contains(pos);
    if (inside && !m_bHover) {
        m_bHover = true;
        Recompute();
    } else if (!inside && m_bHover) {
        m_bHover = false;
        if (!m_bMouseDown) m_bCapture = false;
        Recompute();
    } else if (m_bMouseDown) {
        Recompute();
    }
}

void CKsImgButton::leaveEvent(QEvent* event) {
    // while the mouse button is held the press keeps the pointer's moves coming
    if (!m_bMouseDown && m_bHover) {
        m_bHover = false;
        m_bCapture = false;
        Recompute();
    }
    QAbstractButton::leaveEvent(event);
}

void CKsImgButton::focusOutEvent(QFocusEvent* event) {
    m_bMouseDown = false;
    m_bCapture = false;
    if (isEnabled()) m_nState = StateNormal;
    update();
    QAbstractButton::focusOutEvent(event);
}

void CKsImgButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        if (!isEnabled()) {
            // Forgetting hover and press here makes a button that is enabled again start as normal
            // until the pointer moves over it.
            m_bHover = false;
            m_bMouseDown = false;
        }
        Recompute();
    }
    QAbstractButton::changeEvent(event);
}

bool CreateImageButtons(CZeDialog& dialog, std::span<const CImageButtonDef> table,
                        std::vector<CKsImgButton*>* created) {
    for (const CImageButtonDef& def : table) {
        auto* button = new CKsImgButton(&dialog, def.id);
        if (!button->LoadStripAt(def.bitmap, def.x, def.y, true)) {
            // The failed button is deleted before it is registered, so dialog never holds its id.
            // Finished buttons belong to dialog as its children; created only lists them.
            delete button;
            return false;
        }
        dialog.AddControl(button, def.id);
        button->show();
        if (created) created->push_back(button);
    }
    return true;
}
