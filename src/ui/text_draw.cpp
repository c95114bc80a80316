/*
 * Translates DT_ formats into Qt flags and uses them to measure or draw text with the painter's
 * current font. Measuring and drawing share the same flag translation, and the outlined variant is
 * built from repeated plain draws.
 */
#include "ui/text_draw.h"

#include "ui/qt_text.h"

#include <QFontMetrics>
#include <QPainter>

int QtTextFlags(unsigned format) {
    int flags = 0;
    // Centre wins over right when both bits are set; likewise vertical centre wins over bottom
    // below.
    if (format & DT_CENTER) flags |= Qt::AlignHCenter;
    else if (format & DT_RIGHT) flags |= Qt::AlignRight;
    else flags |= Qt::AlignLeft;
    if (format & DT_SINGLELINE) {
        flags |= Qt::TextSingleLine;
        if (format & DT_VCENTER) flags |= Qt::AlignVCenter;
        else if (format & DT_BOTTOM) flags |= Qt::AlignBottom;
        else flags |= Qt::AlignTop;
    } else {
        flags |= Qt::AlignTop;
        if (format & DT_WORDBREAK) flags |= Qt::TextWordWrap;
    }
    if (format & DT_EXPANDTABS) flags |= Qt::TextExpandTabs;
    // Unless DT_NOPREFIX is given, an ampersand is not drawn but underlines the character after
    // it.
    if (!(format & DT_NOPREFIX)) flags |= Qt::TextShowMnemonic;
    return flags;
}

QString TextForDrawing(std::string_view cp949, unsigned format) {
    QString text = FromCp949(cp949);
    // Pairs must go first: replacing lone CRs before them would turn each CR LF into two line
    // breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (format & DT_SINGLELINE) text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

QRect DrawTextFormat(QPainter& dc, const QString& text, const QRect& rect, unsigned format) {
    const int flags = QtTextFlags(format);
    if (format & DT_CALCRECT) {
        // Uses the painter's device, so that the measured size matches the resolution the text is
        // drawn at.
        const QFontMetrics fm(dc.font(), dc.device());
        // Measured from the top-left corner: the block's own size.
        const int width = (format & DT_WORDBREAK) && !(format & DT_SINGLELINE) ? std::max(rect.width(), 1) : 0x3FFFFFFF;
        const QRect measured = fm.boundingRect(QRect(rect.left(), rect.top(), width, 0x3FFFFFFF),
                                               flags & ~(Qt::AlignHCenter | Qt::AlignRight | Qt::AlignVCenter | Qt::AlignBottom),
                                               text);
        QRect out = rect;
        if (text.isEmpty()) {
            out.setWidth(0);
            out.setHeight(0);
            return out;
        }
        if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE)) out.setWidth(measured.width());
        out.setHeight(measured.height());
        return out;
    }
    QRect used;
    if (format & DT_NOCLIP) {
        dc.drawText(rect, flags | Qt::TextDontClip, text, &used);
    } else {
        dc.save();
        // Intersecting keeps a clip the caller has already set; save() and restore() bring it back
        // afterwards.
        dc.setClipRect(rect, Qt::IntersectClip);
        dc.drawText(rect, flags, text, &used);
        dc.restore();
    }
    return used;
}

QRect DrawOutlinedText(QPainter& dc, const QString& text, const QRect& rect, unsigned format, const QColor& outline) {
    const QPen pen = dc.pen();
    dc.setPen(outline);
    // Draws 20 shifted copies: the 5 x 5 grid without its centre and its four corners, where 4 + 4
    // = 8 exceeds 5. This rounds the outline.
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            if ((dx || dy) && dx * dx + dy * dy <= 5) DrawTextFormat(dc, text, rect.translated(dx, dy), format);
    dc.setPen(pen);
    // Drawn last so the text lies on top of its outline. The returned rectangle covers the text
    // alone, without the outline.
    return DrawTextFormat(dc, text, rect, format);
}
