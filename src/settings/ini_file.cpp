/*
 * Reads and edits ini text line by line without keeping a parsed form. A look-up gets the file's
 * content from the snapshot or from disk, splits it into lines and scans for the section and then
 * the key. A write reads the file from disk again, changes or adds one line and replaces the whole
 * file, so the other lines keep their text. Section and key names are matched without regard to
 * case. The path must be set before any other call.
 */
#include "settings/ini_file.h"

#include "text/strutil.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>
#include <filesystem>
#include <vector>

namespace {

// A stored number equal to this is reported as not found.
constexpr int kMissingInt = -99999999;
const char* const kMissingText = "@@CKsIniFile::GetString@@";

bool ReadWholeFile(const std::string& path, std::string& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::ostringstream ss;
    ss << f.rdbuf();
    out = ss.str();
    return true;
}

struct Line {
    std::string text; // without its line end
};

// A final line end adds no empty line: "a\nb\n" gives a and b. WriteString relies on this when it
// ends every line itself, or the file would grow with each write. One CRLF line is enough to set
// crlf.
std::vector<Line> SplitLines(const std::string& data, bool& crlf) {
    std::vector<Line> lines;
    crlf = false;
    size_t start = 0;
    while (start < data.size()) {
        size_t nl = data.find('\n', start);
        size_t end = nl == std::string::npos ? data.size() : nl;
        std::string t = data.substr(start, end - start);
        if (!t.empty() && t.back() == '\r') {
            t.pop_back();
            crlf = true;
        }
        lines.push_back({std::move(t)});
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return lines;
}

// "[name]" -> name (trimmed); false when the line is not a section header.
bool SectionName(const std::string& line, std::string& name) {
    std::string t = TrimWs(line);
    if (t.size() < 2 || t.front() != '[') return false;
    size_t close = t.find(']');
    if (close == std::string::npos) return false;
    // Text behind the first "]" is ignored: in "[ab] x" close is 3, and the two characters from
    // index 1 give ab.
    name = TrimWs(std::string_view(t).substr(1, close - 1));
    return true;
}

// "key = value" -> trimmed key and value; false when the line has no "=".
bool KeyValue(const std::string& line, std::string& key, std::string& value) {
    // The first "=" splits the line, so "a=b=c" gives key a and value b=c.
    size_t eq = line.find('=');
    if (eq == std::string::npos) return false;
    key = TrimWs(std::string_view(line).substr(0, eq));
    value = TrimWs(std::string_view(line).substr(eq + 1));
    // A value in matching quotes loses them, as the profile reading does.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    // A line such as "=5" is rejected here, after key and value have already been overwritten.
    return !key.empty();
}

// Finds the key's value in the file's content; false when the section or key is missing.
bool Lookup(const std::string& data, const std::string& section, const std::string& key, std::string& value) {
    bool crlf;
    std::vector<Line> lines = SplitLines(data, crlf);
    bool inSection = false;
    for (const Line& l : lines) {
        std::string name;
        if (SectionName(l.text, name)) {
            // Each header decides anew, so a section that occurs twice is searched in both places
            // and the first matching key wins.
            inSection = EqualsNoCase(name, section);
            continue;
        }
        if (!inSection) continue;
        std::string k, v;
        if (KeyValue(l.text, k, v) && EqualsNoCase(k, TrimWs(key))) {
            value = v;
            return true;
        }
    }
    return false;
}

} // namespace

bool CKsIniFile::Snapshot() {
    m_bSnapshot = false;
    m_strSnapshot.clear();
    if (!ReadWholeFile(m_strPath, m_strSnapshot)) {
        m_strSnapshot.clear();
        // Nothing to answer from: look-ups find nothing, as they would without a file.
        m_bSnapshot = true;
        return false;
    }
    m_bSnapshot = true;
    return true;
}

// The result points into the snapshot or into the caller's buffer, so the buffer must live as long
// as the pointer is used; null means the file could not be read.
const std::string* CKsIniFile::Content(std::string& buffer) const {
    if (m_bSnapshot) return &m_strSnapshot;
    return ReadWholeFile(m_strPath, buffer) ? &buffer : nullptr;
}

// On failure value is left alone; CConfig depends on that to keep its defaults and the values of
// earlier files.
bool CKsIniFile::GetInt(int& value, const std::string& section, const std::string& key) const {
    std::string text, buffer;
    const std::string* data = Content(buffer);
    if (!data || !Lookup(*data, section, key, text)) return false;
    int v = AtoiLeading(text);
    if (v == kMissingInt) return false;
    value = v;
    return true;
}

// Unlike GetInt, a failure clears text, so a caller with a default to keep must read into a
// separate string.
bool CKsIniFile::GetString(std::string& text, const std::string& section, const std::string& key) const {
    std::string v, buffer;
    const std::string* data = Content(buffer);
    if (!data || !Lookup(*data, section, key, v) || v == kMissingText) {
        text.clear();
        return false;
    }
    text = v;
    return true;
}

bool CKsIniFile::WriteInt(int value, const std::string& section, const std::string& key) {
    return WriteString(StrFormat("%d", value), section, key);
}

bool CKsIniFile::WriteString(const std::string& text, const std::string& section, const std::string& key) {
    if (m_strPath.empty()) return false;
    std::string data;
    ReadWholeFile(m_strPath, data); // a missing file is created
    bool crlf = false;
    std::vector<Line> lines = SplitLines(data, crlf);
    const std::string eol = crlf ? "\r\n" : "\n";
    const std::string keyName = TrimWs(key);

    // Find the section and, inside it, the key.
    int sectionLine = -1, keyLine = -1, lastInSection = -1;
    bool inSection = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string name;
        if (SectionName(lines[i].text, name)) {
            if (inSection) break; // the section ended
            if (EqualsNoCase(name, section)) {
                inSection = true;
                sectionLine = static_cast<int>(i);
                lastInSection = static_cast<int>(i);
            }
            continue;
        }
        if (!inSection) continue;
        std::string k, v;
        if (KeyValue(lines[i].text, k, v)) {
            if (EqualsNoCase(k, keyName)) {
                keyLine = static_cast<int>(i);
                break;
            }
        }
        // Blank lines do not move the insertion point, so a new key lands before the gap that ends
        // the section: with the header at 0, a key at 1, a blank at 2 and the next header at 3, it
        // is inserted at 2.
        if (!TrimWs(lines[i].text).empty()) lastInSection = static_cast<int>(i);
    }
    if (keyLine >= 0) {
        std::string k, v;
        KeyValue(lines[static_cast<size_t>(keyLine)].text, k, v);
        // The key keeps the spelling it has in the file, while spaces around "=" and quotes around
        // the old value are dropped.
        lines[static_cast<size_t>(keyLine)].text = k + "=" + text;
    } else if (sectionLine >= 0) {
        lines.insert(lines.begin() + lastInSection + 1, Line{keyName + "=" + text});
    } else {
        lines.push_back(Line{"[" + section + "]"});
        lines.push_back(Line{keyName + "=" + text});
    }
    std::string out;
    for (const Line& l : lines) out += l.text + eol;

    // Write beside the file and rename over it, so a failed write leaves the old file.
    std::string tmp = m_strPath + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f) return false;
        f.write(out.data(), static_cast<std::streamsize>(out.size()));
        f.flush();
        if (!f) {
            f.close();
            std::remove(tmp.c_str());
            return false;
        }
    }
    std::error_code ec;
    // The block above has closed the stream by now, so the complete text is in place before it
    // takes the old file's name.
    std::filesystem::rename(tmp, m_strPath, ec);
    if (ec) {
        std::remove(tmp.c_str());
        return false;
    }
    // Keeps later look-ups on this object in step with the file just written, even when the
    // snapshot was taken while no file existed.
    if (m_bSnapshot) m_strSnapshot = out;
    return true;
}
