/*
 * Holds the arithmetic behind marking a draft, free of any window. A selection is first shrunk,
 * then tested against the existing checks, then inserted in order of start offset. The column
 * functions turn a stored check back into short display text.
 */
#include "modules/ws/ws_mark_rules.h"

#include "data/ws_records.h"
#include "text/cp949.h"
#include "text/strutil.h"

namespace {
// None of these values can be the second byte of a CP949 character, so ShrinkSelection can step
// bytewise from either end without splitting one.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
const size_t kColumnBytes = 40;
} // namespace

// In "ab  cd " the range [2, 7) becomes [4, 6).
bool ShrinkSelection(const std::string& text, int& start, int& end) {
    if (start < 0 || end > static_cast<int>(text.size()) || start >= end) return false;
    while (start < end && IsBlank(text[static_cast<size_t>(start)]))
        ++start;
    while (end > start && IsBlank(text[static_cast<size_t>(end - 1)]))
        --end;
    return start < end;
}

int FindOverlap(const CWsRevision& checks, int start, int end) {
    for (int i = 0; i < checks.m_checks.GetSize(); ++i) {
        const CWsCheckInfo* c = checks.m_checks.GetAt(i);
        if (!c) continue;
        // The sum is formed in long long so that it cannot overflow int. For a check [10, 15),
        // selection [5, 10) collides, [15, 18) does not, and [8, 20) is caught by the enclosing
        // test.
        const long long s = c->m_nStart, e = s + c->m_nLength;
        auto inside = [&](long long p) { return p >= s && p < e; };
        if (inside(start) || inside(end) || (start <= s && end >= e)) return i;
    }
    return -1;
}

int InsertSorted(CWsRevision& checks, CWsCheckInfo* check) {
    if (!check) return -1;
    std::unique_ptr<CWsCheckInfo> owned(check);
    int at = checks.m_checks.GetSize();
    for (int i = 0; i < checks.m_checks.GetSize(); ++i) {
        const CWsCheckInfo* c = checks.m_checks.GetAt(i);
        // Equal starts keep insertion order: 12 added to 5, 12, 20 gets index 2.
        if (c && c->m_nStart > check->m_nStart) {
            at = i;
            break;
        }
    }
    checks.m_checks.InsertAt(at, std::move(owned));
    return at;
}

std::string Cp949Prefix(const std::string& text, size_t maxBytes) {
    size_t i = 0;
    while (i < text.size()) {
        // A lead byte at the very end counts as one byte, as nothing follows it.
        const size_t step = IsCp949Lead(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
        if (i + step > maxBytes) break;
        i += step;
    }
    return text.substr(0, i);
}

std::string CheckColumnText(const CWsCheckInfo& check) {
    if (check.m_nKind == CWsCheckInfo::kStyle) return "S-CHECK";
    return check.m_strCode + "-CHECK";
}

std::string CheckStretch(const std::string& text, const CWsCheckInfo& check) {
    const long long s = check.m_nStart, e = s + check.m_nLength;
    if (s < 0 || check.m_nLength < 0 || e > static_cast<long long>(text.size())) return std::string();
    return text.substr(static_cast<size_t>(s), static_cast<size_t>(check.m_nLength));
}

std::string CheckStretchColumn(const std::string& draft, const CWsCheckInfo& check) {
    return Cp949Prefix(CheckStretch(draft, check), kColumnBytes);
}

std::string CheckAnswerColumn(const CWsCheckInfo& check) {
    return Cp949Prefix(check.m_strAnswer, kColumnBytes);
}
