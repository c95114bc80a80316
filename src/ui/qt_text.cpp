/*
 * Converts text between CP949 and Qt strings by way of UTF-8, and builds the table behind the
 * position map. Both builders note the current byte offset before each position and append the
 * total length after the last one. The table is therefore never empty and never decreases, which
 * PosToByte needs for its indexing and ByteToPos for its binary search.
 */
#include "ui/qt_text.h"

#include "text/cp949.h"

#include <algorithm>

QString FromCp949(std::string_view cp949) {
    const std::string utf8 = Cp949ToUtf8(cp949);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string ToCp949(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return Utf8ToCp949(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

std::string Cp949(std::string_view utf8) { return Utf8ToCp949(utf8); }

CCp949PosMap CCp949PosMap::FromBytes(std::string_view s, QString* shown) {
    CCp949PosMap map;
    // The constructor's single 0 stands for an empty text; it must go, because the loop or the
    // closing total adds the first entry itself.
    map.m_bytes.clear();
    QString out;
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        // A two-byte character, CR LF and "A" give the offsets 0, 2, 4 and the total 5: three
        // positions over five bytes.
        map.m_bytes.push_back(static_cast<int>(i));
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '\r' && i + 1 < n && s[i + 1] == '\n') {
            out += QLatin1Char('\n');
            i += 2;
        } else if (c == '\r' || c == '\n') {
            out += QLatin1Char('\n');
            i += 1;
        } else if (c < 0x80) {
            out += QLatin1Char(static_cast<char>(c));
            i += 1;
        } else {
            // A lead byte and its trail form one character when they convert to exactly
            // one character; anything else is one bad byte.
            QString ch;
            if (IsCp949Lead(c) && i + 1 < n) {
                ch = FromCp949(s.substr(i, 2));
                if (ch.size() != 1 || ch[0] == QChar(0xFFFD)) ch.clear();
            }
            if (!ch.isEmpty()) {
                out += ch;
                i += 2;
            } else {
                // Only the bad byte is consumed, so the byte after it is still read as a character
                // of its own.
                out += QChar(0xFFFD);
                i += 1;
            }
        }
    }
    map.m_bytes.push_back(static_cast<int>(n));
    if (shown) *shown = out;
    return map;
}

CCp949PosMap CCp949PosMap::FromShown(const QString& shown, std::string* cp949) {
    CCp949PosMap map;
    map.m_bytes.clear();
    std::string out;
    const qsizetype n = shown.size();
    for (qsizetype i = 0; i < n; ++i) {
        map.m_bytes.push_back(static_cast<int>(out.size()));
        const QChar ch = shown[i];
        const char16_t u = ch.unicode();
        if (u == '\n' || u == 0x2029 || u == 0x2028) {
            out += "\r\n";
        } else if (u < 0x80) {
            out += static_cast<char>(u);
        } else if (ch.isHighSurrogate() && i + 1 < n && shown[i + 1].isLowSurrogate()) {
            // Outside CP949: one "?" for the pair, which Qt counts as two positions.
            out += '?';
            // The second half of the pair needs an entry too, or all later positions would be off
            // by one. A text of just one pair gives 0, 1, 1.
            map.m_bytes.push_back(static_cast<int>(out.size()));
            ++i;
        } else {
            const std::string b = ToCp949(QString(ch));
            out += b.empty() ? std::string("?") : b;
        }
    }
    map.m_bytes.push_back(static_cast<int>(out.size()));
    if (cp949) *cp949 = std::move(out);
    return map;
}

int CCp949PosMap::PosToByte(int pos) const {
    pos = std::clamp(pos, 0, Positions());
    return m_bytes[static_cast<size_t>(pos)];
}

int CCp949PosMap::ByteToPos(int byteOffset, bool roundUp) const {
    // The table's last entry equals Bytes(), so after this clamp the search always finds an entry
    // and reading *it is valid.
    byteOffset = std::clamp(byteOffset, 0, Bytes());
    // First position whose byte offset is >= byteOffset.
    auto it = std::lower_bound(m_bytes.begin(), m_bytes.end(), byteOffset);
    int pos = static_cast<int>(it - m_bytes.begin());
    // With offsets 0, 2, 4, 5, byte 1 finds entry 1 (offset 2) and steps back to position 0, or
    // stays at 1 when rounding up.
    if (*it != byteOffset && !roundUp) --pos;  // inside a character: its own position
    return std::clamp(pos, 0, Positions());
}
