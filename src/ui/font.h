// The program's fonts. CKsFont keeps a logical-font record (height, weight, face...) and
// builds a QFont from it; faces are the program's Korean face names, mapped to installed
// families through one alias table. CZeFont adds the presets and text drawing.
#pragma once
#include <QColor>
#include <QFont>
#include <QRect>

#include <string>
#include <string_view>

class QPainter;
class QPaintDevice;

// The installed family for a face name (CP949): "바탕" NanumMyeongjo, "굴림" NanumGothic,
// "굴림체" NanumGothicCoding, "Arial" Liberation Sans; any other face is used as it is.
QString FontFamilyForFace(std::string_view faceCp949);

// Pixels of a point size at the program's 96 dots per inch.
constexpr int kScreenDpi = 96;
inline int PointsToPixels(int points) { return points * kScreenDpi / 72; }

struct ZeLogFont {
    int lfHeight = 0;  // negative: character height in pixels; positive: cell height
    int lfWidth = 0;
    int lfEscapement = 0;
    int lfOrientation = 0;
    int lfWeight = 400;
    bool lfItalic = false;
    bool lfUnderline = false;
    bool lfStrikeOut = false;
    int lfCharSet = 0;
    int lfOutPrecision = 0;
    int lfClipPrecision = 0;
    int lfQuality = 2;  // proof quality
    int lfPitchAndFamily = 0x12;  // variable pitch, roman family
    std::string lfFaceName;  // CP949
};

class CKsFont {
public:
    CKsFont(std::string_view faceCp949, int height);
    virtual ~CKsFont() = default;

    // The kept record and the font built from it (built on first use).
    const ZeLogFont& LogFont() const { return m_lf; }
    ZeLogFont& LogFont() { return m_lf; }
    const QFont& GetFont();
    // Builds the font again from the record.
    bool Rebuild();
    bool IsBuilt() const { return m_bBuilt; }

    // Text colour; an invalid colour leaves the painter's pen alone.
    QColor m_crText;

protected:
    ZeLogFont m_lf;
    QFont m_font;
    bool m_bBuilt = false;
};

class CZeFont : public CKsFont {
public:
    CZeFont();
    CZeFont(std::string_view faceCp949, int height) : CKsFont(faceCp949, height) {}

    // Height, weight 700 when bold else 400, the face when given (non-empty), the colour.
    bool SetFontEx(int height, bool bold, std::string_view faceCp949 = {}, QColor colour = QColor());
    bool SetFaceAndHeight(std::string_view faceCp949, int height);
    // Presets 1..7: "바탕" 40 pt bold, 30, 26, 22, 18, 14, 10 pt; colour left alone.
    // Any other preset changes nothing and returns false. dc is unused: sizes are at 96 dpi.
    bool SetSizePreset(QPaintDevice* dc, int preset);

    // Draws CP949 text in rect with the DT_ format, in this font and colour.
    QRect DrawTextColoured(QPainter& dc, std::string_view textCp949, const QRect& rect, unsigned format);
    // Measures the text and draws it centred vertically in rect (and horizontally when
    // centreH); returns the rectangle it was drawn in.
    QRect DrawTextCentred(QPainter& dc, std::string_view textCp949, const QRect& rect, unsigned format, bool centreH);
};
