/*
 * Turns a logical-font record into a QFont and draws CP949 text with it. Setters change the record
 * and rebuild at once, while a font that was only constructed is built by the first GetFont. The
 * drawing methods take their font through GetFont, apply the colour if it is valid, and leave the
 * painter's state as they found it.
 */
#include "ui/font.h"

#include "ui/qt_text.h"
#include "ui/text_draw.h"

#include <QFontMetrics>
#include <QPainter>

#include <cstdlib>

QString FontFamilyForFace(std::string_view faceCp949) {
    const QString face = FromCp949(faceCp949);
    static const struct {
        const char* face;
        const char* family;
    } kAliases[] = {
        {"바탕", "NanumMyeongjo"},      {"바탕체", "NanumMyeongjo"},
        {"굴림", "NanumGothic"},        {"돋움", "NanumGothic"},
        {"굴림체", "NanumGothicCoding"}, {"돋움체", "NanumGothicCoding"},
        {"Arial", "Liberation Sans"},
    };
    for (const auto& a : kAliases) {
        if (face.compare(QString::fromUtf8(a.face), Qt::CaseInsensitive) == 0) return QString::fromLatin1(a.family);
    }
    return face;
}

CKsFont::CKsFont(std::string_view faceCp949, int height) {
    m_lf.lfHeight = height;
    m_lf.lfFaceName = std::string(faceCp949);
}

const QFont& CKsFont::GetFont() {
    // Editing the record through LogFont() does not clear m_bBuilt, so such a change shows only
    // after Rebuild.
    if (!m_bBuilt) Rebuild();
    return m_font;
}

bool CKsFont::Rebuild() {
    QFont font(FontFamilyForFace(m_lf.lfFaceName));
    // The high four bits hold the family: the default 0x12 gives 0x10, so Serif becomes the
    // fallback hint.
    font.setStyleHint((m_lf.lfPitchAndFamily & 0xF0) == 0x10 ? QFont::Serif : QFont::AnyStyle);
    // Weights 100..900 as Qt's own scale.
    const int weight = std::clamp(m_lf.lfWeight == 0 ? 400 : m_lf.lfWeight, 100, 900);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setItalic(m_lf.lfItalic);
    font.setUnderline(m_lf.lfUnderline);
    font.setStrikeOut(m_lf.lfStrikeOut);
    font.setStyleStrategy(QFont::PreferAntialias);
    int pixels = std::abs(m_lf.lfHeight);
    if (pixels == 0) pixels = 16;
    pixels = std::min(pixels, 1000);
    font.setPixelSize(pixels);
    if (m_lf.lfHeight > 0) {
        // A positive height is the cell height: shrink the character size to fit it.
        const QFontMetrics fm(font);
        // With height 20 and a measured line height of 25, the size becomes 20 * 20 / 25 = 16
        // pixels. The cap of 1000 above keeps the product within int.
        if (fm.height() > pixels) font.setPixelSize(std::max(1, pixels * pixels / fm.height()));
    }
    m_font = font;
    m_bBuilt = true;
    return true;
}

CZeFont::CZeFont() : CKsFont(Cp949("바탕"), 12) {}

bool CZeFont::SetFontEx(int height, bool bold, std::string_view faceCp949, QColor colour) {
    m_lf.lfHeight = height;
    m_lf.lfWeight = bold ? 700 : 400;
    if (!faceCp949.empty()) m_lf.lfFaceName = std::string(faceCp949);
    m_crText = colour;
    return Rebuild();
}

bool CZeFont::SetFaceAndHeight(std::string_view faceCp949, int height) {
    m_lf.lfFaceName = std::string(faceCp949);
    m_lf.lfHeight = height;
    return Rebuild();
}

bool CZeFont::SetSizePreset(QPaintDevice*, int preset) {
    static const int kPoints[] = {40, 30, 26, 22, 18, 14, 10};
    if (preset < 1 || preset > 7) return false;
    m_lf.lfFaceName = Cp949("바탕");
    // An invalid colour drops one set earlier, so the text takes the painter's pen.
    m_crText = QColor();
    // Negative, so it is a character height and Rebuild skips the cell fitting: preset 1 is 40 *
    // 96 / 72 = 53 pixels, rounded down.
    m_lf.lfHeight = -PointsToPixels(kPoints[preset - 1]);
    m_lf.lfWeight = preset == 1 ? 700 : 400;
    return Rebuild();
}

QRect CZeFont::DrawTextColoured(QPainter& dc, std::string_view textCp949, const QRect& rect, unsigned format) {
    dc.save();
    dc.setFont(GetFont());
    if (m_crText.isValid()) dc.setPen(m_crText);
    const QRect r = DrawTextFormat(dc, TextForDrawing(textCp949, format), rect, format);
    dc.restore();
    return r;
}

QRect CZeFont::DrawTextCentred(QPainter& dc, std::string_view textCp949, const QRect& rect, unsigned format, bool centreH) {
    dc.save();
    dc.setFont(GetFont());
    if (m_crText.isValid()) dc.setPen(m_crText);
    const QString text = TextForDrawing(textCp949, format);
    const QRect measured = DrawTextFormat(dc, text, rect, format | DT_CALCRECT);
    QRect place = rect;
    // A text 40 high in a rectangle 100 high starts 30 below its top; a taller text starts above
    // the rectangle, and DT_NOCLIP keeps the overhang visible. setTop keeps the bottom edge, so
    // the height has to be set after it.
    place.setTop(rect.top() + (rect.height() - measured.height()) / 2);
    place.setHeight(measured.height());
    if (centreH) {
        place.setLeft(rect.left() + (rect.width() - measured.width()) / 2);
        place.setWidth(measured.width());
    }
    // DT_CALCRECT must go, or this pass would only measure again.
    DrawTextFormat(dc, text, place, (format & ~DT_CALCRECT) | DT_NOCLIP);
    dc.restore();
    return place;
}
