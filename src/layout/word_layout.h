// Texts laid out word by word with blanks. A text marks the words to hide or fill in with
// "<B>" and "</B>"; the layout gives every word a box in client pixels, left to right,
// wrapping at the right edge of the text area. The boxes serve for drawing, for hit tests
// (which sentence, which blank was clicked) and for placing an answer box over a blank.
//
// Texts are CP949. Nothing here draws: the text is measured through ITextMeasure (the
// user interface supplies one on its font metrics), and the drawing of words and blanks
// lives with the user interface.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "data/typed_arrays.h"

// A rectangle in client pixels; right and bottom are outside it, as with the boxes the
// text extent gives (a word of width w at x covers x .. x + w - 1).
struct CZeRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool operator==(const CZeRect&) const = default;
};

struct CZeSize {
    int cx = 0;
    int cy = 0;
};

// Measures a CP949 string in the layout font: its advance width and its height (the
// font's line height, the same for every string).
class ITextMeasure {
  public:
    virtual ~ITextMeasure() = default;
    virtual CZeSize GetTextExtent(std::string_view cp949) const = 0;
};

// A hit region: a union of rectangles. It is "none" while it holds no rectangle.
class CZeRegion {
  public:
    bool IsNull() const { return m_rects.empty(); }
    void Clear() { m_rects.clear(); }
    // Adds a rectangle by union; an empty rectangle adds nothing.
    void Union(const CZeRect& rc);
    bool Contains(int x, int y) const;
    // The smallest rectangle around the region (all 0 when none).
    CZeRect Bounds() const;
    const std::vector<CZeRect>& Rects() const { return m_rects; }

  private:
    std::vector<CZeRect> m_rects;
};

// One laid-out word.
struct CZeWord {
    int m_nWordNo = -1;     // number within its sentence, from 0 in text order
    int m_nSentenceNo = -1; // the sentence's m_nSentenceNo
    std::string m_strWord;  // the word's characters
    int m_bBlank = 0;       // 1 when the word lies between "<B>" and "</B>"
    CZeRect m_rcBox;        // text extent of the word at its place
};

using CZeWordArray = CKsSafeTypedPtrArray<CZeWord>;

// One laid-out text (a sentence, or a whole text), created by the page.
struct CZeSentence {
    int m_nSentenceNo = -1;          // set by the page before layout
    CZeRegion m_rgnHit;              // the bands of its lines; none while it has no words
    CZeWordArray m_wordList;         // its words in text order
    std::vector<int> m_blankWordNos; // m_nWordNo of each blank word, in text order

    // The word numbered n, or null.
    const CZeWord* GetWord(int n) const;
};

class CZeSentenceArray : public CKsSafeTypedPtrArray<CZeSentence> {
  public:
    // Index of the first sentence whose hit region contains the point; -1 when none.
    int HitTest(int x, int y) const;
};

// One blank: one per blank word, so a marked phrase of several words gives several.
struct CZeBlank {
    int m_nWordNo = -1;
    std::string m_strRight;   // the right answer: the word's characters
    std::string m_strLearner; // what the learner typed
    CZeRect m_rcBox;          // the word's box
    int m_nSentenceNo = -1;

    // The learner's text differs from the right one, ignoring ASCII letter case
    // (double-byte aware). An empty answer differs from any right answer.
    bool IsWrong() const;
};

// Blank drawing flags, combinable.
enum : int {
    BLANK_RIGHT = 0x02,      // write the right answer in the box
    BLANK_LEARNER = 0x04,    // write the learner's text (ignored with BLANK_RIGHT)
    BLANK_UNDERLINE = 0x08,  // underline the box with the current pen
    BLANK_MARK_WRONG = 0x10, // strike the box through in red when the answer is wrong
};

// The blanks of a page, in the order collected.
class CZeBlankMgr : public CKsSafeTypedPtrArray<CZeBlank> {
  public:
    // Appends one blank for every blank word of the sentence, in word order.
    void CollectBlanks(const CZeSentence& sentence);
    // Deletes every blank.
    void FreeAll() { RemoveAll(); }
    // Index of the first blank whose box contains the point; -1 when none.
    int HitTest(int x, int y) const;
};

// The layout cursor, kept for one layout pass.
class CWordLayout {
  public:
    // Starts a pass: the area's left x, first line top y and width; a space advances the
    // extra gap plus the width of " ", a line the extra spacing plus the height of "Text".
    void Begin(const ITextMeasure* measure, int extraGap, int extraLine, int x, int y, int width);
    // Lays out one text into the sentence, continuing from the pen position. Consecutive
    // calls flow one text after the other; the end of a text advances like a space.
    void LayoutWords(std::string_view text, CZeSentence* sentence);
    void NewLine();
    // One gap further, or a new line when the gap would cross the right edge (never at
    // the start of a line).
    void AdvanceSpace();
    // A new word holding the characters, placed by the wrap rule: it moves to a new line
    // when it would cross the right edge and is not at the start of a line.
    CZeWord* PlaceWord(std::string_view word);

    const ITextMeasure* m_pDC = nullptr;
    int m_nGap = 0;
    int m_nLineExtra = 0;
    int m_nLeft = 0;
    int m_nTop = 0;
    int m_nWidth = 0;
    int m_nRightEdge = 0;
    int m_nX = 0;
    int m_nY = 0;
    int m_nLineHeight = 0;
    CZeSentence* m_pSentence = nullptr;

  private:
    void RebuildHitRegion(CZeSentence& sentence) const;
};

// The text with every "<B>" and "</B>" removed.
std::string StripBlankMarks(std::string_view text);

// How a text that must stay inside a box (a typed answer in its blank) is drawn: at the
// full size when it fits; else at the largest smaller size, down to 60 % of the full size,
// at which it fits; else at that smallest size and cut at the box's right edge (cut set).
struct CTextFit {
    int pixels = 0;
    bool cut = false;
};
// widthAt(pixels) is the text's width at a font size in pixels.
CTextFit FitTextToWidth(int fullPixels, int boxWidth, const std::function<int(int)>& widthAt);
// The smallest size FitTextToWidth goes down to: 60 % of the full size, rounded up.
int SmallestFitPixels(int fullPixels);
