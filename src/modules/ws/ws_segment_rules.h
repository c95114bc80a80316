// The WS text display: a draft cut into plain stretches and marked stretches (segments),
// the segments laid out word by word in a text area, and the hit tests on them. The
// Revision page, the recording page and the revision views all show a draft this way.
// No drawing here: the pages measure text and paint the boxes.
#pragma once
#include "layout/word_layout.h"

#include <string>
#include <vector>

class CWsRevision;

// One laid-out piece of a segment: a word of its text, or the marker box in front of a
// marked stretch.
struct CWsWord {
    enum { kText = 0, kMarker = 1 };
    int m_nKind = kText;
    std::string m_strText;
    CZeRect m_rcBox;
};

// One segment of a displayed draft.
struct CWsSentence {
    int m_nOutOffset = 0; // byte offset in the displayed text
    std::string m_strText;
    int m_nLength = 0; // bytes of m_strText
    int m_nKind = 0;   // 0 plain, 1 G-check, 2 S-check
    int m_nCheck = -1; // index of the check in the list, -1 for plain
    std::vector<CWsWord> m_words;

    // The hit region is the union of the word boxes.
    bool HitTest(int x, int y) const;
};
using CWsSentenceArray = std::vector<CWsSentence>;

// Which checks of the list are shown as marks: those in start order, inside text, with a
// length above 0, not overlapping an earlier counted one. The others keep their place in
// the list but show as plain text.
std::vector<bool> CountedChecks(const std::string& text, const CWsRevision& checks);

// Cuts text into segments: plain stretches between the counted checks and one segment per
// counted check, whose text is the check's answer when useAnswers is set and the answer
// is not empty, else the stretch of text it marks.
CWsSentenceArray BuildSegments(const std::string& text, const CWsRevision& checks, bool useAnswers);

// The displayed text (the segments' texts joined).
std::string JoinSegments(const CWsSentenceArray& segments);

enum { kWsMarkerWidth = 30 };

// Lays the segments out in the area (left, top, width), measured in the page's font: the
// space between words is the width of " " plus 2, a line is the text height plus 2 high; a marked stretch
// starts with a 30-pixel marker (on a new line when it would pass the right edge); words are split at spaces
// and line feeds (carriage returns are ignored); a word that would pass the right edge goes to the next line
// unless it starts one; a space that no longer fits ends the line. Returns the bottom of the last line (the
// height the text needs, from top).
int LayoutSegments(CWsSentenceArray& segments, int left, int top, int width, const ITextMeasure& measure);

// The first marked segment whose region holds the point, -1 when none.
int HitMarkedSegment(const CWsSentenceArray& segments, int x, int y);
