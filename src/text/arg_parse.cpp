/*
 * Keeps name=value pairs in text order and finds them by a linear search, so the first of several
 * equal names wins. Pointers from Find and GetValue hold only until the next Parse or RemoveAll,
 * which destroys the pairs.
 */
#include "text/arg_parse.h"

#include "text/strutil.h"
#include "text/token_splitter.h"

#include <cstring>

bool CArgParse::Parse(const std::string& text, char separator) {
    RemoveAll();
    CTokenSplitter split;
    int n = split.Split(text, separator);
    for (int i = 0; i < n; ++i) {
        const char* tok = split.GetToken(i);
        // The first "=" divides the token and later ones stay in the value: "a=b=c" gives "a" and
        // "b=c".
        const char* eq = std::strchr(tok, '=');
        if (!eq) continue;
        auto arg = std::make_unique<CArg>();
        arg->m_strName = TrimWs(std::string_view(tok, static_cast<size_t>(eq - tok)));
        arg->m_strValue = TrimWs(eq + 1);
        m_args.push_back(std::move(arg));
    }
    return true;
}

const CArg* CArgParse::Find(const std::string& name) const {
    for (const auto& a : m_args)
        if (EqualsNoCase(a->m_strName, name)) return a.get();
    return nullptr;
}

const std::string* CArgParse::GetValue(const std::string& name) const {
    const CArg* a = Find(name);
    return a ? &a->m_strValue : nullptr;
}

bool CArgParse::GetInt(const std::string& name, int& value) const {
    const CArg* a = Find(name);
    if (!a) {
        value = 0;
        return false;
    }
    value = AtoiLeading(a->m_strValue);
    return true;
}

// A result of 0 may also mean an absent pair; the two-argument form tells them apart.
int CArgParse::GetInt(const std::string& name) const {
    int v = 0;
    GetInt(name, v);
    return v;
}
