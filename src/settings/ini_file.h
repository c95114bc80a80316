// Reads and writes INI files with the Windows private-profile rules: section and key
// names match ignoring case, blanks around names and values are dropped, writing a key
// keeps every other line of the file, a missing file is created on write. CR LF and LF
// files are both read; a write keeps the file's line-end style.
#pragma once
#include <string>

class CKsIniFile {
public:
    virtual ~CKsIniFile() = default;

    void SetFile(const std::string& path) { m_strPath = path; }
    const std::string& GetFile() const { return m_strPath; }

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
    std::string m_strPath;
};
