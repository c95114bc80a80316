// Draws every picture of the artwork manifest into PNG files and writes the resource
// collection file that embeds them. Runs at build time without a display:
//   zel_artgen OUTPUT_FOLDER
// One calm theme: deep slate-blue pages, soft panels, teal and amber accents.
#include "resources/art_manifest.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <cstdio>
#include <exception>
#include <string>

namespace {

// Palette
// The caption strip is light: the window draws its title on it in black.
const QColor kCaption(0xe3, 0xea, 0xf1);
const QColor kCaptionLine(0xb4, 0xc2, 0xd1);
const QColor kCaptionGlyph(0x33, 0x44, 0x57);
const QColor kSide(0x1e, 0x2c, 0x3d);
const QColor kPage(0x22, 0x34, 0x4a);
const QColor kPanel(0x2c, 0x44, 0x62);
const QColor kPanelBorder(0x41, 0x60, 0x84);
const QColor kWell(0x15, 0x21, 0x30);
const QColor kWellBorder(0x3a, 0x54, 0x72);
const QColor kRow(0x26, 0x3c, 0x57);
const QColor kLabel(0x9f, 0xb4, 0xc9);
const QColor kTeal(0x4f, 0xb3, 0xa9);
const QColor kTealDark(0x35, 0x8c, 0x84);
const QColor kAmber(0xf2, 0xc4, 0x6d);
const QColor kCoral(0xe9, 0x80, 0x6e);
const QColor kGreen(0x5c, 0xc3, 0x9a);
const QColor kText(0xff, 0xff, 0xff);
const QColor kDisabledFill(0x44, 0x50, 0x5d);
// DrawIcon compares with this exact colour to recognise a disabled record button, so a disabled
// plain button has to use it as its text colour to lose the coral dot.
const QColor kDisabledText(0x82, 0x8e, 0x9a);
// DrawChoiceCheck fills the picture with this value and steers blended pixels away from it, so the
// two uses must stay the same colour.
const QColor kKey(192, 192, 192);  // transparent colour of the selection marker
// Behind the word list's rows, which are drawn in white or, for a known word, in pure red:
// dark enough for both to stay legible (red needs the darker background).
const QColor kListRow(0x0b, 0x12, 0x1b);
const QColor kListRowLine(0x03, 0x06, 0x0a);
// A pale box for a status text drawn in pure blue.
const QColor kLightWell(0xf3, 0xf6, 0xfa);
const QColor kLightWellBorder(0x8a, 0xa4, 0xbd);

const char* kFontFamily = "NanumGothic";

// Page shares the final return, which also serves a value outside the enum. Leaving out a default
// lets the compiler warn when a new ground is not handled.
QColor GroundColour(ArtGround g) {
    switch (g) {
    case ArtGround::Side: return kSide;
    case ArtGround::Caption: return kCaption;
    case ArtGround::Panel: return kPanel;
    case ArtGround::Row: return kRow;
    case ArtGround::Page: break;
    }
    return kPage;
}

// The values are also positions: DrawStrip loops from 0 to 3 and paints state n as the n-th face
// from the top. Renumbering them would reorder the faces in the finished strips.
enum State { Normal = 0, Hover = 1, Pressed = 2, Disabled = 3 };

// The size is cut to whole pixels and held at 6 or more, so 10.5 gives a 10 px font. Callers that
// step by half a pixel therefore measure some sizes twice.
QFont MakeFont(double px, bool bold) {
    QFont f(kFontFamily);
    f.setPixelSize(std::max(6, static_cast<int>(px)));
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

// Breaks at the first space, or failing that at the first dash, which stays on the first line: "Go
// on" gives "Go" and "on", "Re-read" gives "Re-" and "read". Without a break, or with one at the
// very start, the text is halved and the first part takes the odd character, so five characters
// become three and two.
QStringList SplitTwo(const QString& s) {
    int space = s.indexOf(' ');
    if (space < 0) space = s.indexOf('-');
    if (space > 0) {
        const bool keepDash = s[space] == '-';
        return {s.left(space + (keepDash ? 1 : 0)), s.mid(space + 1)};
    }
    const int half = (s.size() + 1) / 2;
    return {s.left(half), s.mid(half)};
}

// Draws text centred in r at the largest size up to maxPx that fits, on one line or two.
void DrawFitted(QPainter& p, const QRectF& r, const QString& text, double maxPx, bool bold,
                const QColor& colour) {
    if (text.isEmpty()) return;
    p.setPen(colour);
    // one line down to a comfortable size, then two lines, then one small line
    // Latin words are never broken inside; Korean captions may wrap between syllables.
    bool hangul = false;
    for (QChar ch : text) hangul = hangul || (ch.unicode() >= 0xAC00 && ch.unicode() <= 0xD7A3);
    const bool canWrap = hangul || text.contains(' ') || text.contains('-');
    // Sets how far the one-line attempt may shrink. A caption that can wrap and has four or more
    // characters stops at 11 px, or at maxPx when that is smaller, and then tries two lines;
    // others go on down to 7 px. With maxPx 10 such a caption gets a single one-line attempt, at
    // 10 px.
    const double oneLineFloor = canWrap && text.size() >= 4 ? std::min(11.0, maxPx) : 7;
    for (double px = maxPx; px >= oneLineFloor; px -= 0.5) {
        QFont f = MakeFont(px, bold);
        QFontMetricsF fm(f);
        // The width must fit with 2 px to spare, while the height may run over by 2 px because a
        // font's height includes space most glyphs leave empty. At 7 px the height no longer
        // counts.
        if (fm.horizontalAdvance(text) <= r.width() - 2 && (fm.height() <= r.height() + 2 || px <= 7)) {
            p.setFont(f);
            p.drawText(r, Qt::AlignCenter, text);
            return;
        }
    }
    const QStringList two = SplitTwo(text);
    for (double px = maxPx; canWrap && px >= 7; px -= 0.5) {
        QFont f = MakeFont(px, bold);
        QFontMetricsF fm(f);
        // The wider half decides the size, since both lines share one font.
        const double w = std::max(fm.horizontalAdvance(two[0]), fm.horizontalAdvance(two[1]));
        if (w <= r.width() - 2 && fm.height() * 2 - 2 <= r.height() + 2) {
            p.setFont(f);
            const double lh = fm.height() - 1;
            // Puts the join of the two lines on the middle of r: with a line height of 12 and the
            // centre at 20, the lines cover 8 to 20 and 20 to 32.
            const double top = r.center().y() - lh;
            p.drawText(QRectF(r.left(), top, r.width(), lh), Qt::AlignCenter, two[0]);
            p.drawText(QRectF(r.left(), top + lh, r.width(), lh), Qt::AlignCenter, two[1]);
            return;
        }
    }
    for (double px = oneLineFloor - 0.5; px >= 7; px -= 0.5) {
        QFont f = MakeFont(px, bold);
        if (QFontMetricsF(f).horizontalAdvance(text) <= r.width() - 2 || px <= 7) {
            p.setFont(f);
            p.drawText(r, Qt::AlignCenter, text);
            return;
        }
    }
}

// ----- icons -----

enum class Icon { None, Play, Pause, Stop, Left, Right, Prev, Next, Rec, Read };

// Picks the icon and reports through iconOnly whether it replaces the caption. Symbols such as
// "||" stand for the icon alone, whereas words such as "Pause" keep their text beside the same
// icon. An unknown caption gives None with iconOnly false. The symbol tests must stay above the
// point where the flag is cleared.
Icon IconFor(const QString& caption, bool* iconOnly) {
    *iconOnly = true;
    if (caption == "||") return Icon::Pause;
    if (caption == QString::fromUtf8("ㅁ")) return Icon::Stop;
    if (caption == "<-" || caption == "<") return Icon::Left;
    if (caption == "->" || caption == ">") return Icon::Right;
    if (caption == "<<") return Icon::Prev;
    if (caption == ">>") return Icon::Next;
    *iconOnly = false;
    if (caption == "Play") return Icon::Play;
    if (caption == "Pause") return Icon::Pause;
    if (caption == "Stop") return Icon::Stop;
    if (caption == "Rec") return Icon::Rec;
    if (caption == "Read") return Icon::Read;
    return Icon::None;
}

// Draws centred in box, scaled by its shorter side, so a box that is not square leaves the icon's
// proportions alone. On return the brush is cleared but the pen is whatever the icon left, so
// callers must set their own pen before drawing on.
void DrawIcon(QPainter& p, Icon icon, const QRectF& box, const QColor& colour, bool small) {
    const double s = std::min(box.width(), box.height());
    const QPointF c = box.center();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // The triangle reaches 0.8 of its half size behind the centre and the full half size towards
    // the tip. With size 20, pointing right, it runs from cx - 8 to cx + 10 and is 20 high.
    auto tri = [&](double cx, double cy, double size, bool right) {
        QPainterPath path;
        const double h = size / 2;
        if (right) {
            path.moveTo(cx - h * 0.8, cy - h);
            path.lineTo(cx + h, cy);
            path.lineTo(cx - h * 0.8, cy + h);
        } else {
            path.moveTo(cx + h * 0.8, cy - h);
            path.lineTo(cx - h, cy);
            path.lineTo(cx + h * 0.8, cy + h);
        }
        path.closeSubpath();
        p.drawPath(path);
    };
    switch (icon) {
    case Icon::Play: tri(c.x() + s * 0.05, c.y(), s * 0.8, true); break;
    case Icon::Pause: {
        // The bars lie from 1.3 to 0.3 bar widths on either side of the centre, which leaves a gap
        // of 0.6 widths: at s = 100 the bars are 22 wide and 13.2 apart.
        const double w = s * 0.22, h = s * 0.75;
        p.drawRoundedRect(QRectF(c.x() - w * 1.3, c.y() - h / 2, w, h), 1, 1);
        p.drawRoundedRect(QRectF(c.x() + w * 0.3, c.y() - h / 2, w, h), 1, 1);
        break;
    }
    case Icon::Stop: {
        const double w = s * 0.62;
        p.drawRoundedRect(QRectF(c.x() - w / 2, c.y() - w / 2, w, w), 2, 2);
        break;
    }
    case Icon::Left:
    case Icon::Right: {
        const bool right = icon == Icon::Right;
        // The stroke is at least 2 px so that tiny arrows stay visible, and small buttons get a
        // relatively heavier one: at s = 20 it is 2.8 px when small and 2.4 px otherwise.
        QPen pen(colour, std::max(2.0, s * (small ? 0.14 : 0.12)), Qt::SolidLine, Qt::RoundCap,
                 Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        const double h = s * 0.36;
        // One sign mirrors the whole arrow: the shaft ends at the tip on the dir side, and both
        // barbs start from that tip and run back.
        const double dir = right ? 1 : -1;
        p.drawLine(QPointF(c.x() - dir * h, c.y()), QPointF(c.x() + dir * h, c.y()));
        p.drawLine(QPointF(c.x() + dir * h, c.y()), QPointF(c.x() + dir * h * 0.15, c.y() - h * 0.8));
        p.drawLine(QPointF(c.x() + dir * h, c.y()), QPointF(c.x() + dir * h * 0.15, c.y() + h * 0.8));
        break;
    }
    case Icon::Prev:
    case Icon::Next: {
        const bool right = icon == Icon::Next;
        const double size = s * 0.5;
        // A triangle is 0.9 of size wide and the two centres are 0.84 of size apart, so the pair
        // overlaps slightly and reads as one double arrow.
        const double off = size * 0.42;
        tri(c.x() - off, c.y(), size, right);
        tri(c.x() + off, c.y(), size, right);
        break;
    }
    case Icon::Rec: {
        const double r = s * 0.33;
        // The dot stays coral whatever the caption colour, except on a disabled button, which is
        // recognised by its text colour because the state is not passed in. The ring around it
        // takes the caption colour in both cases.
        p.setBrush(colour == kDisabledText ? colour : kCoral);
        p.drawEllipse(c, r, r);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(colour, 1.5));
        p.drawEllipse(c, r + 2.5, r + 2.5);
        break;
    }
    case Icon::Read: {
        // a speaker with two sound waves
        const double u = s / 10.0;
        QPainterPath sp;
        sp.moveTo(c.x() - 4 * u, c.y() - 1.6 * u);
        sp.lineTo(c.x() - 2.2 * u, c.y() - 1.6 * u);
        sp.lineTo(c.x() + 0.4 * u, c.y() - 3.8 * u);
        sp.lineTo(c.x() + 0.4 * u, c.y() + 3.8 * u);
        sp.lineTo(c.x() - 2.2 * u, c.y() + 1.6 * u);
        sp.lineTo(c.x() - 4 * u, c.y() + 1.6 * u);
        sp.closeSubpath();
        p.drawPath(sp);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(colour, std::max(1.2, u * 0.8), Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree: both waves start 50 degrees below the
        // horizontal and sweep 100 degrees, opening to the right. At their farthest they reach 3.2
        // and 5.8 units from the centre.
        p.drawArc(QRectF(c.x() - 1.6 * u, c.y() - 2.4 * u, 4.8 * u, 4.8 * u), -50 * 16, 100 * 16);
        p.drawArc(QRectF(c.x() - 2.6 * u, c.y() - 4.2 * u, 8.4 * u, 8.4 * u), -50 * 16, 100 * 16);
        break;
    }
    case Icon::None: break;
    }
    // Later outlines drawn with this painter would otherwise be filled with the icon's colour.
    p.setBrush(Qt::NoBrush);
}

// ----- buttons -----

struct FaceColours {
    // The fill runs from top to bottom as a gradient; text colours the caption and is also handed
    // to DrawIcon.
    QColor top, bottom, border, text;
};

// The pressed face is darker at its top than at its bottom, the reverse of the normal one, which
// makes it look sunken. The disabled face uses one colour twice and so is flat. Normal is served
// by the default branch.
FaceColours ButtonColours(int state) {
    switch (state) {
    case Hover: return {QColor(0x66, 0x9d, 0xc6), QColor(0x50, 0x84, 0xad), kAmber, kText};
    case Pressed: return {QColor(0x27, 0x4b, 0x6a), QColor(0x2f, 0x58, 0x7a), QColor(0x1a, 0x35, 0x4c), kAmber};
    case Disabled: return {kDisabledFill, kDisabledFill, QColor(0x38, 0x42, 0x4d), kDisabledText};
    default: return {QColor(0x52, 0x86, 0xb0), QColor(0x3d, 0x6a, 0x91), QColor(0x2a, 0x4d, 0x6b), kText};
    }
}

// Shared by the plain, module and dictionary buttons, which differ in colours and corner radius.
// The brush is cleared at the end so that what a caller outlines next is not filled with the
// gradient.
void DrawButtonBody(QPainter& p, const QRectF& face, int state, double radius,
                    const FaceColours& c) {
    // A 1 px pen is centred on the outline. Moving the outline half a pixel inwards puts the
    // stroke on whole pixels; without it the border would be smeared over two rows and its outer
    // half lost at the edge of the face.
    const QRectF body = face.adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient g(body.topLeft(), body.bottomLeft());
    g.setColorAt(0, c.top);
    g.setColorAt(1, c.bottom);
    p.setPen(QPen(c.border, 1));
    p.setBrush(g);
    p.drawRoundedRect(body, radius, radius);
    // The line starts and stops one radius from the sides, so it stays off the rounded corners. It
    // is light for a raised face and dark for a pressed one; a disabled face gets neither.
    if (state == Normal || state == Hover) {
        // a soft highlight along the upper edge
        p.setPen(QPen(QColor(255, 255, 255, 60), 1));
        p.drawLine(QPointF(body.left() + radius, body.top() + 1.5),
                   QPointF(body.right() - radius, body.top() + 1.5));
    } else if (state == Pressed) {
        p.setPen(QPen(QColor(0, 0, 0, 70), 1));
        p.drawLine(QPointF(body.left() + radius, body.top() + 1.5),
                   QPointF(body.right() - radius, body.top() + 1.5));
    }
    p.setBrush(Qt::NoBrush);
}

// Chooses among three layouts: a symbol is drawn as a bare icon, a known word on a face at least
// 30 px high gets an icon with the word beneath, and the rest is fitted text. A "Play" button 24
// px high thus shows the word alone.
void DrawPlainButton(QPainter& p, const QRect& face, int state, const QString& caption) {
    const FaceColours c = ButtonColours(state);
    // A quarter of the shorter side, at most 6: a face 20 px high gets a radius of 5, one 40 px
    // high gets 6.
    const double radius = std::min(6.0, std::min(face.width(), face.height()) / 4.0);
    DrawButtonBody(p, face, state, radius, c);
    QRectF inner = QRectF(face).adjusted(2, 2, -2, -2);
    // Moves the contents down one pixel with the press; the face itself stays where it is.
    if (state == Pressed) inner.translate(0, 1);
    bool iconOnly = false;
    const Icon icon = IconFor(caption, &iconOnly);
    if (icon != Icon::None && iconOnly) {
        const double s = std::min(inner.width(), inner.height()) * 0.8;
        DrawIcon(p, icon, QRectF(inner.center().x() - s / 2, inner.center().y() - s / 2, s, s), c.text,
                 face.height() < 30);
        return;
    }
    if (icon != Icon::None && face.height() >= 30) {
        // The caption takes about a third of the height but at least 11 px, and the icon gets the
        // rest. For a 40 px face the inside is 36 high: 11.52 go to the caption and 23.48, after a
        // 1 px margin, to the icon.
        const double textH = std::max(11.0, inner.height() * 0.32);
        const QRectF iconBox(inner.left(), inner.top() + 1, inner.width(), inner.height() - textH - 1);
        const double s = std::min(iconBox.width(), iconBox.height());
        DrawIcon(p, icon, QRectF(iconBox.center().x() - s / 2, iconBox.center().y() - s / 2, s, s),
                 c.text, false);
        DrawFitted(p, QRectF(inner.left(), inner.bottom() - textH, inner.width(), textH), caption, 10, true,
                   c.text);
        return;
    }
    // The starting size follows the height up to a limit of 15 px: a 24 px face has 20 px inside
    // and starts at 12.4. DrawFitted then shrinks it for long captions.
    const double maxPx = std::min(15.0, inner.height() * 0.62);
    DrawFitted(p, inner, caption, maxPx, true, c.text);
}

void DrawTab(QPainter& p, const QRect& face, int state, const QString& caption) {
    QColor fill, text, border;
    switch (state) {
    case Hover: fill = QColor(0x3d, 0x5d, 0x82); text = kText; border = kAmber; break;
    case Pressed: fill = kTeal; text = kText; border = kTealDark; break;
    case Disabled: fill = QColor(0x2a, 0x37, 0x45); text = QColor(0x6d, 0x7c, 0x8b); border = fill; break;
    default: fill = QColor(0x30, 0x4a, 0x69); text = QColor(0xcf, 0xdc, 0xe8); border = kPanelBorder; break;
    }
    // The outline is left open at the foot. Qt still fills it as if closed, but strokes just the
    // two sides and the rounded top, so the tab stands on the base line without a border of its
    // own there.
    QPainterPath path;
    const QRectF r = QRectF(face).adjusted(1.5, 2.5, -1.5, 0.5);
    const double rad = 7;
    path.moveTo(r.left(), r.bottom());
    path.lineTo(r.left(), r.top() + rad);
    path.quadTo(r.left(), r.top(), r.left() + rad, r.top());
    path.lineTo(r.right() - rad, r.top());
    path.quadTo(r.right(), r.top(), r.right(), r.top() + rad);
    path.lineTo(r.right(), r.bottom());
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    p.drawPath(path);
    p.setBrush(Qt::NoBrush);
    // the line the tabs stand on
    p.setPen(QPen(state == Pressed ? kTeal : kPanelBorder, 1));
    // QRect's bottom() and right() name the last pixel inside, so adding 0.5 centres the line on
    // the face's last row and adding 1 takes it to the true right edge. Neighbouring tabs then
    // join without a gap.
    p.drawLine(QPointF(face.left(), face.bottom() + 0.5), QPointF(face.right() + 1, face.bottom() + 0.5));
    DrawFitted(p, QRectF(face).adjusted(4, 3, -4, 0), caption, 12, state == Pressed, text);
}

// Serves two kinds of button with one look. A module button splits its caption at the line break
// into a title and a smaller second line; a page button has a smaller badge and shows its caption
// as one fitted text.
void DrawModuleButton(QPainter& p, const QRect& face, int state, const QString& caption, bool pageButton) {
    FaceColours c;
    switch (state) {
    case Hover: c = {QColor(0x3b, 0x5b, 0x80), QColor(0x33, 0x50, 0x72), kAmber, kText}; break;
    case Pressed: c = {QColor(0x58, 0xc0, 0xb5), kTealDark, QColor(0x2c, 0x75, 0x6e), kText}; break;
    case Disabled: c = {QColor(0x2a, 0x35, 0x42), QColor(0x27, 0x31, 0x3d), QColor(0x33, 0x3e, 0x4a),
                        QColor(0x5f, 0x6c, 0x79)}; break;
    default: c = {QColor(0x32, 0x4e, 0x70), QColor(0x2a, 0x43, 0x61), kPanelBorder, QColor(0xe4, 0xec, 0xf3)};
    }
    // Drawn one pixel inside the face, so a rim of the ground colour separates the button from
    // whatever lies next to it.
    DrawButtonBody(p, QRectF(face).adjusted(1, 1, -1, -1), state, 6, c);
    QRectF inner = QRectF(face).adjusted(8, 3, -6, -3);
    if (state == Pressed) inner.translate(0, 1);
    // a small badge on the left
    const double d = pageButton ? 8 : 10;
    p.setPen(Qt::NoPen);
    p.setBrush(state == Pressed ? kAmber : state == Disabled ? c.border : kTeal);
    p.drawEllipse(QPointF(inner.left() + d / 2 + 1, inner.center().y()), d / 2, d / 2);
    p.setBrush(Qt::NoBrush);
    // The text starts after the badge and a gap: on a module button, with a 10 px badge, that is
    // 16 px further in, or 24 px from the face's left edge.
    inner.setLeft(inner.left() + d + 6);
    const int nl = caption.indexOf('\n');
    if (nl < 0 || pageButton) {
        // page buttons show their whole caption; a line break only marks where to wrap
        QString text = caption;
        // DrawFitted breaks at spaces, so turning the line break into one lets it choose between
        // one line and two.
        text.replace('\n', ' ');
        DrawFitted(p, inner, text, 14, true, c.text);
        return;
    }
    const QString title = caption.left(nl);
    const QString sub = caption.mid(nl + 1);
    const QRectF t(inner.left(), inner.top(), inner.width(), inner.height() * 0.58);
    const QRectF s(inner.left(), t.bottom() - 1, inner.width(), inner.height() - t.height() + 1);
    p.setPen(c.text);
    p.setFont(MakeFont(15, true));
    p.drawText(t, Qt::AlignLeft | Qt::AlignVCenter, title);
    QColor subColour = c.text;
    // Slight transparency makes the second line quieter than the title. The disabled colour is
    // already faint, so there it stays opaque.
    subColour.setAlpha(state == Disabled ? 255 : 190);
    p.setPen(subColour);
    for (double px = 10; px >= 7; px -= 0.5) {
        QFont f = MakeFont(px, false);
        if (QFontMetricsF(f).horizontalAdvance(sub) <= s.width()) {
            p.setFont(f);
            break;
        }
    }
    p.drawText(s, Qt::AlignLeft | Qt::AlignTop, sub);
}

// Draws a cross for "X" and a single low bar for another caption. In the normal and disabled
// states no plate is painted, so the ground colour that Draw filled in shows through; the entry's
// ground therefore has to match the strip the button sits on.
void DrawTitleButton(QPainter& p, const QRect& face, int state, const QString& caption) {
    const bool close = caption == "X";
    QColor glyph = kCaptionGlyph;
    if (state == Hover || state == Pressed) {
        p.setPen(Qt::NoPen);
        // The close button turns coral when pressed, which sets it apart from its neighbours; on
        // hover both kinds look alike.
        p.setBrush(state == Pressed ? (close ? kCoral : kTealDark) : QColor(0x33, 0x4b, 0x68));
        p.drawRoundedRect(QRectF(face).adjusted(1, 1, -1, -1), 3, 3);
        p.setBrush(Qt::NoBrush);
        glyph = kText;
    } else if (state == Disabled) {
        glyph = QColor(0x9a, 0xa8, 0xb6);
    }
    p.setPen(QPen(glyph, 1.6, Qt::SolidLine, Qt::RoundCap));
    // The glyph keeps 5.5 px clear on each side, so a 20 px face gets a glyph 9 px across.
    const QRectF g = QRectF(face).adjusted(5.5, 5.5, -5.5, -5.5);
    if (close) {
        p.drawLine(g.topLeft(), g.bottomRight());
        p.drawLine(g.topRight(), g.bottomLeft());
    } else {
        p.drawLine(QPointF(g.left(), g.bottom()), QPointF(g.right(), g.bottom()));
    }
}

// A small square check box. Its pressed face is filled (teal) instead of ticked, so that a
// number or glyph on it stays readable in every state: the layout boxes get their numbers
// from the page, the "sound" box shows a speaker.
void DrawCheckBox(QPainter& p, const QRect& face, int state, const QString& caption) {
    QColor fill = kWell, border(0x6f, 0x8a, 0xa6), glyph = kText;
    if (state == Hover) border = kAmber;
    if (state == Pressed) fill = kTeal, border = kTealDark, glyph = QColor(0x0b, 0x1a, 0x22);
    if (state == Disabled)
        fill = QColor(0x2e, 0x38, 0x43), border = QColor(0x47, 0x52, 0x5e), glyph = kDisabledText;
    const QRectF box = QRectF(face).adjusted(1.5, 1.5, -1.5, -1.5);
    p.setPen(QPen(border, 1.2));
    p.setBrush(fill);
    p.drawRoundedRect(box, 2.5, 2.5);
    p.setBrush(Qt::NoBrush);
    // "sound" is the one caption that puts something on the box; with another caption the face
    // stays blank.
    if (caption == "sound") DrawIcon(p, Icon::Read, box.adjusted(1, 1, -1, -1), glyph, true);
}

void DrawBook(QPainter& p, const QRectF& r, const QColor& colour) {
    // an open book seen from the front
    const QPointF c = r.center();
    const double w = r.width() / 2, h = r.height();
    p.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Both pages come from the same numbers: side mirrors the horizontal offsets about the spine
    // at c.x(), so a change of shape applies to left and right together.
    for (int side : {-1, 1}) {
        QPainterPath page;
        page.moveTo(c.x(), r.top() + h * 0.15);
        page.quadTo(c.x() + side * w * 0.5, r.top(), c.x() + side * w, r.top() + h * 0.08);
        page.lineTo(c.x() + side * w, r.bottom() - h * 0.08);
        page.quadTo(c.x() + side * w * 0.5, r.bottom() - h * 0.16, c.x(), r.bottom());
        page.closeSubpath();
        QColor f = colour;
        // The page is filled with a faint tint of the outline's colour, so the button shows
        // through while the lines remain clear.
        f.setAlpha(40);
        p.setBrush(f);
        p.drawPath(page);
        for (int k = 1; k <= 3; ++k) {
            // Puts three lines of print at 0.37, 0.54 and 0.71 of the height, for example at 18.5,
            // 27 and 35.5 px in a book 50 px high. They rise a little towards the outer edge, like
            // the page itself.
            const double y = r.top() + h * (0.2 + 0.17 * k);
            p.drawLine(QPointF(c.x() + side * w * 0.22, y), QPointF(c.x() + side * w * 0.8, y - h * 0.04));
        }
    }
    p.setBrush(Qt::NoBrush);
}

// Unlike the other buttons this one uses fixed offsets and font sizes instead of fitting. The last
// text box ends 134 px below the top of the face, or 135 when pressed, so a lower face loses text
// to the clip set in DrawStrip.
void DrawDictionaryButton(QPainter& p, const QRect& face, int state, const QString& caption) {
    FaceColours c;
    switch (state) {
    case Hover: c = {QColor(0x3b, 0x5b, 0x80), QColor(0x33, 0x50, 0x72), kAmber, kText}; break;
    case Pressed: c = {QColor(0x58, 0xc0, 0xb5), kTealDark, QColor(0x2c, 0x75, 0x6e), kText}; break;
    case Disabled: c = {QColor(0x2a, 0x35, 0x42), QColor(0x27, 0x31, 0x3d), QColor(0x33, 0x3e, 0x4a),
                        QColor(0x5f, 0x6c, 0x79)}; break;
    default: c = {QColor(0x32, 0x4e, 0x70), QColor(0x2a, 0x43, 0x61), kPanelBorder, QColor(0xe4, 0xec, 0xf3)};
    }
    DrawButtonBody(p, QRectF(face).adjusted(1, 1, -1, -1), state, 10, c);
    QRectF inner = QRectF(face).adjusted(10, 10, -10, -10);
    if (state == Pressed) inner.translate(0, 1);
    const QColor bookColour = state == Disabled ? c.text : state == Pressed ? kText : kAmber;
    DrawBook(p, QRectF(inner.center().x() - 32, inner.top() + 14, 64, 50), bookColour);
    const int nl = caption.indexOf('\n');
    const QString title = nl < 0 ? caption : caption.left(nl);
    // A caption without a line break is all title, and the second line is drawn empty.
    const QString sub = nl < 0 ? QString() : caption.mid(nl + 1);
    p.setPen(c.text);
    p.setFont(MakeFont(22, true));
    p.drawText(QRectF(inner.left(), inner.top() + 74, inner.width(), 30), Qt::AlignCenter, title);
    QColor subColour = c.text;
    subColour.setAlpha(200);
    p.setPen(subColour);
    p.setFont(MakeFont(11, false));
    p.drawText(QRectF(inner.left(), inner.top() + 104, inner.width(), 20), Qt::AlignCenter, sub);
}

// Paints the four states of one button below one another in a single picture, handing each face to
// the function for its kind. Kinds without a case of their own are drawn as plain buttons.
void DrawStrip(QImage& img, const ArtEntry& e) {
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QString caption = QString::fromUtf8(e.caption);
    // The division drops a remainder, so the height should be a multiple of 4: a strip of 90 would
    // give faces of 22 and leave two rows of bare ground at the bottom.
    const int faceH = e.height / 4;
    for (int state = 0; state < 4; ++state) {
        const QRect face(0, state * faceH, e.width, faceH);
        p.save();
        // Some shapes reach past their face, such as the foot of a tab by half a pixel. The clip
        // keeps them out of the next state's face, and the save and restore around it undo the
        // clip, pen and brush for the next round.
        p.setClipRect(face);
        switch (e.kind) {
        case ArtKind::TabButton: DrawTab(p, face, state, caption); break;
        case ArtKind::ModuleButton: DrawModuleButton(p, face, state, caption, false); break;
        case ArtKind::PageButton: DrawModuleButton(p, face, state, caption, true); break;
        case ArtKind::TitleButton: DrawTitleButton(p, face, state, caption); break;
        case ArtKind::CheckButton:
            DrawCheckBox(p, face, state, caption);
            break;
        case ArtKind::DictionaryButton: DrawDictionaryButton(p, face, state, caption); break;
        default: DrawPlainButton(p, face, state, caption); break;
        }
        p.restore();
    }
}

// ----- single pictures -----

void DrawMarkCard(QPainter& p, const QRectF& r) {
    p.setPen(QPen(kPanelBorder, 1));
    p.setBrush(kPanel);
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    p.setBrush(Qt::NoBrush);
}

void DrawMark(QImage& img, bool right) {
    img.fill(kPage);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0, 0, img.width(), img.height());
    DrawMarkCard(p, r);
    const QPointF c = r.center();
    // The size follows the shorter side: a picture of 100 by 120 gives a radius of 32. The 13 px
    // pen adds 6.5 on either side, so the ring then covers 25.5 to 38.5 from the centre.
    const double rad = std::min(r.width(), r.height()) * 0.32;
    if (right) {
        p.setPen(QPen(kGreen, 13, Qt::SolidLine, Qt::RoundCap));
        p.drawEllipse(c, rad, rad);
    } else {
        p.setPen(QPen(kCoral, 13, Qt::SolidLine, Qt::RoundCap));
        const double d = rad * 0.95;
        p.drawLine(QPointF(c.x() - d, c.y() - d), QPointF(c.x() + d, c.y() + d));
        p.drawLine(QPointF(c.x() + d, c.y() - d), QPointF(c.x() - d, c.y() + d));
    }
}

// The selection marker: a tick whose surroundings are exactly the transparent colour; its
// soft edges are blended with the choice panel it is drawn on.
void DrawChoiceCheck(QImage& img) {
    // The tick is first drawn alone on a transparent picture. Its alpha then tells untouched
    // pixels from soft edges, which could not be separated if it were drawn straight onto the key
    // colour.
    QImage glyph(img.size(), QImage::Format_ARGB32);
    glyph.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixels are read back below.
        QPainter p(&glyph);
        p.setRenderHint(QPainter::Antialiasing);
        const double w = img.width(), h = img.height();
        QPainterPath tick;
        tick.moveTo(w * 0.16, h * 0.52);
        tick.lineTo(w * 0.40, h * 0.78);
        tick.lineTo(w * 0.86, h * 0.22);
        p.setPen(QPen(kAmber, w * 0.16, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(tick);
    }
    img.fill(kKey);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor g = glyph.pixelColor(x, y);
            const double a = g.alphaF();
            // Pixels the tick did not touch keep the exact key colour set by the fill.
            if (a <= 0.0) continue;
            const double ga = a;  // straight (not premultiplied) components
            // Mixes by coverage: at alpha 0.5 the amber's red 242 and the panel's red 44 give 143.
            // The result is opaque, so an edge looks right on the panel colour and would show a
            // rim on another.
            const QColor out = QColor::fromRgbF(g.redF() * ga + kPanel.redF() * (1 - ga),
                                                g.greenF() * ga + kPanel.greenF() * (1 - ga),
                                                g.blueF() * ga + kPanel.blueF() * (1 - ga));
            // never produce the key colour by accident
            img.setPixelColor(x, y, out == kKey ? QColor(193, 192, 192) : out);
        }
}

// Antialiasing stays off, so both lines are hard and one pixel wide. The bottom line separates
// rows drawn one below another, and the vertical one marks off a column 28 px wide on the left.
void DrawListRow(QImage& img) {
    img.fill(kListRow);
    QPainter p(&img);
    p.setPen(kListRowLine);
    p.drawLine(0, img.height() - 1, img.width(), img.height() - 1);
    p.drawLine(28, 5, 28, img.height() - 6);
}

void DrawSliderTrack(QImage& img, bool active) {
    img.fill(kPage);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The groove takes 40% of the height but at least 4 px, and is centred: a picture 20 px high
    // gets a groove of 8 px from y 6 to 14.
    const double gh = std::max(4.0, img.height() * 0.4);
    const QRectF groove(0.5, (img.height() - gh) / 2, img.width() - 1, gh);
    p.setPen(QPen(active ? kTealDark : kWellBorder, 1));
    p.setBrush(active ? kTeal : kWell);
    p.drawRoundedRect(groove, gh / 2, gh / 2);
}

void DrawSliderThumb(QImage& img, bool active) {
    img.fill(kPage);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(0, 0, img.width(), img.height()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(active ? QColor(0xb8, 0x8a, 0x35) : QColor(0x8a, 0xa4, 0xbd), 1));
    p.setBrush(active ? kAmber : QColor(0xe6, 0xed, 0xf3));
    // Half the shorter side as the radius makes a square picture a circle and an oblong one a
    // pill.
    const double rad = std::min(r.width(), r.height()) / 2;
    p.drawRoundedRect(r, rad, rad);
}

// ----- page skins and the window background -----

void DrawLabelAbove(QPainter& p, const QRect& r, const char* label, bool centred) {
    if (!label || !*label) return;
    p.setPen(kLabel);
    p.setFont(MakeFont(11, true));
    // The text box runs from 16 to 2 px above r, so an area whose top is 100 has its label between
    // 84 and 98. The manifest has to leave that strip free above a labelled area.
    const QRect box(r.left(), r.top() - 16, r.width(), 14);
    p.drawText(box, (centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter, QString::fromUtf8(label));
}

// Paints one area of a page skin. Frames mostly lie a few pixels outside the area's own rectangle,
// so that a control filling the rectangle exactly leaves its frame visible around it. Spacing in
// the manifest must allow for this overhang.
void DrawArea(QPainter& p, const SkinArea& a) {
    // The manifest's right and bottom lie just outside the area, while QRect's corner form counts
    // its second point as inside, hence the - 1: left 10 and right 50 give a width of 40.
    const QRect r(QPoint(a.left, a.top), QPoint(a.right - 1, a.bottom - 1));
    // Shifts the rectangle by half a pixel without changing its size, so that 1 px borders, also
    // after whole-pixel adjustments, fall on whole pixels.
    const QRectF rf = QRectF(r).adjusted(0.5, 0.5, 0.5, 0.5);
    switch (a.kind) {
    case AreaKind::ControlBar:
        p.setPen(QPen(kPanelBorder, 1));
        // A light line with a dark one directly below it reads as a shallow edge above the
        // controls.
        p.drawLine(QPointF(r.left() + 8, r.top() + 0.5), QPointF(r.right() - 8, r.top() + 0.5));
        p.setPen(QPen(QColor(0x19, 0x27, 0x38), 1));
        p.drawLine(QPointF(r.left() + 8, r.top() + 1.5), QPointF(r.right() - 8, r.top() + 1.5));
        break;
    case AreaKind::TabRow:
        p.setPen(QPen(kPanelBorder, 1));
        // Lies on the area's last pixel row, the same place DrawTab uses within its own face, so
        // tabs whose foot matches the area continue this line without a step.
        p.drawLine(QPointF(r.left(), r.bottom() + 0.5), QPointF(r.right() + 1, r.bottom() + 0.5));
        break;
    case AreaKind::Panel: {
        QLinearGradient g(rf.topLeft(), rf.bottomLeft());
        g.setColorAt(0, kPanel.lighter(108));
        g.setColorAt(0.25, kPanel);
        g.setColorAt(1, kPanel.darker(104));
        p.setPen(QPen(kPanelBorder, 1));
        p.setBrush(g);
        p.drawRoundedRect(rf.adjusted(-4, -4, 4, 4), 10, 10);
        // The panel reaches 4 px above the area, so the label's base is moved up by as much;
        // otherwise the text would touch the border. The other labelled frames shift theirs in the
        // same way.
        DrawLabelAbove(p, r.adjusted(0, -4, 0, 0), a.label, false);
        break;
    }
    case AreaKind::LightWell:
        p.setPen(QPen(kLightWellBorder, 1));
        p.setBrush(kLightWell);
        p.drawRoundedRect(rf.adjusted(-2, -2, 2, 2), 4, 4);
        break;
    case AreaKind::Well:
        p.setPen(QPen(kWellBorder, 1));
        p.setBrush(kWell);
        p.drawRoundedRect(rf.adjusted(-2, -2, 2, 2), 4, 4);
        DrawLabelAbove(p, r.adjusted(0, -2, 0, 0), a.label, true);
        break;
    case AreaKind::Picture: {
        p.setPen(QPen(kPanelBorder, 1));
        p.setBrush(kPanel);
        p.drawRoundedRect(rf.adjusted(-3, -3, 3, 3), 8, 8);
        // a faint landscape where no picture is shown
        const QPointF c = rf.center();
        QColor faint = kPanelBorder;
        p.setPen(Qt::NoPen);
        p.setBrush(faint);
        QPainterPath hills;
        hills.moveTo(c.x() - 26, c.y() + 14);
        hills.lineTo(c.x() - 8, c.y() - 6);
        hills.lineTo(c.x() + 4, c.y() + 6);
        hills.lineTo(c.x() + 12, c.y() - 2);
        hills.lineTo(c.x() + 26, c.y() + 14);
        hills.closeSubpath();
        p.drawPath(hills);
        p.drawEllipse(QPointF(c.x() + 14, c.y() - 14), 5, 5);
        break;
    }
    case AreaKind::WordList: {
        // The frame grows 26 px upwards to hold the heading inside it, and does not grow on the
        // right. The heading's box ends 23 px down, which leaves 3 px before the list itself
        // begins.
        const QRectF frame = rf.adjusted(-4, -26, 0, 4);
        p.setPen(QPen(kPanelBorder, 1));
        p.setBrush(kPanel);
        p.drawRoundedRect(frame, 8, 8);
        p.setPen(kLabel);
        p.setFont(MakeFont(11, true));
        p.drawText(QRectF(frame.left() + 10, frame.top() + 3, frame.width() - 20, 20),
                   Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8(a.label));
        break;
    }
    case AreaKind::Editor:
        // Dark enough for the pure red texts of the writing pages (4.7:1).
        p.setPen(QPen(kWellBorder, 1));
        p.setBrush(QColor(0x0c, 0x12, 0x1a));
        p.drawRoundedRect(rf.adjusted(-3, -3, 3, 3), 5, 5);
        DrawLabelAbove(p, r.adjusted(0, -3, 0, 0), a.label, false);
        break;
    case AreaKind::Browser: {
        p.setPen(QPen(kPanelBorder, 1));
        p.setBrush(QColor(0xf4, 0xf6, 0xf8));
        p.drawRoundedRect(rf.adjusted(-3, -3, 3, 3), 6, 6);
        p.setPen(QColor(0x8a, 0x99, 0xa8));
        p.setFont(MakeFont(16, false));
        // This text is part of the skin picture, so it shows for as long as nothing is drawn over
        // the area.
        p.drawText(rf, Qt::AlignCenter, QString::fromUtf8("페이지를 불러오는 중입니다"));
        break;
    }
    case AreaKind::ChoiceRow: {
        // Taking 2 px off the top and bottom leaves a 4 px gap between rows whose areas touch in
        // the manifest.
        const QRectF row = rf.adjusted(0, 2, 0, -2);
        p.setPen(QPen(kPanelBorder, 1));
        p.setBrush(kPanel);
        p.drawRoundedRect(row, 8, 8);
        p.setPen(QPen(kPanelBorder, 1));
        p.drawLine(QPointF(r.left() + 60.5, row.top() + 10), QPointF(r.left() + 60.5, row.bottom() - 10));
        break;
    }
    case AreaKind::ItemRow: {
        p.setPen(QPen(kPanelBorder, 1));
        p.setBrush(kPanel);
        p.drawRoundedRect(rf, 8, 8);
        p.drawLine(QPointF(r.left() + 46.5, rf.top() + 8), QPointF(r.left() + 46.5, rf.bottom() - 8));
        break;
    }
    case AreaKind::Grid: {
        // Three columns by four rows in whole pixels; a remainder stays empty at the right or
        // bottom, so an area 301 wide gives columns of 100 and one spare pixel. Within its cell a
        // box is 4 px smaller both ways, which makes the gaps.
        const int cw = (a.right - a.left) / 3, rh = (a.bottom - a.top) / 4;
        p.setPen(QPen(kPanelBorder, 1));
        p.setBrush(kPanel);
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j < 3; ++j)
                p.drawRoundedRect(QRectF(a.left + cw * j + 2.5, a.top + rh * k + 2.5, cw - 4, rh - 4), 6, 6);
        break;
    }
    case AreaKind::MarkCard:
        // Takes just the left and top from the manifest; the size is fixed at 120 by 132, whatever
        // right and bottom say.
        DrawMarkCard(p, QRectF(a.left, a.top, 120, 132));
        break;
    case AreaKind::Slot: break;  // the track picture covers it
    case AreaKind::Legend:
        p.setPen(kLabel);
        p.setFont(MakeFont(11, true));
        p.drawText(r, Qt::AlignRight | Qt::AlignVCenter, QString::fromUtf8(a.label));
        break;
    }
    p.setBrush(Qt::NoBrush);
}

// Areas are painted in the order of SkinAreas(), so where two overlap the later entry covers the
// earlier one. An id without areas gives a plain page-coloured picture.
void DrawPageSkin(QImage& img, const ArtEntry& e) {
    img.fill(kPage);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    for (const SkinArea& a : SkinAreas())
        if (a.skinId == e.id) DrawArea(p, a);
}

void DrawBubble(QPainter& p, const QRectF& r, const QColor& fill, bool tailLeft, const QString& text) {
    QPainterPath path;
    path.addRoundedRect(r, 12, 12);
    QPainterPath tail;
    const double tx = tailLeft ? r.left() + 22 : r.right() - 22;
    tail.moveTo(tx - 7, r.bottom() - 1);
    // The tail's base starts one pixel inside the bubble and its tip lies 12 px below it. Uniting
    // both shapes before filling avoids a visible seam at the join.
    tail.lineTo(tx + (tailLeft ? -6 : 6), r.bottom() + 12);
    tail.lineTo(tx + 7, r.bottom() - 1);
    tail.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(path.united(tail));
    p.setPen(kText);
    p.setFont(MakeFont(15, true));
    p.drawText(r, Qt::AlignCenter, text);
    p.setBrush(Qt::NoBrush);
}

// Laid out in fixed window coordinates, so moving something here has to go together with the place
// where the window puts the matching control. The order counts as well, because later parts paint
// over earlier ones.
void DrawMainBackground(QImage& img) {
    img.fill(kSide);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // caption strip
    p.fillRect(QRect(0, 0, img.width(), 30), kCaption);
    p.setPen(kCaptionLine);
    p.drawLine(0, 29, img.width(), 29);
    // logo
    p.setPen(Qt::NoPen);
    p.setBrush(kTeal);
    p.drawRoundedRect(QRectF(10, 5, 22, 20), 5, 5);
    p.setPen(kText);
    p.setFont(MakeFont(14, true));
    p.drawText(QRectF(10, 5, 22, 20), Qt::AlignCenter, "Z");
    // the page area's frame
    p.setBrush(kPage);
    p.setPen(QPen(QColor(0x14, 0x1f, 0x2c), 1));
    // The frame's top lies at 26.5, inside the 30 px caption strip, and it is drawn after the
    // strip. To the right of x = 150 the page colour therefore covers the strip's last rows and
    // its dividing line.
    p.drawRect(QRectF(150.5, 26.5, 865, 733));
    // label above the page buttons
    p.setPen(kLabel);
    p.setFont(MakeFont(10, true));
    p.drawText(QRectF(17, 250, 120, 13), Qt::AlignLeft | Qt::AlignVCenter, "PAGE");
    p.setPen(QPen(QColor(0x33, 0x4a, 0x64), 1));
    p.drawLine(QPointF(52, 256.5), QPointF(140, 256.5));
    // two friendly speech bubbles between the page buttons and the dictionary
    DrawBubble(p, QRectF(18, 452, 92, 34), kTealDark, true, "Hello!");
    DrawBubble(p, QRectF(46, 506, 92, 34), QColor(0x3d, 0x5d, 0x82), false, QString::fromUtf8("안녕!"));
    // product name at the foot of the side column
    p.setPen(QColor(0x5d, 0x74, 0x8c));
    p.setFont(MakeFont(11, true));
    p.drawText(QRectF(0, 752, 150, 14), Qt::AlignCenter, "ZelStudy");
}

// Makes the finished picture for one manifest entry. The format has no alpha, so corners outside a
// rounded button keep the entry's ground colour and must match what lies behind it on screen. The
// single pictures refill the whole image themselves, so the ground matters for the button strips,
// which the default branch draws.
QImage Draw(const ArtEntry& e) {
    QImage img(e.width, e.height, QImage::Format_RGB32);
    img.fill(GroundColour(e.ground));
    switch (e.kind) {
    case ArtKind::MainBackground: DrawMainBackground(img); break;
    case ArtKind::PageSkin: DrawPageSkin(img, e); break;
    case ArtKind::RightMark: DrawMark(img, true); break;
    case ArtKind::WrongMark: DrawMark(img, false); break;
    case ArtKind::ChoiceCheck: DrawChoiceCheck(img); break;
    case ArtKind::ListRow: DrawListRow(img); break;
    case ArtKind::SliderThumb: DrawSliderThumb(img, false); break;
    case ArtKind::SliderThumbActive: DrawSliderThumb(img, true); break;
    case ArtKind::SliderTrack: DrawSliderTrack(img, false); break;
    case ArtKind::SliderTrackActive: DrawSliderTrack(img, true); break;
    default: DrawStrip(img, e); break;
    }
    return img;
}

// Creates the folder, saves one PNG for each manifest entry and gathers the names in memory, then
// writes the collection file last. A picture that fails ends the run before that file is written,
// so a newly written list names pictures that were saved in the same run.
int Run(const QString& outDir) {
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "zel_artgen: cannot create %s\n", qPrintable(outDir));
        return 1;
    }
    QString qrc;
    QTextStream q(&qrc);
    q << "<!DOCTYPE RCC><RCC version=\"1.0\">\n<qresource prefix=\"/zelart\">\n";
    for (const ArtEntry& e : ArtManifest()) {
        const QImage img = Draw(e);
        // Files are named by id alone, so ids must be unique in the manifest; a repeated one would
        // overwrite the earlier picture.
        const QString name = QString("%1.png").arg(e.id);
        // The size test catches a picture that could not be created, since a null QImage measures
        // 0 by 0.
        if (img.size() != QSize(e.width, e.height) || !img.save(outDir + "/" + name, "PNG")) {
            std::fprintf(stderr, "zel_artgen: cannot write %s\n", qPrintable(name));
            return 1;
        }
        q << "  <file>" << name << "</file>\n";
    }
    q << "</qresource>\n</RCC>\n";
    // The stream may hold text back, so it is flushed before the string behind it is read.
    q.flush();
    QFile f(outDir + "/zelart.qrc");
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(qrc.toUtf8()) < 0) {
        std::fprintf(stderr, "zel_artgen: cannot write zelart.qrc\n");
        return 1;
    }
    return 0;
}

