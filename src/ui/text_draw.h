// Formatted text drawing with the program's alignment flags (the DT_ values pages pass)
// mapped to Qt. Texts are CP949; "\r\n" breaks a line.
#pragma once
#include <QColor>
#include <QRect>
#include <QString>

#include <string_view>

class QPainter;
class QFont;

enum : unsigned {
    DT_TOP = 0x0,
    DT_LEFT = 0x0,
    DT_CENTER = 0x1,
    DT_RIGHT = 0x2,
    DT_VCENTER = 0x4,
    DT_BOTTOM = 0x8,
    DT_WORDBREAK = 0x10,
    DT_SINGLELINE = 0x20,
    DT_EXPANDTABS = 0x40,
    DT_NOCLIP = 0x100,
    DT_CALCRECT = 0x400,
    DT_NOPREFIX = 0x800,
};

// Qt alignment and text flags for a DT_ format. Vertical centring and bottom alignment
// apply to single-line text only, as with the platform's drawing.
int QtTextFlags(unsigned format);

// The text as Qt draws it: CR LF and lone CR become "\n"; with single-line drawing every
// line break becomes a space.
QString TextForDrawing(std::string_view cp949, unsigned format);

// Draws text in rect with the painter's font and pen. With DT_CALCRECT nothing is drawn:
// the result is rect with its right and bottom moved to fit the text (the width is kept
// for word-broken text). Without it, the result is the rectangle the text occupies.
QRect DrawTextFormat(QPainter& dc, const QString& text, const QRect& rect, unsigned format);

// Draws text like DrawTextFormat in the painter's pen over a 2-pixel outline in outline:
// for a colour that would not stand out on its own from what lies behind it (pure red on
// a pure-blue band gets a black outline and reads at 5.25:1).
QRect DrawOutlinedText(QPainter& dc, const QString& text, const QRect& rect, unsigned format, const QColor& outline);
