// The one place where the program's CP949 text meets Qt's Unicode strings, and the map
// between byte offsets into CP949 text and character positions in Qt text widgets.
#pragma once
#include <QString>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// CP949 bytes to a QString. A byte that is not valid CP949 becomes U+FFFD.
QString FromCp949(std::string_view cp949);

// A QString to CP949 bytes; a character CP949 cannot hold becomes "?".
std::string ToCp949(const QString& text);

// Shorthand for source literals: a UTF-8 literal turned into CP949 bytes.
std::string Cp949(std::string_view utf8);

// Maps byte offsets of a CP949 text with CR LF line breaks to positions in a Qt text
// document (a Korean character is two bytes and one position; CR LF is two bytes and one
// position) and back.
class CCp949PosMap {
public:
    CCp949PosMap() { m_bytes.push_back(0); }

    // Builds the map from CP949 text and gives the text as Qt shows it (line breaks as
    // "\n"). A lone CR or LF is one byte and one position.
    static CCp949PosMap FromBytes(std::string_view cp949, QString* shown = nullptr);

    // Builds the map from a Qt document's plain text ("\n" or U+2029 between paragraphs),
    // as that text reads in CP949 with CR LF line breaks.
    static CCp949PosMap FromShown(const QString& shown, std::string* cp949 = nullptr);

    // Number of positions (characters as Qt counts them).
    int Positions() const { return static_cast<int>(m_bytes.size()) - 1; }
    // Number of bytes.
    int Bytes() const { return m_bytes.back(); }

    // Byte offset of a position; positions are clamped to 0..Positions().
    int PosToByte(int pos) const;
    // Position of a byte offset, clamped to 0..Bytes(). An offset inside a character
    // gives that character's position (roundUp false) or the next one (roundUp true).
    int ByteToPos(int byteOffset, bool roundUp = false) const;

private:
    std::vector<int> m_bytes;  // byte offset at each position, plus the total at the end
};
