// The name=value list parser used for the session argument and every name=value answer
// of the study server.
#pragma once
#include <memory>
#include <string>
#include <vector>

class CArg {
public:
    std::string m_strName;
    std::string m_strValue;
};

class CArgParse {
public:
    // Splits text at separator (flags 1 and 2 of the splitter) and keeps each token with
    // an "=" as a trimmed name and value, in order. Always true.
    bool Parse(const std::string& text, char separator);
    // First pair whose name equals name ignoring case (double-byte aware), or nullptr.
    const CArg* Find(const std::string& name) const;
    // Value of Find(name), or nullptr.
    const std::string* GetValue(const std::string& name) const;
    // Leading-digits value of the pair; false and 0 when absent.
    bool GetInt(const std::string& name, int& value) const;
    int GetInt(const std::string& name) const;

    int GetCount() const { return static_cast<int>(m_args.size()); }
    const CArg& GetAt(int i) const { return *m_args.at(static_cast<size_t>(i)); }
    void RemoveAll() { m_args.clear(); }

private:
    std::vector<std::unique_ptr<CArg>> m_args;
};
