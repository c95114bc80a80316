/*
 * Lays out marked texts word by word and records what hit tests and blanks need.
 * CWordLayout::Begin sets the area and line metrics; each LayoutWords call then fills one sentence
 * with word boxes, line bands and blank numbers, and leaves the pen where the next call continues.
 * CZeBlankMgr copies the blank words out of a sentence, so CollectBlanks has to follow
 * LayoutWords. Separate helpers strip the marks and shrink a text to a box width.
 */
#include "layout/word_layout.h"

#include "text/strutil.h"

#include <algorithm>

namespace {
constexpr char kBlankOn = 0x01;  // stands for "<B>" during a layout pass
constexpr char kBlankOff = 0x02; // stands for "</B>"

// The text with the marks replaced by their one-byte stand-ins (case-sensitive match).
std::string ReplaceMarks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        // compare clips at the end of the text, so a cut-off mark such as "<B" stays as ordinary
        // characters.
        if (text.compare(i, 3, "<B>") == 0) {
            out.push_back(kBlankOn);
            i += 3;
        } else if (text.compare(i, 4, "</B>") == 0) {
            out.push_back(kBlankOff);
            i += 4;
        } else {
            out.push_back(text[i++]);
        }
    }
    return out;
}
} // namespace

void CZeRegion::Union(const CZeRect& rc) {
    if (rc.IsEmpty()) return;
    // A band that grows along its line replaces the part it covers.
    if (!m_rects.empty()) {
        // Only the last rectangle is compared, which suits RebuildHitRegion: it adds a line's band
        // again for each word. A band 10..40 followed by 10..75 leaves one rectangle; a band on a
        // new line is appended.
        const CZeRect& last = m_rects.back();
        if (rc.left <= last.left && rc.top <= last.top && rc.right >= last.right &&
            rc.bottom >= last.bottom) {
            m_rects.back() = rc;
            return;
        }
    }
    m_rects.push_back(rc);
}

bool CZeRegion::Contains(int x, int y) const {
    return std::any_of(m_rects.begin(), m_rects.end(), [&](const CZeRect& r) { return r.Contains(x, y); });
}

CZeRect CZeRegion::Bounds() const {
    if (m_rects.empty()) return {};
    // Seeded with the first rectangle, since starting from zeros would pull the point 0,0 into the
    // bounds.
    CZeRect b = m_rects.front();
    for (const CZeRect& r : m_rects) {
        b.left = std::min(b.left, r.left);
        b.top = std::min(b.top, r.top);
        b.right = std::max(b.right, r.right);
        b.bottom = std::max(b.bottom, r.bottom);
    }
    return b;
}

const CZeWord* CZeSentence::GetWord(int n) const {
    if (n < 0 || n >= m_wordList.GetSize()) return nullptr;
    // The index serves as the word number because LayoutWords empties the list and numbers words
    // from 0 as it adds them.
    return m_wordList.GetAt(n);
}

int CZeSentenceArray::HitTest(int x, int y) const {
    for (int i = 0; i < GetSize(); ++i) {
        const CZeSentence* s = GetAt(i);
        if (s && s->m_rgnHit.Contains(x, y)) return i;
    }
    return -1;
}

bool CZeBlank::IsWrong() const {
    return CompareNoCase(m_strLearner, m_strRight) != 0;
}

// Each blank copies the word's text and box, so after a new layout the blanks must be collected
// again. Existing blanks stay: a second call without FreeAll adds duplicates.
void CZeBlankMgr::CollectBlanks(const CZeSentence& sentence) {
    for (const CZeWord* word : sentence.m_wordList) {
        if (!word || !word->m_bBlank) continue;
        auto blank = std::make_unique<CZeBlank>();
        blank->m_nWordNo = word->m_nWordNo;
        blank->m_strRight = word->m_strWord;
        blank->m_rcBox = word->m_rcBox;
        blank->m_nSentenceNo = sentence.m_nSentenceNo;
        Add(std::move(blank));
    }
}

int CZeBlankMgr::HitTest(int x, int y) const {
    for (int i = 0; i < GetSize(); ++i) {
        const CZeBlank* b = GetAt(i);
        if (b && b->m_rcBox.Contains(x, y)) return i;
    }
    return -1;
}

// The measure is kept as a plain pointer and must outlive the pass. Without one, the gap and the
// line height are just the extras and words have empty boxes.
void CWordLayout::Begin(const ITextMeasure* measure, int extraGap, int extraLine, int x, int y, int width) {
    m_pDC = measure;
    m_nLeft = m_nX = x;
    m_nTop = m_nY = y;
    m_nWidth = width;
    m_nRightEdge = x + width;
    m_nLineExtra = extraLine;
    const CZeSize space = measure ? measure->GetTextExtent(" ") : CZeSize{};
    const CZeSize text = measure ? measure->GetTextExtent("Text") : CZeSize{};
    m_nGap = extraGap + space.cx;
    m_nLineHeight = extraLine + text.cy;
    m_pSentence = nullptr;
}

