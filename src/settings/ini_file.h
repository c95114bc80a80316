// Reads and writes INI files with the Windows private-profile rules: section and key
// names match ignoring case, blanks around names and values are dropped, writing a key
// keeps every other line of the file, a missing file is created on write. CR LF and LF
// files are both read; a write keeps the file's line-end style.
#pragma once
#include <string>

class CKsIniFile {
public:
    virtual ~CKsIniFile() = default;

    void SetFile(const std::string& path) {
        m_strPath = path;
        m_bSnapshot = false;
        m_strSnapshot.clear();
    }
    const std::string& GetFile() const { return m_strPath; }

    // Reads the file once: later look-ups answer from that copy instead of opening the
    // file for every key (a reader of many keys calls this first). A write through this
    // object still reads and writes the file itself, and the copy follows it. False when
    // the file cannot be read (look-ups then find nothing, as they would without it).
    bool Snapshot();

    // True and the value when the key exists. The value is read as the profile-integer
    // reading does (sign, digits, stop at the first other character); a value that reads
    // as -99999999 counts as a missing key. value is left alone when the result is false.
    bool GetInt(int& value, const std::string& section, const std::string& key) const;
    // True and the text when the key exists; else false and an empty text.
    bool GetString(std::string& text, const std::string& section, const std::string& key) const;
    // Write the value as decimal text / the text. False when the file cannot be written.
    bool WriteInt(int value, const std::string& section, const std::string& key);
    bool WriteString(const std::string& text, const std::string& section, const std::string& key);

private:
    // The file's content for a look-up: the snapshot, or the file as it is now (read
    // into buffer); nullptr when there is none.
    const std::string* Content(std::string& buffer) const;

    std::string m_strPath;
    bool m_bSnapshot = false;
    std::string m_strSnapshot;
};
