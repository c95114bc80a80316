/*
 * Turns a draft and its list of checks into positioned words that can be painted and clicked.
 * CountedChecks picks the usable checks, BuildSegments cuts the text at them, and LayoutSegments
 * fills each segment's word boxes, which the hit tests then read. Layout must therefore run before
 * any hit test, and again whenever the segments, font or width change.
 */
#include "modules/ws/ws_segment_rules.h"

#include "data/ws_records.h"

bool CWsSentence::HitTest(int x, int y) const {
    // The spaces between words belong to no box, so a point there misses the segment.
    for (const CWsWord& w : m_words)
        if (w.m_rcBox.Contains(x, y)) return true;
    return false;
}

std::vector<bool> CountedChecks(const std::string& text, const CWsRevision& checks) {
    const int n = checks.m_checks.GetSize();
    std::vector<bool> counted(static_cast<size_t>(n), false);
    // pos is the end of the last counted check, and it also rejects negative starts. The sums use
    // long long so that a huge start plus length cannot overflow int.
    long long pos = 0;
    const long long size = static_cast<long long>(text.size());
    for (int i = 0; i < n; ++i) {
        const CWsCheckInfo* c = checks.m_checks.GetAt(i);
        if (!c) continue;
        const long long start = c->m_nStart;
        const long long end = start + c->m_nLength;
        // In a 10-byte text, checks (start 2, length 3), (4, 2) and (5, 5) give true, false, true:
        // the second starts before 5, the third ends exactly at 10. A rejected check leaves pos
        // alone.
        if (c->m_nLength <= 0 || start < pos || end > size) continue;
        counted[static_cast<size_t>(i)] = true;
        pos = end;
    }
    return counted;
}

CWsSentenceArray BuildSegments(const std::string& text, const CWsRevision& checks, bool useAnswers) {
    CWsSentenceArray segments;
    const std::vector<bool> counted = CountedChecks(text, checks);
    size_t pos = 0;
    int out = 0;
    // out counts bytes of displayed text while pos counts bytes of the source; they drift apart
    // once an answer differs in length from its stretch.
    auto add = [&](std::string s, int kind, int check) {
        CWsSentence seg;
        seg.m_nOutOffset = out;
        seg.m_nLength = static_cast<int>(s.size());
        seg.m_strText = std::move(s);
        seg.m_nKind = kind;
        seg.m_nCheck = check;
        out += seg.m_nLength;
        segments.push_back(std::move(seg));
    };
    for (int i = 0; i < checks.m_checks.GetSize(); ++i) {
        if (!counted[static_cast<size_t>(i)]) continue;
        // Dereferenced without a test because CountedChecks never marks a null entry.
        const CWsCheckInfo& c = *checks.m_checks.GetAt(i);
        const size_t start = static_cast<size_t>(c.m_nStart);
        if (start > pos) add(text.substr(pos, start - pos), 0, -1);
        std::string shown = useAnswers && !c.m_strAnswer.empty()
                                ? c.m_strAnswer
                                : text.substr(start, static_cast<size_t>(c.m_nLength));
        add(std::move(shown), c.m_nKind, i);
        pos = start + static_cast<size_t>(c.m_nLength);
    }
    if (pos < text.size()) add(text.substr(pos), 0, -1);
    return segments;
}

std::string JoinSegments(const CWsSentenceArray& segments) {
    std::string s;
    for (const CWsSentence& seg : segments)
        s += seg.m_strText;
    return s;
}

int LayoutSegments(CWsSentenceArray& segments, int left, int top, int width, const ITextMeasure& measure) {
    const int right = left + width;
    const int gap = measure.GetTextExtent(" ").cx + 2;
    const int textHeight = measure.GetTextExtent("Text").cy;
    const int lineHeight = textHeight + 2;
    int x = left, y = top;
    int bottom = top;
    auto newLine = [&] {
        x = left;
        y += lineHeight;
    };
    auto place = [&](CWsSentence& seg, int kind, std::string text, int w) {
        // A piece already at the left edge is placed even when too wide; wrapping it would only
        // add an empty line.
        if (x != left && x + w > right) newLine();
        CWsWord word;
        word.m_nKind = kind;
        word.m_strText = std::move(text);
        word.m_rcBox = CZeRect{x, y, x + w, y + textHeight};
        x += w;
        if (word.m_rcBox.bottom > bottom) bottom = word.m_rcBox.bottom;
        seg.m_words.push_back(std::move(word));
    };
    for (CWsSentence& seg : segments) {
        seg.m_words.clear();
        if (seg.m_nKind != 0) place(seg, CWsWord::kMarker, seg.m_nKind == 2 ? "S" : "G", kWsMarkerWidth);
        std::string pending;
        auto endWord = [&] {
            // Lets several spaces or breaks in a row pass without creating empty words.
            if (pending.empty()) return;
            const int w = measure.GetTextExtent(pending).cx;
            place(seg, CWsWord::kText, std::move(pending), w);
            pending.clear();
        };
        for (char c : seg.m_strText) {
            if (c == '\r') continue;
            if (c == '\n') {
                endWord();
                newLine();
            } else if (c == ' ') {
                endWord();
                // With left 0, width 100, gap 6 and 40-pixel words, two words end at 86 and the
                // space moves x to 92; the third would reach 132 and wraps.
                if (x + gap > right)
                    newLine();
                else
                    x += gap;
            } else {
                pending += c;
            }
        }
        // Closes the word at the segment's end; x carries over, so the next segment continues on
        // the same line with no added gap.
        endWord();
    }
    return bottom;
}

// Returns a position in segments, not in the check list; the segment's m_nCheck leads to the
// check.
int HitMarkedSegment(const CWsSentenceArray& segments, int x, int y) {
    for (size_t i = 0; i < segments.size(); ++i)
        if (segments[i].m_nKind != 0 && segments[i].HitTest(x, y)) return static_cast<int>(i);
    return -1;
}