// A contact sheet of the pieces for people to look at: every strip and small picture at
// twice its size with its number, skins at half size.
int ContactSheet(const QString& file, bool skins) {
    const int width = 1800;
    QImage sheet(width, 4000, QImage::Format_RGB32);
    sheet.fill(QColor(0x10, 0x14, 0x1a));
    QPainter p(&sheet);
    int x = 10, y = 10, rowH = 0;
    for (const ArtEntry& e : ArtManifest()) {
        const bool big = e.kind == ArtKind::PageSkin || e.kind == ArtKind::MainBackground;
        if (big != skins) continue;
        const QImage img = Draw(e);
        // Strips taller than 400 px stay at their own size so that they do not fill the sheet: 80
        // by 120 is shown as 160 by 240, while a strip 600 high stays 600.
        const double scale = big ? 0.5 : (e.height > 400 ? 1 : 2);
        const QSize s(int(e.width * scale), int(e.height * scale));
        // Starts a new row when the piece would pass the right margin. The tallest piece of the
        // finished row sets the step, and the extra 24 px leave room for the numbers written 14 px
        // below the pictures.
        if (x + s.width() > width - 10) {
            x = 10;
            y += rowH + 24;
            rowH = 0;
        }
        p.drawImage(QRect(QPoint(x, y), s), img);
        p.setPen(Qt::white);
        p.setFont(MakeFont(11, false));
        p.drawText(QPoint(x, y + s.height() + 14), QString::number(e.id));
        x += s.width() + 12;
        rowH = std::max(rowH, s.height());
    }
    // The painter has to let go of the sheet before it is copied and saved.
    p.end();
    // Cuts off the unused part of the 4000 px sheet just below the last row of pieces and their
    // numbers.
    return sheet.copy(0, 0, width, std::min(sheet.height(), y + rowH + 30)).save(file) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Accepts one folder, or one of the two options followed by a file name. Wrong usage returns 2
    // and a failed run returns 1, so a build script can tell them apart.
    if (argc != 2 && !(argc == 3 && (std::string(argv[1]) == "--sheet" || std::string(argv[1]) == "--skins"))) {
        std::fprintf(stderr, "usage: zel_artgen OUTPUT_FOLDER | --sheet|--skins FILE.png\n");
        return 2;
    }
    try {
        // Fonts and text measuring need a running QGuiApplication, so it is created before the
        // font check and before a picture is drawn.
        QGuiApplication app(argc, argv);
        // A missing font gives a warning and the run goes on. The captions are then measured and
        // fitted with the fallback's metrics, so sizes and line breaks may come out differently
        // from one machine to another.
        if (!QFontDatabase::families().contains(QString::fromLatin1(kFontFamily)))
            std::fprintf(stderr, "zel_artgen: warning: font %s is not installed; captions use a fallback\n",
                         kFontFamily);
        if (argc == 3) return ContactSheet(QString::fromLocal8Bit(argv[2]), std::string(argv[1]) == "--skins");
        return Run(QString::fromLocal8Bit(argv[1]));
    } catch (const std::exception& ex) {
        std::fprintf(stderr, "zel_artgen: %s\n", ex.what());
        return 1;
    }
}