void CWordLayout::NewLine() {
    m_nX = m_nLeft;
    m_nY += m_nLineHeight;
}

void CWordLayout::AdvanceSpace() {
    // With the pen at 306, a gap of 5 and the edge at 310, the space is swallowed by the line
    // break. At the left edge the gap is added regardless, so leading spaces indent.
    if (m_nX != m_nLeft && m_nX + m_nGap > m_nRightEdge)
        NewLine();
    else
        m_nX += m_nGap;
}

CZeWord* CWordLayout::PlaceWord(std::string_view chars) {
    const CZeSize ext = m_pDC ? m_pDC->GetTextExtent(chars) : CZeSize{};
    // A word may end exactly on the edge: at pen 280 with the edge at 310, width 30 stays and 31
    // wraps. A word wider than the whole area is not split; it starts a line and overruns the
    // edge.
    if (m_nX != m_nLeft && m_nX + ext.cx > m_nRightEdge) NewLine();
    auto* word = new CZeWord;
    word->m_strWord.assign(chars);
    word->m_nSentenceNo = m_pSentence ? m_pSentence->m_nSentenceNo : -1;
    word->m_rcBox = CZeRect{m_nX, m_nY, m_nX + ext.cx, m_nY + ext.cy};
    m_nX += ext.cx;
    return word;
}

void CWordLayout::LayoutWords(std::string_view text, CZeSentence* sentence) {
    // Set before any word is placed, because PlaceWord takes the sentence number from it.
    m_pSentence = sentence;
    if (!sentence) return;
    const std::string copy = ReplaceMarks(text);
    sentence->m_wordList.RemoveAll();
    std::string pending;
    int n = 0;
    int blank = 0;
    // Ends the word in progress, if there is one, with the current blank flag; the marks therefore
    // call it before they change the flag. "a<B>b</B>c" gives words 0, 1 and 2 side by side
    // without a gap, and only word 1 is blank.
    auto endWord = [&] {
        if (pending.empty()) return;
        CZeWord* word = PlaceWord(pending);
        word->m_nWordNo = n++;
        word->m_bBlank = blank;
        sentence->m_wordList.Add(word);
        pending.clear();
    };
    // The walk takes the terminating NUL as its last byte; an embedded NUL ends the text
    // as it would end a C string.
    for (size_t i = 0; i <= copy.size(); ++i) {
        const char c = i < copy.size() ? copy[i] : '\0';
        if (c == '\r') continue;
        if (c == '\n') {
            endWord();
            NewLine();
        } else if (c == ' ' || c == '\0') {
            endWord();
            AdvanceSpace();
            if (c == '\0') break;
        } else if (c == kBlankOn) {
            endWord();
            blank = 1;
        } else if (c == kBlankOff) {
            endWord();
            blank = 0;
        } else {
            pending.push_back(c);
        }
    }
    RebuildHitRegion(*sentence);
    sentence->m_blankWordNos.clear();
    for (const CZeWord* word : sentence->m_wordList)
        if (word && word->m_bBlank) sentence->m_blankWordNos.push_back(word->m_nWordNo);
}

void CWordLayout::RebuildHitRegion(CZeSentence& sentence) const {
    sentence.m_rgnHit.Clear();
    // Bands reach a third of the extra spacing above and below the text. With extra 9 and text
    // height 16, a line at 100 covers 97..119 and the next, at 125, starts at 122.
    const int p = m_nLineExtra / 3;
    int lineLeft = -1;
    int lineTop = -1;
    for (const CZeWord* word : sentence.m_wordList) {
        if (!word) continue;
        // A changed top means a new line. The band runs from the line's first word to the current
        // one, so clicks in the gaps between words count too, while another text on the same line
        // keeps its own band.
        if (word->m_rcBox.top != lineTop) {
            lineLeft = word->m_rcBox.left;
            lineTop = word->m_rcBox.top;
        }
        sentence.m_rgnHit.Union(
            CZeRect{lineLeft, lineTop - p, word->m_rcBox.right, word->m_rcBox.bottom + p});
    }
}

std::string StripBlankMarks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (text.compare(i, 3, "<B>") == 0)
            i += 3;
        else if (text.compare(i, 4, "</B>") == 0)
            i += 4;
        else
            out.push_back(text[i++]);
    }
    return out;
}

int SmallestFitPixels(int fullPixels) {
    // Adding 9 before dividing rounds up: 16 gives 105 / 10 = 10, and 15 gives 99 / 10 = 9.
    return std::max(1, (fullPixels * 6 + 9) / 10);
}

CTextFit FitTextToWidth(int fullPixels, int boxWidth, const std::function<int(int)>& widthAt) {
    if (fullPixels <= 0) return {fullPixels, false};
    const int smallest = SmallestFitPixels(fullPixels);
    // Tries each size in turn, so widthAt runs at most seven times for 16 pixels (16 down to 10).
    // If 14 is still too wide and 13 fits, the result is 13, not cut.
    for (int px = fullPixels; px >= smallest; --px)
        if (widthAt(px) <= boxWidth) return {px, false};
    return {smallest, true};
}
